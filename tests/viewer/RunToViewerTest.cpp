#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/ProgramWindows.h"
#include "engine/Cp932.h"
#include "engine/Texts.h"
#include "mainwindow/InputTextView.h"
#include "mainwindow/LogView.h"
#include "settings/Settings.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"
#include "viewer/ResultViewer.h"
#include "viewer/ViewerTexts.h"

using namespace segmora;

// A division run started from the main window ends in the viewer, through
// the program's own wiring: the log on both pages, List.log saved into the
// run's output folder, and Back emptying the main window's log. The windows'
// controls are reached by their names, as a user's clicks reach them.
class RunToViewerTest : public QObject {
    Q_OBJECT
private slots:
    void runEndsInViewer_data();
    void runEndsInViewer();
};

// The input's encoding decides every text shown and List.log's bytes.
void RunToViewerTest::runEndsInViewer_data() {
    QTest::addColumn<QByteArray>("head"); // bytes before the first line
    QTest::addColumn<QString>("comment"); // in the second program's line
    QTest::addColumn<bool>("utf8");       // the input's encoding
    QTest::newRow("CP932") << QByteArray() << QString::fromUtf8("ﾌﾗﾝｼﾞ") << false;
    QTest::newRow("UTF-8") << QByteArray() << QString::fromUtf8("試作") << true;
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") << QString::fromUtf8("試作") << true;
}

void RunToViewerTest::runEndsInViewer() {
    QFETCH(QByteArray, head);
    QFETCH(QString, comment);
    QFETCH(bool, utf8);
    const auto inEncoding = [&](const QString &text) {
        return utf8 ? text.toUtf8() : QByteArray::fromStdString(ToCp932(text.toStdString()));
    };
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(in) && QDir().mkpath(out));
    const QString ini = dir.filePath(QStringLiteral("segmora.INI"));
    SettingsFields fields = DefaultSettings();
    fields.LastInputFolder = toNative(in);
    fields.ChosenOutputFolder = toNative(out);
    SaveSettings(toNative(ini), fields, WindowPosition{});
    const QString input = in + QStringLiteral("/JOB.NC");
    {
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(head + "%\r\nO20\r\nG0X1\r\nM98P3\r\nO100(" + inEncoding(comment) +
                   ")\r\nG1X2\r\nG65P7\r\nO3\r\nM30\r\n%\r\n");
    }

    ProgramWindows windows(toNative(ini), {QStringLiteral("segmora")}, "/usr/bin/segmora");
    MainWindow &window = windows.mainWindow();
    window.pumpIntervalMs = 0;
    auto *logView = window.findChild<LogView *>(QStringLiteral("logView"));
    auto *startButton = window.findChild<QPushButton *>(QStringLiteral("startButton"));
    QVERIFY(logView && startButton);
    std::vector<QString> boxes;
    Prompt::setHandler([&](const PromptRequest &request) {
        boxes.push_back(request.text);
        return QMessageBox::Ok;
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.findChild<QLineEdit *>(QStringLiteral("inputPathEdit"))->setText(input);
    window.findChild<QLineEdit *>(QStringLiteral("outputFolderEdit"))
        ->setText(out + QLatin1Char('/'));

    // Once the viewer is up as the modal window: look, save, look at the
    // entries sorted from last to first, go back.
    QString firstPage, callsPage, descendingPage, mainLogWhileShown;
    bool viewerShown = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *viewer = qobject_cast<ResultViewer *>(QApplication::activeModalWidget());
        if (!viewer)
            return;
        poll.stop();
        viewerShown = true;
        const auto child = [viewer](const char *name) {
            return viewer->findChild<QWidget *>(QString::fromLatin1(name));
        };
        firstPage = qobject_cast<QPlainTextEdit *>(child("dividedDataView"))->toPlainText();
        // The calls page, the third tab.
        QTabBar *tabs = qobject_cast<QTabWidget *>(child("pages"))->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        callsPage = qobject_cast<QPlainTextEdit *>(child("callsView"))->toPlainText();
        mainLogWhileShown = logView->toPlainText();
        QTest::mouseClick(child("saveButton"), Qt::LeftButton);
        QTest::mouseClick(child("sortDescendingButton"), Qt::LeftButton);
        descendingPage = qobject_cast<QPlainTextEdit *>(child("dividedDataView"))->toPlainText();
        QTest::mouseClick(child("backButton"), Qt::LeftButton);
    });
    poll.start(10);
    QStringList inputShown;
    window.onLine = [&](int) {
        if (inputShown.isEmpty())
            inputShown =
                window.findChild<InputTextView *>(QStringLiteral("inputView"))->visibleLines();
    };
    QTest::mouseClick(startButton, Qt::LeftButton);
    Prompt::setHandler({});

    QVERIFY(boxes.empty());
    const QStringList log{QString::fromUtf8(texts::LogHeader), QStringLiteral("O20"),
                          QStringLiteral("O100(") + comment + QLatin1Char(')'),
                          QStringLiteral("O3"), QString::fromUtf8(texts::LogCompleted)};
    QVERIFY(viewerShown);
    QCOMPARE(firstPage, log.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The viewer took the run's three programs as its entries.
    QCOMPARE(descendingPage, QStringList({QString::fromUtf8(viewertexts::HeaderDescending), log[3],
                                          log[1], log[2], QString::fromUtf8(viewertexts::Footer)})
                                     .join(QLatin1Char('\n')) +
                                 QLatin1Char('\n'));
    // The run's sub-program calls, on the third page, in the input's encoding.
    QCOMPARE(callsPage, QString::fromUtf8("----- 呼出し -----\nO20 → O0003\nO100 → O0007(なし)\n"
                                          "O3\n----- 呼ばれないプログラム -----\nO20\nO100\n"));
    QVERIFY(mainLogWhileShown.contains(QStringLiteral("O100")));
    QFile saved(out + QStringLiteral("/List.log"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(),
             inEncoding(log.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    // While the run went on, the input view showed the input's text, its
    // byte-order mark no part of it.
    QVERIFY(inputShown.size() >= 5);
    QCOMPARE(inputShown[0], QStringLiteral("%"));
    QCOMPARE(inputShown[4], log[2]);
    QVERIFY(!windows.resultViewer().isVisible());
    QVERIFY(window.division().Log.empty());
    QCOMPARE(logView->toPlainText(), QString());
    QVERIFY(startButton->isEnabled());
}

QTEST_MAIN(RunToViewerTest)
#include "RunToViewerTest.moc"
