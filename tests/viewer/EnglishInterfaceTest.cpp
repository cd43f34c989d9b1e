// The program's main flows once with the English interface, through the
// program's own wiring: the captions come from the English column of the
// text table, and what goes into files (List.log's fixed lines, the log, the
// printout of the log) stays Japanese.
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "app/ProgramWindows.h"
#include "dialogs/FileTypesDialog.h"
#include "dialogs/PreviewOpenDialog.h"
#include "engine/Cp932.h"
#include "engine/Text.h"
#include "engine/Texts.h"
#include "mainwindow/LogView.h"
#include "settings/Settings.h"
#include "tests/viewer/PdfText.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"
#include "viewer/ResultViewer.h"

using namespace segmora;

namespace {

// A text of the table in English; the test fails at once when the English
// text is the Japanese one, which would make every check below prove nothing.
QString English(TextId id) {
    const QString english = QString::fromUtf8(Text(id, Language::English));
    if (english == QString::fromUtf8(Text(id, Language::Japanese)))
        qFatal("the text %d is the same in both languages", static_cast<int>(id));
    return english;
}

// Turns a UTF-8 literal, such as a texts:: constant, into a QString for comparison with what the
// widgets and files hold.
QString U(const char *utf8) {
    return QString::fromUtf8(utf8);
}

// Lines joined with CRLF and converted to CP932, plus a final CRLF, so every line ends in a break.
// For example, {"A", "B"} gives "A\r\nB\r\n".
QByteArray Cp932(const QStringList &lines) {
    return QByteArray::fromStdString(ToCp932(lines.join(QStringLiteral("\r\n")).toStdString())) +
           "\r\n";
}

using segmora::test::PdfText;

// Closes whatever modal dialog is still up when a scripted answer ends, so a
// failed check inside it fails the test instead of hanging it.
struct CloseModalOnExit {
    // Runs when a scripted lambda returns, including an early return from a failed QTRY or
    // QVERIFY. Rejecting the modal dialog ends its event loop, so the click that opened it returns
    // to the test.
    ~CloseModalOnExit() {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    }
};

} // namespace

class EnglishInterfaceTest : public QObject {
    Q_OBJECT

    QTemporaryDir Folder;
    // The output folder inside the temporary folder; init creates it and cleanup removes it, so
    // one test's List.log never reaches the next.
    QString Out;
    // Built anew in each init and destroyed first in cleanup; the settings file lies in the
    // temporary folder.
    std::unique_ptr<ProgramWindows> Windows;
    // Points into Windows, so it is valid only between init and cleanup.
    MainWindow *Window = nullptr;
    // Every prompt the program asks for, recorded by the handler set in init instead of a message
    // box being shown.
    std::vector<PromptRequest> Boxes;

    // Stops the run on a missing name, so a renamed control is reported by name instead of
    // crashing on a null pointer.
    template <typename Control> Control *Find(QWidget *in, const char *name) const {
        auto *control = in->findChild<Control *>(QString::fromLatin1(name));
        if (!control)
            qFatal("no control named %s", name);
        return control;
    }

    // Writes the input as JOB.NC, fills in the input and output fields, and clicks Start. The
    // tests read the results right after the click, so they rely on the run ending before the
    // click returns.
    void Divide(const QByteArray &input) {
        QFile file(Folder.filePath(QStringLiteral("JOB.NC")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(input);
        file.close();
        Find<QLineEdit>(Window, "inputPathEdit")->setText(file.fileName());
        Find<QLineEdit>(Window, "outputFolderEdit")->setText(Out + QLatin1Char('/'));
        QTest::mouseClick(Find<QPushButton>(Window, "startButton"), Qt::LeftButton);
    }

private slots:
    void initTestCase() {
        // Test mode keeps QStandardPaths out of the user's real folders; the language is set
        // before any window is built.
        QStandardPaths::setTestModeEnabled(true);
        SetLanguage(Language::English);
    }

    void init() {
        QVERIFY(Folder.isValid());
        Out = Folder.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(Out));
        Boxes.clear();
        // Installed before the windows are built, so a prompt shown while they are built is
        // recorded too. Answering Ok lets every flow go on without a user.
        Prompt::setHandler([this](const PromptRequest &request) {
            Boxes.push_back(request);
            return QMessageBox::Ok;
        });
        Windows = std::make_unique<ProgramWindows>(
            toNative(Folder.filePath(QStringLiteral("segmora.INI"))),
            QStringList{QStringLiteral("segmora")}, "/usr/bin/segmora");
        Window = &Windows->mainWindow();
        Window->pumpIntervalMs = 0;
        Window->show();
        // Clicks are sent only after the window is exposed, so they reach a window that is on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(Window));
    }

    void cleanup() {
        // The windows go first, while the handler still records any prompt they show as they
        // close; then the handler is cleared.
        Windows.reset();
        Window = nullptr;
        Prompt::setHandler({});
        QDir(Out).removeRecursively();
    }

    // The main window's captions; a run from Start to the viewer, whose
    // captions are English too; Save writes List.log with its Japanese fixed
    // lines, Print prints them into a PDF file, Back returns.
    void runToViewerSaveAndPrint() {
        QCOMPARE(Find<QPushButton>(Window, "startButton")->text(), English(TextId::StartButton));
        QCOMPARE(Find<QPushButton>(Window, "abortButton")->text(), English(TextId::AbortButton));
        QCOMPARE(Find<QPushButton>(Window, "exitButton")->text(), English(TextId::ExitButton));
        QCOMPARE(Find<QLabel>(Window, "inputPathLabel")->text(), English(TextId::LabelFileName));
        QCOMPARE(Find<QLabel>(Window, "outputFolderLabel")->text(),
                 English(TextId::LabelOutputFolder));
        QCOMPARE(Find<QLabel>(Window, "leadLetterLabel")->text(), English(TextId::LabelLeadLetter));
        QCOMPARE(Find<QMenu>(Window, "optionsMenu")->title(), English(TextId::OptionsMenu));
        QCOMPARE(Find<QMenu>(Window, "settingsMenu")->title(), English(TextId::SettingsMenu));
        QCOMPARE(Find<QMenu>(Window, "helpMenu")->title(), English(TextId::HelpMenu));

        const QString pdf = Folder.filePath(QStringLiteral("log.pdf"));
        QStringList tabs, orderButtons, buttons;
        QString savedLabel;
        bool viewerShown = false;
        // The viewer is modal, so the Start click does not return while it is up. This timer,
        // firing every 10 ms inside the modal loop, finds the viewer and scripts it.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *viewer = qobject_cast<ResultViewer *>(QApplication::activeModalWidget());
            if (!viewer)
                return;
            // Stopped first, so a tick during the clicks below cannot script the viewer a second
            // time.
            poll.stop();
            viewerShown = true;
            QTabBar *bar = Find<QTabWidget>(viewer, "pages")->tabBar();
            for (int i = 0; i < bar->count(); ++i)
                tabs << bar->tabText(i);
            for (const char *name :
                 {"sortAscendingButton", "divisionOrderButton", "sortDescendingButton"})
                orderButtons << Find<QToolButton>(viewer, name)->text();
            for (const char *name :
                 {"saveButton", "printButton", "printerSetupButton", "backButton"})
                buttons << Find<QPushButton>(viewer, name)->text();
            QTest::mouseClick(Find<QPushButton>(viewer, "saveButton"), Qt::LeftButton);
            // Read right after Save, since the label then says where List.log went.
            savedLabel = Find<QLabel>(viewer, "nameLabel")->text();
            // Replaces the print dialog: the printout goes to a PDF, and returning true stands for
            // an accepted dialog.
            viewer->printDialog = [&](QPrinter &printer, int) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                return true;
            };
            QTest::mouseClick(Find<QPushButton>(viewer, "printButton"), Qt::LeftButton);
            // Back closes the viewer, ending its modal loop, so the Start click can return.
            QTest::mouseClick(Find<QPushButton>(viewer, "backButton"), Qt::LeftButton);
        });
        poll.start(10);
        // Two programs, so the log should hold "O1000(FLANGE)" and "O2000" between its fixed
        // lines.
        Divide("%\r\nO1000(FLANGE)\r\nG00 X0\r\nM30\r\nO2000\r\nM30\r\n%\r\n");
        // Stopped in case the viewer never came up, so the timer cannot fire during the checks.
        poll.stop();

        QVERIFY(viewerShown);
        // A successful run shows no prompt at all.
        QVERIFY(Boxes.empty());
        QCOMPARE(tabs, QStringList({English(TextId::DividedDataPage), English(TextId::LogDataPage),
                                    English(TextId::CallsPage), English(TextId::ChangesPage)}));
        QCOMPARE(orderButtons, QStringList({English(TextId::AscendingButton),
                                            English(TextId::DivisionOrderButton),
                                            English(TextId::DescendingButton)}));
        QCOMPARE(buttons, QStringList({English(TextId::SaveButton), English(TextId::PrintButton),
                                       English(TextId::PrinterSetupButton),
                                       English(TextId::ViewerBackButton)}));
        QVERIFY2(savedLabel.startsWith(English(TextId::SavedTo)), qPrintable(savedLabel));

        // The file content is the same bytes a Japanese interface writes.
        const QStringList log{U(texts::LogHeader), QStringLiteral("O1000(FLANGE)"),
                              QStringLiteral("O2000"), U(texts::LogCompleted)};
        QFile listLog(Out + QStringLiteral("/List.log"));
        QVERIFY(listLog.open(QIODevice::ReadOnly));
        // The bytes are CP932 with CRLF, so the fixed lines are written in Japanese whatever the
        // interface language.
        QCOMPARE(listLog.readAll(), Cp932(log));
        QStringList printed;
        // pdftotext's layout adds indentation and blank lines; they are trimmed and dropped before
        // comparing.
        for (const QString &line : PdfText(pdf).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                printed << line.trimmed();
        QCOMPARE(printed, log);
    }

    // Abort: the box says so in English, the log's abort line stays Japanese.
    void abort() {
        Window->onLine = [this](int line) {
            if (line == 1)
                QTimer::singleShot(0, Window, [this] {
                    QTest::mouseClick(Find<QPushButton>(Window, "abortButton"), Qt::LeftButton);
                });
        };
        // Several programs, so the run still has lines left when it is aborted.
        Divide("O1000\r\nG01\r\nO2000\r\nG02\r\nO3000\r\nG03\r\nM30\r\n");
        Window->onLine = nullptr;
        // Exactly one prompt: the abort message, with English text and caption.
        QCOMPARE(Boxes.size(), size_t(1));
        QCOMPARE(Boxes[0].text, English(TextId::AbortMessage));
        QCOMPARE(Boxes[0].caption, English(TextId::AbortCaption));
        const QString shown = Find<LogView>(Window, "logView")->toPlainText();
        QVERIFY2(shown.startsWith(U(texts::LogHeader)), qPrintable(shown));
        // Both ends are trimmed, since the log view may end with a line break the text constant
        // does not have.
        QVERIFY2(shown.trimmed().endsWith(U(texts::LogAborted).trimmed()), qPrintable(shown));
    }

    // The open dialog and the file-types dialog, opened from the main window
    // as a user opens them, show their English captions; the open dialog's
    // list gives sizes in the English form.
    void dialogs() {
        QFile file(Folder.filePath(QStringLiteral("SIZED.NC")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(40, 'x'));
        file.close();
        // The open dialog starts in the temporary folder, where SIZED.NC holds 40 bytes.
        Window->settings.LastInputFolder = toNative(Folder.path());
        QString openTitle, previewCaption, sizeShown;
        QStringList types;
        // Fires inside the open dialog's modal loop once the browse click has opened it.
        QTimer::singleShot(0, this, [&] {
            CloseModalOnExit guard;
            PreviewOpenDialog *dialog = nullptr;
            // QTRY waits until the active modal widget is the open dialog.
            QTRY_VERIFY((dialog = qobject_cast<PreviewOpenDialog *>(
                             QApplication::activeModalWidget())) != nullptr);
            openTitle = dialog->windowTitle();
            previewCaption = Find<QCheckBox>(dialog, "previewCheck")->text();
            auto *combo = Find<QComboBox>(dialog, "fileTypeCombo");
            for (int i = 0; i < combo->count(); ++i)
                types << combo->itemText(i);
            // The file's row in the list, once the folder has been read.
            auto *list = Find<QTreeView>(dialog, "treeView");
            // Column 0 holds the names and column 1 the sizes; an empty string means the row is
            // not listed yet.
            const auto sizeOf = [list](const QString &name) {
                QAbstractItemModel *files = list->model();
                const QModelIndex root = list->rootIndex();
                for (int row = 0; row < files->rowCount(root); ++row)
                    if (files->index(row, 0, root).data().toString() == name)
                        return files->index(row, 1, root).data().toString();
                return QString();
            };
            // The folder is read in the background, so this waits until the row appears.
            QTRY_VERIFY(!sizeOf(QStringLiteral("SIZED.NC")).isEmpty());
            sizeShown = sizeOf(QStringLiteral("SIZED.NC"));
        });
        QTest::mouseClick(Find<QPushButton>(Window, "browseInputButton"), Qt::LeftButton);
        // The size as QLocale formats 40 bytes in US English.
        QCOMPARE(sizeShown, QLocale(QLocale::English, QLocale::UnitedStates).formattedDataSize(40));
        QCOMPARE(openTitle, English(TextId::OpenDialogTitle));
        QCOMPARE(previewCaption, English(TextId::PreviewCheckCaption));
        QVERIFY2(types.contains(English(TextId::FilterNcName)), qPrintable(types.join(u'|')));
        QVERIFY2(types.contains(English(TextId::FilterAllName)), qPrintable(types.join(u'|')));

        QStringList captions;
        QTimer::singleShot(0, this, [&] {
            CloseModalOnExit guard;
            FileTypesDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = qobject_cast<FileTypesDialog *>(
                             QApplication::activeModalWidget())) != nullptr);
            captions << dialog->windowTitle();
            for (const char *name : {"type1NameLabel", "type1MaskLabel", "type2NameLabel"})
                captions << Find<QLabel>(dialog, name)->text();
            for (const char *name : {"changeButton", "cancelButton", "backButton"})
                captions << Find<QPushButton>(dialog, name)->text();
            QTest::mouseClick(Find<QPushButton>(dialog, "backButton"), Qt::LeftButton);
        });
        // Triggering the action shows the dialog modally; the scripted Back click ends it and
        // trigger returns.
        Find<QAction>(Window, "fileTypesAction")->trigger();
        QCOMPARE(captions,
                 QStringList({English(TextId::FileTypesCaption), English(TextId::Type1NameLabel),
                              English(TextId::MaskLabel), English(TextId::Type2NameLabel),
                              English(TextId::ChangeButton), English(TextId::CancelButton),
                              English(TextId::FileTypesBackButton)}));
    }
};

QTEST_MAIN(EnglishInterfaceTest)
#include "EnglishInterfaceTest.moc"
