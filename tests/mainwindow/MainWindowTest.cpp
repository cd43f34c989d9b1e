/*
 * Drives the main window end to end through its own widgets, the way a user would, and checks the
 * files, log, message boxes and control states that result. Each test gets a fresh temporary
 * folder from init(). makeWindow writes a settings file there and opens a WindowUnderTest on it,
 * with the result viewer replaced by a recorder that fills ViewerLogs, ViewerLines and Events.
 * PromptRecorder answers every message box through the Prompt handler and keeps each request. The
 * onLine hook, together with AtNextPump, lets a test act at a chosen input line, as a click that
 * arrives during a run would.
 */
#include "mainwindow/MainWindow.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <signal.h>
#include <stdexcept>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/Application.h"
#include "app/SingleInstance.h"
#include "engine/Cp932.h"
#include "engine/FileError.h"
#include "engine/Text.h"
#include "engine/Texts.h"
#include "mainwindow/InputTextView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindowTexts.h"
#include "settings/OpenFilter.h"
#include "settings/Settings.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"
#include "ui/UiTexts.h"

using namespace segmora;

namespace {

// Turns UTF-8 bytes into a QString. It is used both for the engine's std::string texts and for the
// Japanese literals in this file.
QString U(const char *utf8) {
    return QString::fromUtf8(utf8);
}
// Goes through c_str(), so an embedded NUL byte in the std::string ends the converted text at that
// point.
QString U(const std::string &utf8) {
    return QString::fromUtf8(utf8.c_str());
}

// Ends every line with "\r\n", the last line included. For example, {"O1000", "M30"} gives
// "O1000\r\nM30\r\n", which is 7 + 5 = 12 bytes. An empty list gives an empty array.
QByteArray CrLf(std::initializer_list<const char *> lines) {
    QByteArray bytes;
    for (const char *line : lines)
        bytes += QByteArray(line) + "\r\n";
    return bytes;
}

// On an open failure, QVERIFY records the failure and returns from this helper only, so nothing is
// written. The QFile closes and flushes when it goes out of scope.
void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// If the file cannot be opened, this returns the marker "<missing>" instead of an empty array. A
// comparison with the expected bytes then fails visibly, rather than matching an empty file.
QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Lists files only, sorted by name, so a folder made to block an output name is not listed. The
// sorted order lets results be compared with a literal QStringList.
QStringList FilesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Answers every box through the prompt seam and keeps what each said.
class PromptRecorder {
public:
    // Installs a handler that records each request and calls OnShow while the box would be up. It
    // then returns the next queued answer. When the queue is empty, it returns Yes to a yes/no
    // question and Ok to anything else, so a folder question is answered Yes unless a test queues
    // another answer.
    PromptRecorder() {
        Prompt::setHandler([this](const PromptRequest &request) {
            Requests.push_back(request);
            if (OnShow)
                OnShow(request);
            if (!Answers.empty()) {
                const auto answer = Answers.front();
                Answers.pop_front();
                return answer;
            }
            return request.yesNo ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }
    // Clears the handler, so that the lambda capturing this recorder cannot be called once the
    // recorder is gone.
    ~PromptRecorder() { Prompt::setHandler({}); }
    // Returns the box texts in the order the boxes were shown.
    QStringList Texts() const {
        QStringList texts;
        for (const auto &request : Requests)
            texts << request.text;
        return texts;
    }
    // One entry per box shown, in order. Tests check its size to prove how many boxes appeared.
    std::vector<PromptRequest> Requests;
    // Consumed front first, one answer per box. QMessageBox::NoButton stands for a box that was
    // closed without a button.
    std::deque<QMessageBox::StandardButton> Answers;
    std::function<void(const PromptRequest &)> OnShow; // while the box is up
};

// The main window, its controls found by their object names, as a user
// finds them (the progress bar once the window has been shown).
class WindowUnderTest : public MainWindow {
public:
    using MainWindow::MainWindow;
    // Each accessor looks a control up by its object name, so renaming a control in the window
    // breaks the test at once.
    QPushButton *button(const char *name) const { return control<QPushButton>(name); }
    QLineEdit *edit(const char *name) const { return control<QLineEdit>(name); }
    QLabel *label(const char *name) const { return control<QLabel>(name); }
    QAction *action(const char *name) const { return control<QAction>(name); }
    QMenu *menu(const char *name) const { return control<QMenu>(name); }
    InputTextView *inputView() const { return control<InputTextView>("inputView"); }
    LogView *logView() const { return control<LogView>("logView"); }
    QProgressBar *progressBar() const { return control<QProgressBar>("progressBar"); }
    QStatusBar *runStatusBar() const { return control<QStatusBar>("runStatusBar"); }

private:
    // findChild searches the whole tree of children. A missing name ends the test program with
    // qFatal instead of failing later on a null pointer.
    template <class T> T *control(const char *name) const {
        T *found = findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("the main window has no control named %s", name);
        return found;
    }
};

// Drops the files on the window, as a drag from a file manager does.
void Drop(QWidget &window, const QStringList &paths) {
    // Each path becomes a file URL, as a file manager puts them in the drag data.
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    QMimeData data;
    data.setUrls(urls);
    // A drop arrives after the drag entered the window.
    QDragEnterEvent enter(QPoint(100, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // If the window refuses the drag, QVERIFY returns from this helper here, and no drop event is
    // sent.
    QVERIFY(enter.isAccepted());
    // The drop uses the same point, action and data as the enter event, as a real drag would.
    QDropEvent event(QPointF(100, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

// Runs the action at the run's next pump, as a click made meanwhile would.
void AtNextPump(QObject *context, std::function<void()> action) {
    // A zero-delay timer runs when the event loop next serves timers, which during a run is the
    // run's next pump. If the context object is destroyed first, the action is dropped.
    QTimer::singleShot(0, context, std::move(action));
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Recreated by init() for each test. Replacing it destroys the previous QTemporaryDir, which
    // deletes that folder with everything a test left in it.
    std::unique_ptr<QTemporaryDir> Temp;
    // Ini is the settings file, In and Out are the default input and output folders, and Input is
    // the input file that Divide writes.
    QString Ini, In, Out, Input;
    // One entry per showing of the result viewer: the log as handed over, in the encoding's bytes.
    std::vector<std::vector<std::string>> ViewerLogs;
    std::vector<LineList> ViewerLines; // the log's lines as text, handed over with it
    std::vector<QString> Events;          // boxes and viewer showings, in order

    // Fills any field a test left empty with a default: In as the last input folder, Out as the
    // chosen output folder, "O" as the lead letter, and two user file types that match everything.
    // It saves the settings first, because the window reads them from Ini when it is constructed.
    std::unique_ptr<WindowUnderTest> makeWindow(SettingsFields fields = {},
                                                QStringList arguments = {},
                                                WindowPosition position = {}) {
        if (fields.LastInputFolder.empty())
            fields.LastInputFolder = toNative(In);
        if (fields.ChosenOutputFolder.empty())
            fields.ChosenOutputFolder = toNative(Out);
        if (fields.Division.LeadLetter.empty())
            fields.Division.LeadLetter = "O";
        // Only an empty first type name triggers these defaults, so a test that sets that name
        // keeps its own values for all four fields.
        if (fields.UserType1Name.empty()) {
            fields.UserType1Name = "u1";
            fields.UserType1Mask = "*.*";
            fields.UserType2Name = "u2";
            fields.UserType2Mask = "*.*";
        }
        SaveSettings(toNative(Ini), fields, position);
        MainWindowPlugins plugins;
        // Records the viewer instead of showing one. "viewer" goes into Events, so tests can check
        // that a warning box came before it.
        plugins.resultViewer = [this](const std::vector<std::string> &log, const LineList &lines,
                                      TextEncoding) {
            ViewerLogs.push_back(log);
            ViewerLines.push_back(lines);
            Events.push_back(QStringLiteral("viewer"));
        };
        // Stands in for argv[0], so test rows list only the arguments the window should look at.
        arguments.prepend(QStringLiteral("segmora"));
        auto window = std::make_unique<WindowUnderTest>(toNative(Ini), arguments, plugins);
        // Zero lets the run pump as often as it can. An action queued with AtNextPump then lands
        // on the line after the one that queued it, which the abort and option rows count on.
        window->pumpIntervalMs = 0;
        window->show();
        // QVERIFY returns void on failure, so it cannot sit directly in a function that returns a
        // window. The lambda takes the return instead, and the window is still handed back.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(window.get())); }();
        return window;
    }

    // The tests check results right after the click, so they expect the run to have finished by
    // the time mouseClick returns.
    void Divide(WindowUnderTest &window, const QByteArray &input) {
        WriteFile(Input, input);
        window.edit("inputPathEdit")->setText(Input);
        QTest::mouseClick(window.button("startButton"), Qt::LeftButton);
    }

    // The state every run must leave behind, whether it completed, was aborted or failed: Start
    // and Exit enabled, Abort disabled, the screen saver allowed again, an empty status label and
    // a progress bar at zero.
    void CheckIdle(WindowUnderTest &window) {
        QVERIFY(window.button("startButton")->isEnabled());
        QVERIFY(!window.button("abortButton")->isEnabled());
        QVERIFY(window.button("exitButton")->isEnabled());
        QVERIFY(window.screenSaverActive());
        QCOMPARE(window.label("statusLabel")->text(), QString());
        QCOMPARE(window.progressBar()->value(), 0);
    }

    // Joins the lines with "\n" and no trailing break, matching what toPlainText returns for the
    // log view.
    QString LogText(std::initializer_list<std::string> lines) {
        QStringList text;
        for (const std::string &line : lines)
            text << U(line);
        return text.join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // the file dialog's own settings
    }

    void init() {
        // Each test starts with empty "in" and "out" folders and cleared viewer records, so no
        // result carries over from an earlier test.
        Temp = std::make_unique<QTemporaryDir>();
        Ini = Temp->filePath(QStringLiteral("segmora.INI"));
        In = Temp->filePath(QStringLiteral("in"));
        Out = Temp->filePath(QStringLiteral("out"));
        QDir().mkpath(In);
        QDir().mkpath(Out);
        // Placed in In, the default last input folder, so the input file sits where the window's
        // open dialog would start.
        Input = In + QStringLiteral("/JOB.NC");
        ViewerLogs.clear();
        ViewerLines.clear();
        Events.clear();
    }

    // Checks the window as it opens: title, position and size, control places and texts, menus,
    // check marks, and the open dialog's file types.
    void startUpState() {
        SettingsFields fields;
        fields.Division.PercentAtEnd = true;
        fields.Division.NumberNames = true;
        fields.Division.SplitGlued = true;
        // The settings hold a lowercase "o", and the edit below is expected to show "O".
        fields.Division.LeadLetter = "o";
        auto window = makeWindow(fields, {}, WindowPosition{37, 41});
        WindowUnderTest &f = *window;

        QCOMPARE(f.windowTitle(), U(Text(TextId::CaptionPrefix)) + QStringLiteral(SEGMORA_VERSION));
        QCOMPARE(f.pos(), QPoint(37, 41));
        // The central widget plus the status bar make up the fixed 493 by 424 client area, and the
        // status bar takes 21 of those pixels.
        QCOMPARE(f.centralWidget()->width(), 493);
        QCOMPARE(f.centralWidget()->height() + f.runStatusBar()->height(), 424);
        QCOMPARE(f.runStatusBar()->height(), 21);
        // A minimum size equal to the maximum size means the window cannot be resized, and the
        // maximize button is expected to be hidden as well.
        QCOMPARE(f.minimumSize(), f.maximumSize());
        QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));

        QCOMPARE(f.edit("inputPathEdit")->text(), QString());
        QCOMPARE(f.edit("outputFolderEdit")->text(), Out);
        QCOMPARE(f.edit("leadLetterEdit")->text(), QStringLiteral("O"));
        QCOMPARE(f.label("inputPathLabel")->text(), U(Text(TextId::LabelFileName)));
        QCOMPARE(f.label("outputFolderLabel")->text(), U(Text(TextId::LabelOutputFolder)));
        QCOMPARE(f.label("leadLetterLabel")->text(), U(Text(TextId::LabelLeadLetter)));
        QCOMPARE(f.logView()->toPlainText(), U(Text(TextId::LogViewFirstLine)));
        QCOMPARE(f.inputView()->visibleLines(), QStringList());
        QCOMPARE(f.label("nameLabel")->text(), U(Text(TextId::NameLabel)));

        // Places are in the central widget's coordinates, as geometry() reports them for its
        // children.
        const std::pair<QPushButton *, QRect> buttons[] = {
            {f.button("browseInputButton"), {400, 20, 20, 20}},
            {f.button("browseFolderButton"), {400, 80, 20, 20}},
            {f.button("startButton"), {8, 152, 80, 25}},
            {f.button("abortButton"), {96, 152, 80, 25}},
            {f.button("exitButton"), {185, 152, 80, 25}}};
        for (const auto &[button, place] : buttons)
            QCOMPARE(button->geometry(), place);
        QCOMPARE(f.button("startButton")->text(), U(Text(TextId::StartButton)));
        QCOMPARE(f.button("abortButton")->text(), U(Text(TextId::AbortButton)));
        QCOMPARE(f.button("exitButton")->text(), U(Text(TextId::ExitButton)));
        QVERIFY(f.button("startButton")->isEnabled());
        QVERIFY(!f.button("abortButton")->isEnabled());
        QVERIFY(f.button("exitButton")->isEnabled());
        QCOMPARE(f.inputView()->geometry(), QRect(0, 208, 273, 194));
        QCOMPARE(f.logView()->geometry(), QRect(280, 208, 211, 194));
        QVERIFY(f.progressBar());
        // The progress bar's geometry is relative to the status bar it lives in, not the window.
        QCOMPARE(f.progressBar()->geometry(), QRect(0, 2, 100, 19));
        QCOMPARE(f.progressBar()->value(), 0);
        QVERIFY(f.acceptDrops());

        // Menus and their order; the check marks follow the settings.
        QStringList menus;
        for (QAction *menu : f.menuBar()->actions())
            menus << menu->text();
        QCOMPARE(menus, QStringList({U(Text(TextId::OptionsMenu)), U(Text(TextId::SettingsMenu)),
                                     U(Text(TextId::HelpMenu))}));
        // Lists each item as "objectName=text". Separators have empty text, so they show as
        // "name=".
        const auto names = [](QMenu *menu) {
            QStringList list;
            for (QAction *item : menu->actions())
                list << item->objectName() + QLatin1Char('=') + item->text();
            return list;
        };
        // In a QAction text, "&&" stands for a literal "&", so the folders item displays "&F="
        // followed by its Japanese text.
        QCOMPARE(
            names(f.menu("optionsMenu")),
            QStringList({QStringLiteral("percentAtHeadAction=") + U(Text(TextId::PercentAtHead)),
                         QStringLiteral("percentAtEndAction=") + U(Text(TextId::PercentAtEnd)),
                         QStringLiteral("numberNamesAction=") + U(Text(TextId::NumberNames)),
                         QStringLiteral("optionsSeparator="),
                         QStringLiteral("dropEmptyLinesAction=") + U(Text(TextId::DropEmptyLines)),
                         QStringLiteral("splitGluedAction=") + U(Text(TextId::SplitGlued)),
                         QStringLiteral("foldersAction=&&F=") + U("のフォルダに分ける")}));
        QCOMPARE(names(f.menu("settingsMenu")),
                 QStringList({QStringLiteral("fileTypesAction=") + U(Text(TextId::FileTypesItem)),
                              QStringLiteral("desktopShortcutAction=") +
                                  U(Text(TextId::DesktopShortcutItem))}));
        QCOMPARE(names(f.menu("helpMenu")),
                 QStringList({QStringLiteral("homePageAction=") + U(Text(TextId::HomePageItem)),
                              QStringLiteral("mailAction=") + U(Text(TextId::MailItem)),
                              QStringLiteral("helpSeparator="),
                              QStringLiteral("versionAction=") + U(Text(TextId::VersionItem))}));
        QVERIFY(!f.action("percentAtHeadAction")->isChecked());
        QVERIFY(f.action("percentAtEndAction")->isChecked());
        QVERIFY(!f.action("dropEmptyLinesAction")->isChecked());
        QVERIFY(f.action("numberNamesAction")->isChecked());
        QVERIFY(f.action("splitGluedAction")->isChecked());
        QVERIFY(f.action("splitGluedAction")->isCheckable());
        // The open dialog's file types hold the user file types.
        std::vector<FilterEntry> filter;
        // Replaces the open dialog with a stub that keeps the filter it is given and returns no
        // result, which the window treats as a cancel.
        f.plugins.openDialog = [&](QWidget *, const OpenFileRequest &request) {
            filter = request.filter;
            return std::optional<OpenFileResult>();
        };
        QTest::mouseClick(f.button("browseInputButton"), Qt::LeftButton);
        // Six entries, with the first user type in the third place, written as name and mask in
        // parentheses.
        QCOMPARE(filter.size(), size_t(6));
        QVERIFY(filter[2] == (FilterEntry{"u1(*.*)", {"*.*"}}));
    }

    // Each row gives the arguments, the two saved folders, and what the input edit, output edit
    // and LastInputFolder should hold afterwards.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("lastInputFolder");
        QTest::addColumn<QString>("chosenOutputFolder");
        QTest::addColumn<QString>("inputPath");
        QTest::addColumn<QString>("outputFolder");
        QTest::addColumn<QString>("lastInputFolderAfter");
        // Only the first argument containing a slash is taken: "abc" is skipped, and "/x/y.nc"
        // after the taken one is ignored.
        QTest::newRow("first argument with a slash")
            << QStringList{QStringLiteral("abc"), QStringLiteral("/d/nc/part.nc"),
                           QStringLiteral("/x/y.nc")}
            << "/d/nc"
            << "/d/out"
            << "/d/nc/part.nc"
            << "/d/out"
            << "/d/nc";
        // No argument with a slash leaves the input edit empty and the saved folders unchanged.
        QTest::newRow("no argument with a slash")
            << QStringList{QStringLiteral("part.nc")} << "/d/nc"
            << "/d/out"
            << ""
            << "/d/out"
            << "/d/nc";
        // When the last input folder equals the chosen output folder, the output edit becomes the
        // file's own folder with a trailing slash.
        QTest::newRow("same folders: the file's folder")
            << QStringList{QStringLiteral("/e/work/a.nc")} << "/d/nc"
            << "/d/nc"
            << "/e/work/a.nc"
            << "/e/work/"
            << "/e/work";
        // When the two folders differ, the output edit keeps the chosen output folder, while
        // LastInputFolder still moves to the file's folder.
        QTest::newRow("different folders: the chosen output folder")
            << QStringList{QStringLiteral("/e/work/a.nc")} << "/d/nc"
            << "/d/out"
            << "/e/work/a.nc"
            << "/d/out"
            << "/e/work";
        // For a file in the root, the folder is "/" in both places, with no second slash added.
        QTest::newRow("file in the root") << QStringList{QStringLiteral("/a.nc")} << "/d"
                                          << "/d"
                                          << "/a.nc"
                                          << "/"
                                          << "/";
    }

    // The window takes the arguments at construction, so the checks read its state straight after
    // makeWindow.
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, lastInputFolder);
        QFETCH(QString, chosenOutputFolder);
        SettingsFields fields;
        fields.LastInputFolder = toNative(lastInputFolder);
        fields.ChosenOutputFolder = toNative(chosenOutputFolder);
        auto window = makeWindow(fields, arguments);
        QTEST(window->edit("inputPathEdit")->text(), "inputPath");
        QTEST(window->edit("outputFolderEdit")->text(), "outputFolder");
        QTEST(U(window->settings.LastInputFolder), "lastInputFolderAfter");
        // The chosen output folder is expected to stay as saved in every row, even when the output
        // edit shows another folder.
        QCOMPARE(U(window->settings.ChosenOutputFolder), chosenOutputFolder);
    }

    // Drops follow the same rule as the command line: the dropped file's folder replaces
    // LastInputFolder, and the output folder depends on whether the two saved folders were equal
    // before the drop.
    void drops() {
        PromptRecorder prompts;
        SettingsFields fields;
        fields.LastInputFolder = "/d/nc";
        fields.ChosenOutputFolder = "/d/nc";
        auto window = makeWindow(fields);
        const auto drop = [&](const QStringList &paths) { Drop(*window, paths); };

        // Same folders: the output folder follows the dropped file.
        drop({QStringLiteral("/e/work/a.nc")});
        // "/d/nc" equalled "/d/nc" before the drop, so the output edit follows the file to
        // "/e/work/".
        QCOMPARE(window->edit("inputPathEdit")->text(), QStringLiteral("/e/work/a.nc"));
        QCOMPARE(window->edit("outputFolderEdit")->text(), QStringLiteral("/e/work/"));
        QCOMPARE(U(window->settings.LastInputFolder), QStringLiteral("/e/work"));
        // Now LastInputFolder differs from ChosenOutputFolder: the output folder is
        // ChosenOutputFolder.
        drop({QStringLiteral("/f/b.nc")});
        // After the first drop, LastInputFolder ("/e/work") no longer equals ChosenOutputFolder
        // ("/d/nc"), so the output edit is "/d/nc".
        QCOMPARE(window->edit("outputFolderEdit")->text(), QStringLiteral("/d/nc"));
        QCOMPARE(U(window->settings.LastInputFolder), QStringLiteral("/f"));

        // A long path is taken whole.
        const QString longPath =
            QStringLiteral("/g/") + QString(300, QLatin1Char('x')) + QStringLiteral("/job.nc");
        // The folder name alone is 300 characters. The whole path goes into the edit and into
        // LastInputFolder, with no box.
        drop({longPath});
        QCOMPARE(window->edit("inputPathEdit")->text(), longPath);
        QVERIFY(prompts.Requests.empty());

        // Two items: the refusal, and nothing changes.
        drop({QStringLiteral("/h/1.nc"), QStringLiteral("/h/2.nc")});
        // A drop of two items shows one critical box with OK only, and leaves the edit and
        // LastInputFolder as the long drop set them.
        QCOMPARE(prompts.Requests.size(), size_t(1));
        QCOMPARE(prompts.Requests[0].text, U(Text(TextId::MultipleDropped)));
        QCOMPARE(prompts.Requests[0].caption, U(Text(TextId::ConfirmCaption)));
        QCOMPARE(prompts.Requests[0].icon, QMessageBox::Critical);
        QVERIFY(!prompts.Requests[0].yesNo);
        QCOMPARE(window->edit("inputPathEdit")->text(), longPath);
        QCOMPARE(U(window->settings.LastInputFolder),
                 QStringLiteral("/g/") + QString(300, QLatin1Char('x')));
    }

    // The refusal box is a real QMessageBox, answered by its OK button.
    void realBoxOnMultipleDrop() {
        // Unlike the other tests, this one uses no PromptRecorder, so the window opens a real
        // QMessageBox.
        auto window = makeWindow();
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Queued before the drop. It runs inside the modal box's own event loop, while Drop's
        // sendEvent has not yet returned. If no message box is the active modal widget, nothing is
        // recorded, and the comparisons below fail.
        QTimer::singleShot(0, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                caption = box->windowTitle();
                text = box->text();
                icon = box->icon();
                box->button(QMessageBox::Ok)->click();
            }
        });
        Drop(*window, {QStringLiteral("/a"), QStringLiteral("/b")});
        QCOMPARE(caption, U(Text(TextId::ConfirmCaption)));
        QCOMPARE(text, U(Text(TextId::MultipleDropped)));
        QCOMPARE(icon, QMessageBox::Critical);
        // The OK click must have ended the box's loop. Otherwise a modal widget would still be
        // active here.
        QCOMPARE(QApplication::activeModalWidget(), nullptr); // closed by its OK button
        QCOMPARE(window->edit("inputPathEdit")->text(), QString());
    }

    // One row per character in the refused set, each expected to be refused. ":", "/" and "a" are
    // rows that must get through.
    void keyFilter_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("refused");
        for (QChar c : U(mainwindowtexts::RefusedInFolder))
            QTest::newRow(QString(c).toUtf8().constData()) << QString(c) << true;
        QTest::newRow(":") << QStringLiteral(":") << false;
        QTest::newRow("/") << QStringLiteral("/") << false;
        QTest::newRow("a") << QStringLiteral("a") << false;
    }

    void keyFilter() {
        QFETCH(QString, key);
        QFETCH(bool, refused);
        PromptRecorder prompts;
        auto window = makeWindow();
        window->edit("outputFolderEdit")->clear();
        // The refused character arrives as the third key, after "ab", so the edit is expected to
        // keep "ab" and show one critical box.
        QTest::keyClicks(window->edit("outputFolderEdit"), QStringLiteral("ab") + key);
        QCOMPARE(window->edit("outputFolderEdit")->text(),
                 refused ? QStringLiteral("ab") : QStringLiteral("ab") + key);
        if (refused) {
            QCOMPARE(prompts.Requests.size(), size_t(1));
            QCOMPARE(prompts.Requests[0].text, U(Text(TextId::RefusedCharMessage)));
            QCOMPARE(prompts.Requests[0].caption, U(Text(TextId::ConfirmCaption)));
            QCOMPARE(prompts.Requests[0].icon, QMessageBox::Critical);
        } else {
            QVERIFY(prompts.Requests.empty());
        }
        // Pasted text is not filtered.
        window->edit("outputFolderEdit")->setText(QStringLiteral("a.b"));
        // setText goes around the key filter, so "a.b" is taken as set, even if "." is in the
        // refused set.
        QCOMPARE(window->edit("outputFolderEdit")->text(), QStringLiteral("a.b"));
    }

    // The lead letter edit shows letters uppercased and lets the user type only one. The run uses
    // the letters exactly as the edit shows them.
    void leadLetter() {
        SettingsFields fields;
        fields.Division.LeadLetter = "oo"; // longer than a user can type: shown whole
        auto window = makeWindow(fields);
        // The settings hold "oo", and the edit shows both letters uppercased, longer than typing
        // would allow.
        QCOMPARE(window->edit("leadLetterEdit")->text(), QStringLiteral("OO"));
        Divide(*window, CrLf({"O1000", "M30"}));
        // With "OO" as the lead, the input's "O1000" starts no output file, so the folder stays
        // empty.
        QVERIFY(FilesIn(Out).isEmpty());

        window->edit("leadLetterEdit")->clear();
        QTest::keyClicks(window->edit("leadLetterEdit"), QStringLiteral("pq"));
        // Typing "pq" leaves only the first letter, uppercased.
        QCOMPARE(window->edit("leadLetterEdit")->text(), QStringLiteral("P"));
        // The run is given the letter as shown.
        Divide(*window, CrLf({"O1000", "P2000", "M30"}));
        // With "P" as the lead, only the "P2000" line starts a file; "O1000" and the lines before
        // "P2000" are written to no file.
        QCOMPARE(FilesIn(Out), QStringList{QStringLiteral("P2000.NC")});
    }

    // The open dialog gets its title, start folder, default extension, current filter index and
    // filter list from the window. The window then takes the chosen path and the filter index the
    // dialog returns.
    void chooseInputFile() {
        SettingsFields fields;
        fields.FilterIndex = 2;
        auto window = makeWindow(fields);
        OpenFileRequest seen;
        window->plugins.openDialog = [&](QWidget *, const OpenFileRequest &request) {
            seen = request;
            // The stub returns a path and filter index 5, which the window should store in place
            // of the saved index 2.
            return std::optional<OpenFileResult>(OpenFileResult{QStringLiteral("/p/q/r.nc1"), 5});
        };
        const QString outputFolder = window->edit("outputFolderEdit")->text();
        QTest::mouseClick(window->button("browseInputButton"), Qt::LeftButton);
        QCOMPARE(seen.title, U(Text(TextId::OpenDialogTitle)));
        // The dialog starts in the saved LastInputFolder, which makeWindow set to In.
        QCOMPARE(seen.initialFolder, In);
        QCOMPARE(seen.defaultExtension, QStringLiteral("nc"));
        QCOMPARE(seen.filterIndex, 2);
        QVERIFY(seen.filter == OpenFilterEntries("u1", "*.*", "u2", "*.*"));
        QCOMPARE(window->edit("inputPathEdit")->text(), QStringLiteral("/p/q/r.nc1"));
        // LastInputFolder becomes the chosen file's folder, without a trailing slash.
        QCOMPARE(U(window->settings.LastInputFolder), QStringLiteral("/p/q"));
        QCOMPARE(window->settings.FilterIndex, 5);
        QCOMPARE(window->edit("outputFolderEdit")->text(), outputFolder);

        // Cancel changes nothing.
        window->plugins.openDialog = [](QWidget *, const OpenFileRequest &) {
            return std::optional<OpenFileResult>();
        };
        // An empty optional is a cancel, so the path and the filter index from the first choice
        // must survive it.
        QTest::mouseClick(window->button("browseInputButton"), Qt::LeftButton);
        QCOMPARE(window->edit("inputPathEdit")->text(), QStringLiteral("/p/q/r.nc1"));
        QCOMPARE(window->settings.FilterIndex, 5);
    }

    // "chosen" is what the folder dialog returns. "<chg>" in expected is replaced by the test with
    // the actual Out path, which the data function cannot know.
    void chooseFolder_data() {
        QTest::addColumn<bool>("chosenFolderExists");
        QTest::addColumn<QString>("chosen"); // empty: cancelled
        QTest::addColumn<QString>("expected");
        // A trailing slash is dropped when the folder is stored, so "/x/y/" becomes "/x/y".
        QTest::newRow("confirmed") << true << "/x/y/"
                                   << "/x/y";
        QTest::newRow("confirmed root") << true << "/"
                                        << "/";
        // Cancelling keeps an existing chosen folder, so both the setting and the edit stay at
        // Out.
        QTest::newRow("cancelled, folder exists") << true << ""
                                                  << "<chg>";
        // Cancelling while the chosen folder does not exist leaves both the setting and the edit
        // empty.
        QTest::newRow("cancelled, folder missing") << false << ""
                                                   << "";
    }

    void chooseFolder() {
        QFETCH(bool, chosenFolderExists);
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        SettingsFields fields;
        // The missing case points the setting at a subfolder of Out that is never created.
        fields.ChosenOutputFolder =
            toNative(chosenFolderExists ? Out : Out + QStringLiteral("/missing"));
        auto window = makeWindow(fields);
        QString caption;
        window->plugins.folderDialog = [&](QWidget *, const QString &text, const QString &) {
            caption = text;
            return chosen.isEmpty() ? std::optional<QString>() : std::optional<QString>(chosen);
        };
        QTest::mouseClick(window->button("browseFolderButton"), Qt::LeftButton);
        // The dialog's caption is the browse text followed by the folder currently chosen.
        QCOMPARE(caption, U(Text(TextId::BrowseFolderCaption)) + U(fields.ChosenOutputFolder));
        if (expected == QStringLiteral("<chg>"))
            expected = Out;
        QCOMPARE(U(window->settings.ChosenOutputFolder), expected);
        QCOMPARE(window->edit("outputFolderEdit")->text(), expected);
    }

    // Qt's folder dialog, driven through its widgets: its detail columns
    // hold their Japanese texts whole, and the folder typed into it and
    // chosen becomes the output folder. Qt sizes the columns for Latin texts
    // in the dialog's font; in a fixed-pitch Gothic face the Japanese ones
    // are wider.
    void realFolderDialog() {
        // Qt's dialog keeps its column widths among its own settings: none
        // from an earlier showing.
        QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
            .remove(QStringLiteral("FileDialog"));
        // A real QFileDialog is used here: no folder-dialog stub is installed, so the window's own
        // dialog opens.
        auto window = makeWindow();
        QDir().mkpath(Out + QStringLiteral("/sub"));
        const QFont usual = QApplication::font();
        // The scope guard restores the application font on any exit, a failed QVERIFY included, so
        // later tests get the usual font.
        const auto restore = qScopeGuard([&] { QApplication::setFont(usual); });
        QApplication::setFont(gothicFixedFont(24));
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        // Column 1 is given a size of 1023 × 1000 × 1000 bytes and column 3 a late date with a
        // late time, each formatted as a Japanese locale shows it. Column 2 gets the folder type
        // text.
        const std::pair<int, QString> texts[] = {
            {1, japanese.formattedDataSize(Q_INT64_C(1023) * 1000 * 1000)},
            {2, U(Text(TextId::FolderType))},
            {3, japanese.toString(QDateTime(QDate(2026, 12, 31), QTime(23, 59)),
                                  QLocale::ShortFormat)}};
        QStringList cut; // the texts a column is too narrow for
        bool shown = false;
        // Runs inside the file dialog's modal loop. If the dialog is not the active modal widget,
        // shown stays false, and the test fails below.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            const QFontMetrics metrics(details->font());
            // A cell's text keeps a margin on both sides, or it is elided.
            const int margins =
                2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
            // A column is too narrow when its width is less than the text's advance plus the
            // margins. With a focus frame margin of 2, for example, the margins come to 2 × (2 +
            // 1) = 6 pixels.
            for (const auto &[column, text] : texts)
                if (details->header()->sectionSize(column) <
                    metrics.horizontalAdvance(text) + margins)
                    cut << text;
            // Typing the folder path into the name field and clicking Open chooses that folder, as
            // a user would.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(Out + QStringLiteral("/sub"));
            dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
                ->button(QDialogButtonBox::Open)
                ->click();
        });
        // The click returns once the dialog has closed, with the folder already taken.
        QTest::mouseClick(window->button("browseFolderButton"), Qt::LeftButton);
        QVERIFY(shown);
        QCOMPARE(cut, QStringList());
        QCOMPARE(window->edit("outputFolderEdit")->text(), Out + QStringLiteral("/sub"));
        QCOMPARE(U(window->settings.ChosenOutputFolder), Out + QStringLiteral("/sub"));
    }

    // A full run that completes: checks the files, the input view during the run, the controls at
    // the second line, the log, and what the viewer is given.
    void divisionRun() {
        PromptRecorder prompts;
        auto window = makeWindow();
        // The output folder is given with a trailing slash. The run is expected to store it
        // without one.
        window->edit("outputFolderEdit")->setText(Out + QLatin1Char('/'));
        QStringList during;
        QString inputShown;
        window->onLine = [&](int line) {
            if (line == 1)
                inputShown = window->inputView()->visibleLines().join(QLatin1Char('\n'));
            if (line == 2)
                during << window->label("statusLabel")->text()
                       << QString::number(window->progressBar()->value())
                       << QString::number(window->progressBar()->maximum())
                       << QString::number(window->button("startButton")->isEnabled())
                       << QString::number(window->button("abortButton")->isEnabled())
                       << QString::number(window->button("exitButton")->isEnabled())
                       << QString::number(window->screenSaverActive());
        };
        // Seven lines. The "%" lines go into no output file, and each program runs up to its M30.
        const QByteArray input = CrLf({"%", "O1000", "G00 X0", "M30", "O2000", "M30", "%"});
        Divide(*window, input);

        QCOMPARE(FilesIn(Out),
                 QStringList({QStringLiteral("O1000.NC"), QStringLiteral("O2000.NC")}));
        QCOMPARE(ReadFile(Out + QStringLiteral("/O1000.NC")), CrLf({"O1000", "G00 X0", "M30"}));
        QCOMPARE(ReadFile(Out + QStringLiteral("/O2000.NC")), CrLf({"O2000", "M30"}));
        // The input view shows the input as lines: the breaks turned into "\n", and the trailing
        // one chopped.
        QCOMPARE(inputShown, QString::fromLatin1(input)
                                 .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                 .chopped(1));
        QCOMPARE(during, QStringList({U(StatusLineText(2)), QStringLiteral("2"),
                                      QStringLiteral("7"), QStringLiteral("0"), QStringLiteral("1"),
                                      QStringLiteral("0"), QStringLiteral("0")}));
        const QString log = LogText({texts::LogHeader, "O1000", "O2000", texts::LogCompleted});
        QCOMPARE(window->logView()->toPlainText(), log);
        QCOMPARE(ViewerLogs.size(), size_t(1));
        // The viewer gets the log as CP932 bytes, so the header and footer texts are converted.
        // The program names are plain ASCII and stay as they are.
        std::vector<std::string> expected = {ToCp932(texts::LogHeader), "O1000", "O2000",
                                             ToCp932(texts::LogCompleted)};
        QVERIFY(ViewerLogs[0] == expected);
        // The lines as text: the log view's own list, shared with the viewer.
        QCOMPARE(ViewerLines[0].join(QLatin1Char('\n')), log);
        // The viewer is expected to get the log view's own line list, shared rather than copied.
        QVERIFY(ViewerLines[0].sharesWith(window->logView()->lines()));
        QVERIFY(prompts.Requests.empty());
        // A completed run clears the input view. An aborted or failed run keeps its input in view,
        // as the other tests check.
        QCOMPARE(window->inputView()->lineCount(), qsizetype(0));
        // The division holds the output folder without the trailing slash typed into the edit.
        QCOMPARE(U(window->division().OutputFolder), Out);
        CheckIdle(*window);
    }

    // Each row gives the line after which the click is queued, the files expected, and whether the
    // run still completes.
    void abort_data() {
        QTest::addColumn<int>("clickAfterLine");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("completed");
        // The click is handled at the pump after the next line.
        QTest::newRow("during the first program")
            << 1 << QStringList{QStringLiteral("O1000.NC")} << false;
        QTest::newRow("during the last program")
            << 5
            << QStringList{QStringLiteral("O1000.NC"), QStringLiteral("O2000.NC"),
                           QStringLiteral("O3000.NC")}
            << true;
    }

    // Clicks Abort at a chosen point, then checks the files, boxes and log. It also checks that
    // the controls are all disabled once the click is handled, and that a new run starts straight
    // after.
    void abort() {
        QFETCH(int, clickAfterLine);
        QFETCH(QStringList, files);
        QFETCH(bool, completed);
        PromptRecorder prompts;
        auto window = makeWindow();
        QStringList afterClick; // Start, Abort, Exit, screen saver, at the line after the click
        int clickedAt = 0;
        // Queues the click for the next pump, and records the line after the click as clickedAt,
        // which is line + 1.
        window->onLine = [&](int line) {
            if (line == clickAfterLine)
                AtNextPump(window.get(), [&, line] {
                    QTest::mouseClick(window->button("abortButton"), Qt::LeftButton);
                    clickedAt = line + 1;
                });
            // Takes the control states at the first line seen after the click was made, once only.
            if (clickedAt != 0 && afterClick.isEmpty())
                afterClick << QString::number(window->button("startButton")->isEnabled())
                           << QString::number(window->button("abortButton")->isEnabled())
                           << QString::number(window->button("exitButton")->isEnabled())
                           << QString::number(window->screenSaverActive());
        };
        bool abortEnabledInViewer = true;
        // This viewer records whether Abort was still enabled while the viewer was shown. A
        // completed run must have disabled it by then.
        window->plugins.resultViewer = [&](const std::vector<std::string> &, const LineList &,
                                           TextEncoding) {
            abortEnabledInViewer = window->button("abortButton")->isEnabled();
            Events.push_back(QStringLiteral("viewer"));
        };
        Divide(*window, CrLf({"O1000", "G01", "O2000", "G02", "O3000", "G03", "M30"}));

        QCOMPARE(FilesIn(Out), files);
        // Start, Abort and Exit are all disabled after the click, and the screen saver is allowed
        // again.
        QCOMPARE(afterClick, QStringList({QStringLiteral("0"), QStringLiteral("0"),
                                          QStringLiteral("0"), QStringLiteral("1")}));
        if (completed) {
            QCOMPARE(Events, std::vector<QString>{QStringLiteral("viewer")});
            QVERIFY(!abortEnabledInViewer);
            QVERIFY(prompts.Requests.empty());
            QCOMPARE(window->logView()->toPlainText(),
                     LogText({texts::LogHeader, "O1000", "O2000", "O3000", texts::LogCompleted}));
        } else {
            QVERIFY(Events.empty());
            QCOMPARE(prompts.Requests.size(), size_t(1));
            QCOMPARE(prompts.Requests[0].text, U(Text(TextId::AbortMessage)));
            QCOMPARE(prompts.Requests[0].caption, U(Text(TextId::AbortCaption)));
            QCOMPARE(prompts.Requests[0].icon, QMessageBox::Critical);
            QCOMPARE(ReadFile(Out + QStringLiteral("/O1000.NC")), CrLf({"O1000", "G01"}));
            QCOMPARE(window->logView()->toPlainText(),
                     LogText({texts::LogHeader, "O1000", "O2000", texts::LogAborted}));
            // An aborted run keeps its input in the view, unlike a completed one.
            QVERIFY(!window->inputView()->visibleLines().isEmpty());
        }
        CheckIdle(*window);

        // A new run starts at once and completes.
        window->onLine = nullptr;
        // Emptied, so the new run's three files are counted alone. The input path from the aborted
        // run is still in the edit, so Start alone begins it.
        QDir(Out).removeRecursively();
        QDir().mkpath(Out);
        QTest::mouseClick(window->button("startButton"), Qt::LeftButton);
        QCOMPARE(FilesIn(Out).size(), qsizetype(3));
    }

    // Each row toggles a menu item during the run: the item, the line after which it is queued,
    // the files expected, and the first file's bytes.
    void optionsDuringRun_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("toggleAfterLine");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QByteArray>("firstFile");
        // Handled at the pump after the next line.
        QTest::newRow("numbered names from the second program on")
            << "numberNamesAction" << 3
            << QStringList{QStringLiteral("O1000.NC"), QStringLiteral("O2000_002.NC")}
            << CrLf({"O1000", "", "G1", ""});
        QTest::newRow("empty lines dropped from the fourth line on")
            << "dropEmptyLinesAction" << 2
            << QStringList{QStringLiteral("O1000.NC"), QStringLiteral("O2000.NC")}
            << CrLf({"O1000", "", "G1"});
    }

    void optionsDuringRun() {
        QFETCH(QString, item);
        QFETCH(int, toggleAfterLine);
        auto window = makeWindow();
        QAction *action = window->findChild<QAction *>(item);
        QVERIFY(action);
        // Triggers the item at the next pump, the way a menu choice made during the run would
        // arrive.
        window->onLine = [&](int line) {
            if (line == toggleAfterLine)
                AtNextPump(window.get(), [&] { action->trigger(); });
        };
        Divide(*window, CrLf({"O1000", "", "G1", "", "O2000", "", "M30"}));
        QTEST(FilesIn(Out), "files");
        QTEST(ReadFile(Out + QStringLiteral("/O1000.NC")), "firstFile");
        // The item's check mark and the matching division setting must both follow the toggle made
        // during the run.
        QVERIFY(action->isChecked());
        QVERIFY(item == QStringLiteral("numberNamesAction")
                    ? window->settings.Division.NumberNames
                    : window->settings.Division.DropEmptyLines);
        // A second trigger outside a run unchecks the item, and the setting follows.
        action->trigger();
        QVERIFY(!action->isChecked());
        QVERIFY(!(item == QStringLiteral("numberNamesAction")
                      ? window->settings.Division.NumberNames
                      : window->settings.Division.DropEmptyLines));
    }

    // A program-number line glued after an end code is divided off only
    // while the item is checked.
    void splitGluedItem() {
        // The item is unchecked unless the settings turn it on, and makeWindow leaves it off.
        auto window = makeWindow();
        QVERIFY(!window->action("splitGluedAction")->isChecked());
        // The middle line holds an end code with a program number straight after it.
        const QByteArray input = CrLf({"O1000", "M99O2000(B)", "M30"});
        Divide(*window, input);
        QCOMPARE(FilesIn(Out), QStringList{QStringLiteral("O1000.NC")});
        QFile::remove(Out + QStringLiteral("/O1000.NC"));

        window->action("splitGluedAction")->trigger();
        QVERIFY(window->action("splitGluedAction")->isChecked());
        QVERIFY(window->settings.Division.SplitGlued);
        Divide(*window, input);
        QCOMPARE(FilesIn(Out),
                 QStringList({QStringLiteral("O1000.NC"), QStringLiteral("O2000.NC")}));
        // Split, the end code stays with O1000, and the rest of the line, comment included, starts
        // O2000.
        QCOMPARE(ReadFile(Out + QStringLiteral("/O1000.NC")), CrLf({"O1000", "M99"}));
        QCOMPARE(ReadFile(Out + QStringLiteral("/O2000.NC")), CrLf({"O2000(B)", "M30"}));
        // The viewer's log lists the split-off program by its full first line, "O2000(B)".
        QCOMPARE(LogEntries(ViewerLogs.back()), (std::vector<std::string>{"O1000", "O2000(B)"}));

        window->action("splitGluedAction")->trigger();
        QVERIFY(!window->settings.Division.SplitGlued);
    }

    // Each row is the answer given to the create-folder question.
    void missingFolder_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(QMessageBox::Yes);
        QTest::newRow("no") << int(QMessageBox::No);
        // A box closed without a button lets the run go on. Writing into the missing folder then
        // fails, and the error box restores the controls.
        QTest::newRow("closed: goes on, the file error restores") << int(QMessageBox::NoButton);
    }

    // The output folder points two levels below a folder that does not exist, so the window asks
    // before the run writes anything.
    void missingFolder() {
        QFETCH(int, answer);
        PromptRecorder prompts;
        prompts.Answers.push_back(QMessageBox::StandardButton(answer));
        auto window = makeWindow();
        window->move(120, 90);
        // Two missing levels, so a Yes answer must create both of them.
        const QString missing = Temp->filePath(QStringLiteral("new/deeper"));
        window->edit("outputFolderEdit")->setText(missing);
        QStringList duringQuestion; // Start, Abort, Exit, screen saver
        // Takes the controls once, while the question is up.
        prompts.OnShow = [&](const PromptRequest &) {
            if (duringQuestion.isEmpty())
                duringQuestion << QString::number(window->button("startButton")->isEnabled())
                               << QString::number(window->button("abortButton")->isEnabled())
                               << QString::number(window->button("exitButton")->isEnabled())
                               << QString::number(window->screenSaverActive());
        };
        Divide(*window, CrLf({"O1000", "M30"}));

        QVERIFY(!prompts.Requests.empty());
        const PromptRequest &ask = prompts.Requests[0];
        QCOMPARE(ask.text, U(Text(TextId::AskCreateFolder)));
        QCOMPARE(ask.caption, U(Text(TextId::WarningCaption)));
        QCOMPARE(ask.icon, QMessageBox::Warning);
        QVERIFY(ask.yesNo);
        QVERIFY(ask.position.has_value());
        // The box is placed 50 pixels right of and below the window frame's top-left corner.
        QCOMPARE(*ask.position, window->frameGeometry().topLeft() + QPoint(50, 50));
        // While the question is up, Start, Abort and Exit are all enabled, and the screen saver is
        // held off.
        QCOMPARE(duringQuestion, QStringList({QStringLiteral("1"), QStringLiteral("1"),
                                              QStringLiteral("1"), QStringLiteral("0")}));

        if (answer == QMessageBox::Yes) {
            QCOMPARE(FilesIn(missing), QStringList{QStringLiteral("O1000.NC")});
            QCOMPARE(ViewerLogs.size(), size_t(1));
        } else if (answer == QMessageBox::No) {
            QVERIFY(!QDir(missing).exists());
            // On No, the output edit returns to the chosen output folder, no viewer is shown, and
            // no second box follows.
            QCOMPARE(window->edit("outputFolderEdit")->text(), Out);
            QVERIFY(ViewerLogs.empty());
            QCOMPARE(prompts.Requests.size(), size_t(1));
        } else {
            QVERIFY(!QDir(missing).exists());
            // The second box is the file error. Its text holds the full path of the file, and ends
            // with the system's reason for ENOENT in parentheses.
            QCOMPARE(prompts.Requests.size(), size_t(2));
            const PromptRequest &error = prompts.Requests[1];
            QCOMPARE(error.caption, U(uitexts::ApplicationTitle));
            QCOMPARE(error.icon, QMessageBox::Critical);
            QVERIFY(error.text.contains(missing + QStringLiteral("/O1000.NC")));
            // The system's reason, as the command line gives it.
            QVERIFY2(error.text.endsWith(QStringLiteral(" (") +
                                         QString::fromLocal8Bit(std::strerror(ENOENT)) +
                                         QLatin1Char(')')),
                     qPrintable(error.text));
            QVERIFY(ViewerLogs.empty());
            // The log up to the failure stays in view.
            QCOMPARE(window->logView()->toPlainText(), LogText({texts::LogHeader, "O1000"}));
        }
        CheckIdle(*window);
    }

    void notText_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(QMessageBox::Yes);
        QTest::newRow("no") << int(QMessageBox::No);
    }

    // An empty input raises the question about reading something that is not text. Yes and No lead
    // to the same result: no files, a completed log and one viewer showing.
    void notText() {
        QFETCH(int, answer);
        PromptRecorder prompts;
        prompts.Answers.push_back(QMessageBox::StandardButton(answer));
        auto window = makeWindow();
        Divide(*window, QByteArray());
        QCOMPARE(prompts.Texts(), QStringList{U(Text(TextId::AskReadNonText))});
        QCOMPARE(prompts.Requests[0].caption, U(Text(TextId::WarningCaption)));
        QVERIFY(prompts.Requests[0].yesNo);
        QVERIFY(FilesIn(Out).isEmpty());
        QCOMPARE(ViewerLogs.size(), size_t(1));
        QCOMPARE(window->logView()->toPlainText(),
                 LogText({texts::LogHeader, texts::LogCompleted}));
        CheckIdle(*window);
    }

    void fileErrorRestoresControls() {
        PromptRecorder prompts;
        auto window = makeWindow();
        // A folder stands where the second output file would go.
        QDir().mkpath(Out + QStringLiteral("/O2000.NC"));
        // O1000 is written whole. Opening O2000 fails because a folder of that name is in the way.
        Divide(*window, CrLf({"O1000", "G01", "O2000", "M30"}));
        QCOMPARE(prompts.Requests.size(), size_t(1));
        QCOMPARE(prompts.Requests[0].caption, U(uitexts::ApplicationTitle));
        QVERIFY(prompts.Requests[0].text.contains(Out + QStringLiteral("/O2000.NC")));
        QCOMPARE(ReadFile(Out + QStringLiteral("/O1000.NC")), CrLf({"O1000", "G01"}));
        // The log keeps O2000, the program whose file failed, with no completion line after it,
        // and no viewer is shown.
        QCOMPARE(window->logView()->toPlainText(), LogText({texts::LogHeader, "O1000", "O2000"}));
        QVERIFY(ViewerLogs.empty());
        CheckIdle(*window);
    }

    void recreatedFiles_data() {
        QTest::addColumn<bool>("numberNamesAction");
        QTest::newRow("without numbered names: warned") << false;
        QTest::newRow("with numbered names: no warning") << true;
    }

    // Within one run, a file name made a second time is warned about unless numbered names are on.
    void recreatedFiles() {
        QFETCH(bool, numberNamesAction);
        PromptRecorder prompts;
        // Replaces the recorder's handler, so that boxes are also logged into Events alongside the
        // viewer. The recorder's destructor still clears this handler at the end.
        Prompt::setHandler([&](const PromptRequest &request) {
            prompts.Requests.push_back(request);
            Events.push_back(QStringLiteral("box"));
            return QMessageBox::Ok;
        });
        SettingsFields fields;
        fields.Division.NumberNames = numberNamesAction;
        auto window = makeWindow(fields);
        // O1000 appears twice. With numbered names on, three files come out; without them, two.
        Divide(*window, CrLf({"O1000", "G01", "O1000", "G02", "O2000"}));
        if (numberNamesAction) {
            QCOMPARE(FilesIn(Out).size(), qsizetype(3));
            QCOMPARE(Events, std::vector<QString>{QStringLiteral("viewer")});
            return;
        }
        QCOMPARE(FilesIn(Out),
                 QStringList({QStringLiteral("O1000.NC"), QStringLiteral("O2000.NC")}));
        QCOMPARE(Events, std::vector<QString>({QStringLiteral("box"), QStringLiteral("viewer")}));
        const PromptRequest &box = prompts.Requests[0];
        QCOMPARE(box.caption, U(Text(TextId::WarningCaption)));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY(!box.yesNo);
        // The warning lists O1000.NC on a line of its own and leaves out O2000, which was written
        // only once. It also names the numbered-names item.
        QVERIFY(box.text.contains(QStringLiteral("\nO1000.NC\n")));
        QVERIFY(!box.text.contains(QStringLiteral("O2000")));
        QVERIFY(box.text.contains(U(Text(TextId::NumberNames))));
        // Broken by hand into lines a box need not break, and shown within
        // the screen, centred over the main window, however near its edge.
        for (const QString &line : box.text.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 30, qPrintable(line));
        // Moved to the screen's corner, so the check below shows that the box is kept on screen
        // even there.
        window->move(0, 0);
        PromptRequest shown = box;
        shown.parent = window.get();
        // A real box built from the recorded request, parented to the window, so that its position
        // can be measured.
        std::unique_ptr<QMessageBox> real(Prompt::makeBox(shown));
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY(screen.contains(QRect(real->pos(), real->frameGeometry().size())));
        // The centring is checked only when the box is no wider than the window. Two pixels are
        // allowed for rounding.
        if (real->width() <= window->width())
            QVERIFY(qAbs(real->frameGeometry().center().x() -
                         window->frameGeometry().center().x()) <= 2);
    }

    // Tab moves between the controls and types no tab; the read-only input
    // view scrolls with the usual keys.
    void keysMoveAndScroll() {
        // Tab moves focus out of both views without typing a tab. The read-only input view scrolls
        // with Ctrl+End, Ctrl+Home, PageUp and PageDown.
        auto window = makeWindow();
        // Key clicks reach the focused widget only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->logView()->setFocus();
        const QString log = window->logView()->toPlainText();
        // The log text must not change: Tab moves focus out of the view instead of typing a tab
        // into it.
        QTest::keyClick(window->logView(), Qt::Key_Tab);
        QCOMPARE(window->logView()->toPlainText(), log);
        QVERIFY(!window->logView()->hasFocus());

        QByteArray lines;
        for (int i = 1; i <= 500; ++i)
            lines += "G01 X" + QByteArray::number(i) + "\r\n";
        WriteFile(Input, lines);
        // Loads the input straight into the view, without a run, so that scrolling can be tested
        // alone.
        window->division().LoadInputFile(toNative(Input));
        window->inputView()->setFocus();
        QScrollBar *bar = window->inputView()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(window->inputView(), Qt::Key_End, Qt::ControlModifier);
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(window->inputView(), Qt::Key_PageUp);
        QVERIFY(bar->value() < bar->maximum());
        QTest::keyClick(window->inputView(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(window->inputView(), Qt::Key_PageDown);
        QVERIFY(bar->value() > 0);
        QTest::keyClick(window->inputView(), Qt::Key_Tab);
        QVERIFY(!window->inputView()->hasFocus());
    }

    // The pause after a file keeps the window answering; Abort cuts it short.
    void abortCutsThePauseShort() {
        // A 600-second pause follows each file. Abort must end it early, the run ending after the
        // first file.
        PromptRecorder prompts;
        SettingsFields fields;
        fields.Division.PauseSeconds = 600;
        auto window = makeWindow(fields);
        QTimer click;
        // Polls every 20 ms. It clicks Abort only once the first file exists and Abort is enabled,
        // which is during the pause after that file.
        connect(&click, &QTimer::timeout, window.get(), [&] {
            if (QFileInfo::exists(Out + QStringLiteral("/O1000.NC")) &&
                window->button("abortButton")->isEnabled())
                QTest::mouseClick(window->button("abortButton"), Qt::LeftButton);
        });
        click.start(20);
        QElapsedTimer clock;
        clock.start();
        Divide(*window, CrLf({"O1000", "G01", "O2000", "G02", "O3000"}));
        // Finishing within 60 seconds shows that the 600-second pause was cut short.
        QVERIFY2(clock.elapsed() < 60000, "the pause was not cut short");
        QCOMPARE(FilesIn(Out), QStringList{QStringLiteral("O1000.NC")});
        QCOMPARE(prompts.Requests.size(), size_t(1));
        QCOMPARE(prompts.Requests[0].text, U(Text(TextId::AbortMessage)));
        CheckIdle(*window);
    }

    // Data after a NUL byte is not divided: one warning before the viewer.
    void nulWithDataAfterItIsWarnedAbout() {
        PromptRecorder prompts;
        prompts.OnShow = [&](const PromptRequest &) { Events.push_back(QStringLiteral("box")); };
        auto window = makeWindow();
        // The explicit length is needed because the literal holds a NUL. 19 bytes keep everything
        // up to and including the final "\r".
        Divide(*window, QByteArray("O1000\r\nG01\r\n\0O2000\r\n", 19));
        QCOMPARE(FilesIn(Out), QStringList{QStringLiteral("O1000.NC")});
        QCOMPARE(Events, std::vector<QString>({QStringLiteral("box"), QStringLiteral("viewer")}));
        QCOMPARE(prompts.Requests[0].caption, U(Text(TextId::WarningCaption)));
        QCOMPARE(prompts.Requests[0].icon, QMessageBox::Warning);
        QVERIFY(prompts.Requests[0].text.contains(Input));
        // The NUL comes after 7 + 5 = 12 bytes, so it is byte 13, and the warning holds that
        // number.
        QVERIFY(prompts.Requests[0].text.contains(QStringLiteral(" 13 ")));
    }

    // Files joined with their byte-order marks: the marks inside the text
    // hide no program, and one warning before the viewer says where the
    // first was.
    void byteOrderMarksInsideAreWarnedAbout() {
        PromptRecorder prompts;
        prompts.OnShow = [&](const PromptRequest &) { Events.push_back(QStringLiteral("box")); };
        auto window = makeWindow();
        const QByteArray mark("\xEF\xBB\xBF");
        // Three marks: one at the start of the file, and two inside the text, at the starts of the
        // third and fifth lines.
        Divide(*window, mark + CrLf({"O1000", "G01"}) + mark + CrLf({"O2000", "G02"}) + mark +
                            CrLf({"O3000"}));
        QCOMPARE(FilesIn(Out), QStringList({QStringLiteral("O1000.NC"), QStringLiteral("O2000.NC"),
                                            QStringLiteral("O3000.NC")}));
        QCOMPARE(ReadFile(Out + QStringLiteral("/O2000.NC")), CrLf({"O2000", "G02"}));
        QCOMPARE(Events, std::vector<QString>({QStringLiteral("box"), QStringLiteral("viewer")}));
        QCOMPARE(prompts.Requests.size(), size_t(1));
        QCOMPARE(prompts.Requests[0].caption, U(Text(TextId::WarningCaption)));
        QCOMPARE(prompts.Requests[0].icon, QMessageBox::Warning);
        // The expected text fills %1 with 2 and %2 with 3, within the path-prefixed marks message.
        QCOMPARE(prompts.Requests[0].text,
                 U(WithPath(Text(TextId::MarksDropped), Input.toStdString()))
                     .replace(QStringLiteral("%1"), QStringLiteral("2"))
                     .replace(QStringLiteral("%2"), QStringLiteral("3")));
    }

    // A refused folder marker is warned about as the run meets it, before
    // the viewer; the programs after it go into the output folder.
    void refusedFolderMarkerIsWarnedAbout() {
        // With folders on, a marker line chooses the subfolder for the programs after it.
        PromptRecorder prompts;
        prompts.OnShow = [&](const PromptRequest &) { Events.push_back(QStringLiteral("box")); };
        SettingsFields fields;
        fields.Division.Folders = true;
        auto window = makeWindow(fields);
        // The first marker is refused, so O1000 goes into the output folder itself, and "&F=SUB"
        // sends O2000 into SUB.
        Divide(*window, CrLf({"&F=A/../B", "O1000", "G01", "&F=SUB", "O2000"}));
        QCOMPARE(FilesIn(Out), QStringList{QStringLiteral("O1000.NC")});
        // SUB is created inside the output folder for the program after its marker.
        QCOMPARE(FilesIn(Out + QStringLiteral("/SUB")), QStringList{QStringLiteral("O2000.NC")});
        QCOMPARE(Events, std::vector<QString>({QStringLiteral("box"), QStringLiteral("viewer")}));
        QCOMPARE(prompts.Requests[0].caption, U(Text(TextId::WarningCaption)));
        QCOMPARE(prompts.Requests[0].icon, QMessageBox::Warning);
        QCOMPARE(prompts.Requests[0].text,
                 U(Text(TextId::FolderMarkerRefused))
                     .replace(QStringLiteral("%1"), QStringLiteral("&F=A/../B")));
    }

    // A file where the output folder should be, and a folder that cannot be
    // made: said in the standard error box, the window as after any run.
    void outputFolderThatCannotBe() {
        // An output folder path that is a file, and then one below a file. Both end in the
        // standard error box with the system's ENOTDIR reason.
        PromptRecorder prompts;
        auto window = makeWindow();
        // A plain file named "file" now stands where the output folder would be.
        WriteFile(Out + QStringLiteral("/file"), "x");
        window->edit("outputFolderEdit")->setText(Out + QStringLiteral("/file"));
        Divide(*window, CrLf({"O1000", "G01"}));
        QCOMPARE(prompts.Requests.size(), size_t(1));
        // The expected text is built with the same standard error wrapping the window uses, around
        // the path, the fixed Japanese phrase and the reason.
        QCOMPARE(prompts.Requests[0].text,
                 Prompt::standardErrorText(
                     Out + QStringLiteral("/file") + U(" はディレクトリではありません") +
                     QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(ENOTDIR)) +
                     QLatin1Char(')')));
        QCOMPARE(prompts.Requests[0].caption, U(uitexts::ApplicationTitle));

        window->edit("outputFolderEdit")->setText(Out + QStringLiteral("/file/sub"));
        Divide(*window, CrLf({"O1000", "G01"})); // Yes to the folder question, then the error
        // Three boxes in all: the first error, the folder question for the second run (answered
        // Yes by default), and the error from making the folder.
        QCOMPARE(prompts.Requests.size(), size_t(3));
        QCOMPARE(prompts.Requests[2].text,
                 Prompt::standardErrorText(U("ディレクトリ ") + Out + QStringLiteral("/file/sub") +
                                           U(" を作成できません") + QStringLiteral(" (") +
                                           QString::fromLocal8Bit(std::strerror(ENOTDIR)) +
                                           QLatin1Char(')')));
        CheckIdle(*window);
    }

    // The input view holds the whole input, however long: its last line is
    // there, and nothing is said of lines left out.
    void inputViewShowsTheWholeInput() {
        // A large input goes into the view whole: lines can be reached at the end, in the middle,
        // and copied.
        auto window = makeWindow();
        QByteArray lines;
        for (int i = 1; i <= 120000; ++i)
            lines += "N" + QByteArray::number(i) + " G01 X" + QByteArray::number(i) + "\r\n";
        // No break after the last line, so the count is 120000 + 1.
        lines += "M30"; // the last line, without a break
        WriteFile(Input, lines);
        window->division().LoadInputFile(toNative(Input));
        // The view counts 120001 lines, the last one included.
        QCOMPARE(window->inputView()->lineCount(), qsizetype(120001));
        QCOMPARE(window->inputView()->visibleLines().value(0), QStringLiteral("N1 G01 X1"));
        window->inputView()->setFocus();
        QTest::keyClick(window->inputView(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(window->inputView()->visibleLines().last(), QStringLiteral("M30"));
        QTest::keyClick(window->inputView(), Qt::Key_Up);
        QCOMPARE(window->inputView()->visibleLines().last(), QStringLiteral("N120000 G01 X120000"));

        // The middle, straight away, and lines copied from it.
        window->inputView()->verticalScrollBar()->setValue(60000);
        // The scroll bar's value is the index of the first line shown, so 60000 shows N60001 at
        // the top.
        QCOMPARE(window->inputView()->visibleLines().value(0), QStringLiteral("N60001 G01 X60001"));
        // A click on the first visible line, then a shift-click one line spacing lower, selects
        // two whole lines, joined with "\n".
        QTest::mouseClick(window->inputView()->viewport(), Qt::LeftButton, {}, QPoint(5, 2));
        QTest::mouseClick(window->inputView()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(5, window->inputView()->fontMetrics().lineSpacing() + 2));
        QCOMPARE(window->inputView()->selectedText(),
                 QStringLiteral("N60001 G01 X60001\nN60002 G01 X60002"));
    }

    // A line of megabytes (blocks ended by ";", no line break) is drawn as a
    // screenful with "…" and its length, in the input view (in bytes) and in
    // the log (in characters); copied, it is the line itself (the input view
    // copies up to 64 KiB of a line).
    void longLinesAreDrawnCutAndCopiedWhole() {
        // One line of over 3 MiB, built from 20-byte blocks. The views draw only a prefix, but
        // copying gives back the real text.
        PromptRecorder prompts;
        auto window = makeWindow();
        const QByteArray block("G01X1.000Y2.000F300;");
        QByteArray longLine = "O1000(LONG);";
        // Appends whole blocks until the line reaches 3 MiB, so its length is a little over 3 ×
        // 1024 × 1024.
        while (longLine.size() < 3 * 1024 * 1024)
            longLine += block;
        WriteFile(Input, longLine + "\r\nM30\r\nO2000\r\n");
        window->division().LoadInputFile(toNative(Input));
        const QString shown = window->inputView()->visibleLines().value(0);
        // The input view shows the line's first ShownLength bytes, then "…" and the full length in
        // brackets.
        QCOMPARE(shown, QString::fromLatin1(longLine.left(LinesView::ShownLength)) +
                            QStringLiteral("…[%1]").arg(longLine.size()));
        QCOMPARE(window->inputView()->visibleLines().value(1), QStringLiteral("M30"));
        QTest::mouseClick(window->inputView()->viewport(), Qt::LeftButton, {}, QPoint(5, 2));
        // Clicking selects the line, and the copied text is the line's first MaxLineBytes bytes.
        QCOMPARE(window->inputView()->selectedText(),
                 QString::fromLatin1(longLine.left(InputTextView::MaxLineBytes)));

        // The same bytes are divided by a run, so that the log also receives the long first line
        // of O1000.
        Divide(*window, longLine + "\r\nM30\r\nO2000\r\n");
        LogView *log = window->logView();
        const QStringList logged = log->lines().toStringList();
        QVERIFY(prompts.Requests.empty());
        // The long entry is found by its start. Row 0 is the log header, so it must be further
        // down.
        const qsizetype row = logged.indexOf(QRegularExpression(QStringLiteral("O1000\\(.*")));
        QVERIFY(row > 0);
        QVERIFY(logged[row].size() > LinesView::ShownLength);
        // Scrolled to the top, so the visible line at index row is the logged line itself.
        log->verticalScrollBar()->setValue(0);
        QCOMPARE(log->visibleLines().value(row), LinesView::shownLine(logged[row]));
        QVERIFY(log->visibleLines().value(row).endsWith(
            QStringLiteral("…[%1]").arg(logged[row].size())));
        // The click lands two pixels into the row's line, and selects the full logged text, not
        // its shortened drawing.
        QTest::mouseClick(log->viewport(), Qt::LeftButton, {},
                          QPoint(5, int(row) * log->fontMetrics().lineSpacing() + 2));
        QCOMPARE(log->selectedText(), logged[row]);
    }

    // An input of more than 4 MiB is counted on a thread of its own while
    // the run divides it. With a pause after every program the run spends
    // its time in pauses, before it reads past its first piece: the input and
    // the progress maximum still come into view within a second or so, and
    // not only when a long pause is over.
    void largeInputInViewDuringThePause_data() {
        // A short pause and a long one. The input must come into view early in both.
        QTest::addColumn<int>("pauseSeconds");
        QTest::newRow("1 s") << 1;
        QTest::newRow("30 s") << 30;
    }

    // Work the run does aside (the reports of a large run) goes on while the
    // window answers: here the work waits for an event the window serves.
    // What the work throws comes through.
    void workAsideKeepsTheWindowAnswering() {
        // The function passed to RunAside sleeps, so it can only see served become true if the
        // window serves events while it runs. That is why served is atomic.
        auto window = makeWindow();
        std::atomic<bool> served{false};
        QTimer::singleShot(0, window.get(), [&] { served = true; });
        bool sawServed = false;
        // Waits at most 500 × 10 ms, or 5 seconds, for the timer the window must serve.
        window->host.RunAside([&] {
            for (int k = 0; k < 500 && !served; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sawServed = served;
        });
        QVERIFY(sawServed);
        // An exception thrown by the function comes back out of RunAside.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 window->host.RunAside([] { throw std::runtime_error("aside"); }));
    }

    // Looks at the window every 10 ms during a run that pauses after each program. It clicks Abort
    // once the first line and the full line count are in view, or after 5 seconds.
    void largeInputInViewDuringThePause() {
        QFETCH(int, pauseSeconds);
        PromptRecorder prompts;
        SettingsFields fields;
        fields.Division.PauseSeconds = pauseSeconds;
        auto window = makeWindow(fields);
        // As the window has it: the first pause comes before the count is done.
        window->pumpIntervalMs = 50;
        // A short program after another, over 5 MiB: its first piece alone
        // holds thousands of programs, so thousands of pauses.
        QByteArray input;
        int lines = 0;
        // Grows until the input reaches 5 << 20 bytes, which is 5 MiB, counting two lines per
        // program. The final "M30" adds one more line.
        for (int i = 1; input.size() < (5 << 20); ++i) {
            input += "O" + QByteArray::number(i) + "\r\nG01 X" + QByteArray::number(i) + "\r\n";
            lines += 2;
        }
        input += "M30";
        ++lines;
        WriteFile(Input, input);
        window->edit("inputPathEdit")->setText(Input);

        // Looked at as the window answers during the run; Abort as soon as
        // the input is in view, or when it has not come within 5 seconds.
        QElapsedTimer clock;
        qint64 inViewAfter = -1;
        QString firstLine;
        int maximum = 0;
        QTimer look;
        // Checks only while Abort is enabled, that is, while the run is active.
        connect(&look, &QTimer::timeout, window.get(), [&] {
            if (!window->button("abortButton")->isEnabled())
                return;
            firstLine = window->inputView()->visibleLines().value(0);
            maximum = window->progressBar()->maximum();
            // "In view" means the first program's line is at the top and the progress maximum
            // equals the full line count.
            const bool inView = firstLine == QStringLiteral("O1") && maximum == lines;
            if (inView && inViewAfter < 0)
                inViewAfter = clock.elapsed();
            if (inView || clock.elapsed() > 5000)
                QTest::mouseClick(window->button("abortButton"), Qt::LeftButton);
        });
        look.start(10);
        clock.start();
        // The click returns once the aborted run has ended, so stopping the timer here ends the
        // checks.
        QTest::mouseClick(window->button("startButton"), Qt::LeftButton);
        look.stop();

        QVERIFY2(inViewAfter >= 0,
                 qPrintable(
                     QStringLiteral("first line \"%1\", maximum %2").arg(firstLine).arg(maximum)));
        // The view holds every line even though the run was aborted early.
        QCOMPARE(window->inputView()->lineCount(), qsizetype(lines));
        // Aborted in the first pauses: the run was far from its first piece's end.
        QVERIFY(FilesIn(Out).size() < 6);
        QCOMPARE(prompts.Requests.size(), size_t(1));
        QCOMPARE(prompts.Requests[0].text, U(Text(TextId::AbortMessage)));
        CheckIdle(*window);
    }

    // A run that failed keeps its input in view, as one that ended otherwise
    // does, whether the failure came while an input of more than 4 MiB was
    // still being counted or after.
    void failedRunKeepsALargeInputInView_data() {
        // Each row gives the input's head and its last line. Between them, filler of more than 5
        // MiB is added.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("last");
        // A folder stands where O1.NC goes (made below): the first file fails
        // as the second program begins, in the input's first piece.
        QTest::newRow("first file, while counted")
            << CrLf({"O1", "G01", "O2"}) << QByteArray("M30");
        // No O1 program here. The run fails only at the end, on a name of 300 X's after the
        // letter.
        QTest::newRow("name too long, at the end")
            << CrLf({"O9"}) << QByteArray("O" + QByteArray(300, 'X'));
    }

    // A failed run leaves the whole input in view, whether it failed while the input was still
    // being counted or after.
    void failedRunKeepsALargeInputInView() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, last);
        PromptRecorder prompts;
        auto window = makeWindow();
        window->pumpIntervalMs = 50; // as the window has it: a repaint per line would be slow
        // Made in both rows, and it blocks only the first row's O1 file.
        QDir().mkpath(Out + QStringLiteral("/O1.NC"));
        QByteArray filler;
        int fillerLines = 0;
        // Numbered filler lines until the filler reaches 5 MiB. fillerLines counts them.
        while (filler.size() < (5 << 20)) {
            ++fillerLines;
            filler += "N" + QByteArray::number(fillerLines) + " G01 X1\r\n";
        }
        Divide(*window, head + filler + last);

        QCOMPARE(prompts.Requests.size(), size_t(1));
        QCOMPARE(prompts.Requests[0].caption, U(uitexts::ApplicationTitle));
        QVERIFY(ViewerLogs.empty());
        CheckIdle(*window);
        // The count is the head's breaks, the filler lines, and one more for the last line, which
        // has no break.
        QCOMPARE(window->inputView()->lineCount(), qsizetype(head.count('\n') + fillerLines + 1));
        // The first visible line is the head's first line, up to its "\r".
        QCOMPARE(window->inputView()->visibleLines().value(0),
                 QString::fromLatin1(head.left(head.indexOf('\r'))));
        window->inputView()->setFocus();
        QTest::keyClick(window->inputView(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(window->inputView()->visibleLines().last(), QString::fromLatin1(last));
    }

    // A run's log keeps its last line in view while the user has not
    // scrolled away from it, and stays where the user scrolled to.
    void logViewFollowsItsEnd() {
        // appendLines keeps the end in view only while the view is at its end. Once the view is
        // scrolled away, it stays where it is.
        auto window = makeWindow();
        LogView &log = *window->logView();
        QStringList lines;
        for (int i = 1; i <= 500; ++i)
            lines << QStringLiteral("O%1").arg(i);
        log.appendLines(lines);
        QCOMPARE(log.lineCount(), qsizetype(501)); // after the first line
        QCOMPARE(log.visibleLines().last(), QStringLiteral("O500"));
        log.appendLines(QStringList{QStringLiteral("O501")});
        QCOMPARE(log.visibleLines().last(), QStringLiteral("O501"));
        // Scrolled away from the end, so the next append must not move the view.
        log.verticalScrollBar()->setValue(100);
        log.appendLines(QStringList{QStringLiteral("O502")});
        // The first visible line stays at 100, while the text still gains O502 at its end.
        QCOMPARE(log.firstVisibleLine(), qsizetype(100));
        QVERIFY(log.toPlainText().endsWith(QStringLiteral("O501\nO502")));
    }

    // Closing during a run ends it quietly: no box, no viewer, and only the file already being
    // written.
    void closeDuringRun() {
        PromptRecorder prompts;
        auto window = makeWindow();
        QFile::remove(Ini); // the close writes it anew
        window->onLine = [&](int line) {
            if (line == 1)
                AtNextPump(window.get(), [&] { window->close(); });
        };
        Divide(*window, CrLf({"O1000", "G01", "G02", "O2000", "M30"}));
        QVERIFY(!window->isVisible());
        QCOMPARE(FilesIn(Out), QStringList{QStringLiteral("O1000.NC")});
        // O1000 holds its lines up to G02, and O2000 is never started.
        QCOMPARE(ReadFile(Out + QStringLiteral("/O1000.NC")), CrLf({"O1000", "G01", "G02"}));
        QVERIFY(prompts.Requests.empty());
        QVERIFY(ViewerLogs.empty());
        QVERIFY(QFile::exists(Ini));
        // The screen saver is allowed again even though the window closed in the middle of a run.
        QVERIFY(window->screenSaverActive());
    }

    void closeDuringQuestionAnswersNo() {
        // The box was closed by the close request, whatever it would have
        // said: the folder is not made, nothing is written, the window closes.
        PromptRecorder prompts;
        // The queued NoButton stands for the box being closed by the close request.
        prompts.Answers.push_back(QMessageBox::NoButton);
        auto window = makeWindow();
        const QString missing = Temp->filePath(QStringLiteral("new"));
        window->edit("outputFolderEdit")->setText(missing);
        // Closes the window while the folder question is up.
        prompts.OnShow = [&](const PromptRequest &) { window->close(); };
        Divide(*window, CrLf({"O1000", "M30"}));
        QCOMPARE(prompts.Requests.size(), size_t(1));
        QVERIFY(!QDir(missing).exists());
        QVERIFY(!window->isVisible());
        QVERIFY(QFile::exists(Ini));
    }

    void closeDuringRunStillReportsAFileError() {
        PromptRecorder prompts;
        auto window = makeWindow();
        QFile::remove(Ini);                               // the close writes it anew
        QDir().mkpath(Out + QStringLiteral("/O1000.NC")); // the file cannot be made
        // Closes directly inside the line hook instead of queueing, which has the same effect as
        // handling the close at this line's pump.
        window->onLine = [&](int line) {
            if (line == 1)
                window->close(); // as if handled at this line's pump
        };
        Divide(*window, CrLf({"G00", "O1000", "M30"}));
        QCOMPARE(prompts.Requests.size(), size_t(1));
        QCOMPARE(prompts.Requests[0].caption, U(uitexts::ApplicationTitle));
        QVERIFY(prompts.Requests[0].text.contains(Out + QStringLiteral("/O1000.NC")));
        QVERIFY(!window->isVisible());
        QVERIFY(QFile::exists(Ini));
    }

    // A close request (as SIGTERM makes one) while boxes are open over the
    // window closes every one of them, the innermost first, and the program
    // can end: a box the viewer shows, or a dialog opened while idle.
    void closeRequestClosesOpenBoxes_data() {
        QTest::addColumn<bool>("duringRun");
        QTest::newRow("a box over the viewer") << true;
        QTest::newRow("a dialog while idle") << false;
    }

    // During a run, the viewer opens two nested dialogs; while idle, one dialog is opened. The
    // innermost asks the window to close, which must close every dialog.
    void closeRequestClosesOpenBoxes() {
        QFETCH(bool, duringRun);
        auto window = makeWindow();
        QFile::remove(Ini); // the close writes it anew
        int leftOpen = 0;
        // Opens a modal dialog over the given one; the innermost asks the
        // main window to close. A dialog the request did not close is closed
        // after a while, so that a fault fails the test instead of hanging it.
        const std::function<void(QWidget *, int)> openBoxes = [&](QWidget *parent, int depth) {
            // Lives on the stack for as long as exec() runs. Both timers use it as their context,
            // so they are dropped once it is destroyed.
            QDialog dialog(parent);
            dialog.setModal(true);
            // Runs inside this dialog's loop. It either opens one more level over this dialog, or
            // asks the main window to close.
            QTimer::singleShot(0, &dialog, [&, depth] {
                if (depth > 1)
                    openBoxes(&dialog, depth - 1);
                else
                    window->close();
            });
            // A safety net: a dialog still open after 3 seconds is rejected and counted, so a
            // fault fails the test instead of hanging it.
            QTimer::singleShot(3000, &dialog, [&] {
                ++leftOpen;
                dialog.reject();
            });
            dialog.exec();
        };
        if (duringRun) {
            // The viewer is shown at the end of the run, so the dialogs open over a run that has
            // just completed.
            window->plugins.resultViewer = [&](const std::vector<std::string> &,
                                               const LineList &,
                                               TextEncoding) { openBoxes(window.get(), 2); };
            Divide(*window, CrLf({"O1000", "M30"}));
        } else {
            // No run: one dialog over the idle window.
            openBoxes(window.get(), 1);
        }
        QCOMPARE(leftOpen, 0);
        // QTRY_VERIFY waits, serving events, for the window to hide.
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(QFile::exists(Ini));
    }

    void settingsSavedOnClose_data() {
        QTest::addColumn<bool>("byExitButton");
        QTest::newRow("exitButton") << true;
        QTest::newRow("close box") << false;
    }

    // Changes the settings and moves the window, closes it by either route, and reads the settings
    // file back.
    void settingsSavedOnClose() {
        QFETCH(bool, byExitButton);
        auto window = makeWindow();
        // Removed, so that the file found afterwards can only have been written by the close.
        QFile::remove(Ini);
        window->action("percentAtHeadAction")->trigger();
        window->action("splitGluedAction")->trigger();
        window->settings.LastInputFolder = "/some/where";
        window->move(55, 66);
        // Both rows must lead to the same save: the Exit button and a close request from the
        // window system.
        if (byExitButton)
            QTest::mouseClick(window->button("exitButton"), Qt::LeftButton);
        else
            window->close();
        QVERIFY(!window->isVisible());
        SettingsFields saved;
        WindowPosition position;
        // Reads the file the close wrote into fresh structures, so nothing is taken from the
        // window itself.
        LoadSettings(toNative(Ini), saved, position);
        QVERIFY(saved.Division.PercentAtHead);
        QVERIFY(saved.Division.SplitGlued);
        QCOMPARE(U(saved.LastInputFolder), QStringLiteral("/some/where"));
        QCOMPARE(position.Left, window->x());
        QCOMPARE(position.Top, window->y());
    }

    // Settings that cannot be saved never keep the program from ending: a
    // person's close shows the failure once, a signal's or a session's end
    // writes it to standard error; then the window closes.
    void failedSaveIsReportedOnceThenTheWindowCloses_data() {
        // A person's close shows a box. A close by the system writes to consoleReport instead.
        QTest::addColumn<bool>("bySystem");
        QTest::newRow("closed by a person") << false;
        QTest::newRow("closed by a signal") << true;
    }

    void failedSaveIsReportedOnceThenTheWindowCloses() {
        QFETCH(bool, bySystem);
        PromptRecorder prompts;
        auto window = makeWindow();
        // The settings file cannot be replaced: a folder stands in its place.
        QFile::remove(Ini);
        // A folder with something inside it stands where the settings file goes, so the file
        // cannot be written in its place.
        QDir().mkpath(Ini + QStringLiteral("/x"));
        QStringList console;
        // Captures what a system close reports, instead of letting it reach standard error.
        window->consoleReport = [&](const QString &text) { console << text; };
        // closeForSystem stands for a signal or the session ending. The Exit button stands for a
        // person.
        if (bySystem)
            window->closeForSystem();
        else
            QTest::mouseClick(window->button("exitButton"), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        // Exactly one report, on the channel that belongs to the close route, and it names the
        // settings file's path.
        const QStringList &said = bySystem ? console : prompts.Texts();
        QCOMPARE(said.size(), qsizetype(1));
        QVERIFY(said[0].contains(Ini));
        QCOMPARE(prompts.Requests.size(), size_t(bySystem ? 0 : 1));
        if (!bySystem)
            QCOMPARE(prompts.Requests[0].caption, U(uitexts::ApplicationTitle));
        QVERIFY(QFileInfo(Ini).isDir());
    }
};

// A QApplication is needed before any widget exists. qExec runs each private slot that is a test
// in the order declared, calls init() before each, and finds each test's data function by its
// "_data" name.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
