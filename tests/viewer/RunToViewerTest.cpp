#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "engine/Cp932.h"
#include "engine/Texts.h"
#include "mainwindow/InputTextView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindow.h"
#include "settings/Settings.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"
#include "viewer/LogPrinter.h"
#include "viewer/ResultViewer.h"
#include "viewer/ViewerTexts.h"

using namespace segmora;

// A division run started from the main window ends in the viewer, wired as
// the program wires it: the log on both pages, List.log saved into the run's
// output folder, and Back emptying the main window's log.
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

    MainWindow window(toNative(ini), {QStringLiteral("segmora")});
    window.pumpIntervalMs = 0;
    ResultViewerLinks links;
    links.saveListLog = [&](std::string_view bytes) {
        window.division().WriteListLog(bytes);
        return window.division().ListLogPath();
    };
    links.clearMainLog = [&] { window.division().ClearLog(); };
    ResultViewer viewer(window.settings, links, &window);
    LogPrinter printer;
    viewer.setLogPrinter(printer);
    window.plugins.resultViewer = [&](const std::vector<std::string> &log,
                                      segmora::TextEncoding encoding) {
        viewer.handOff(log, encoding);
        viewer.showCalls(window.division().CallLines, encoding);
        viewer.exec();
    };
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

    // Once the viewer is up as the modal window: look, save, go back.
    QString firstPage, callsPage, mainLogWhileShown;
    int entries = -1;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (QApplication::activeModalWidget() != &viewer)
            return;
        poll.stop();
        firstPage = viewer.dividedDataView->toPlainText();
        viewer.pages->setCurrentWidget(viewer.callsPage);
        callsPage = viewer.callsView->toPlainText();
        entries = static_cast<int>(viewer.divisionOrder.size());
        mainLogWhileShown = window.findChild<LogView *>(QStringLiteral("logView"))->toPlainText();
        QTest::mouseClick(viewer.saveButton, Qt::LeftButton);
        QTest::mouseClick(viewer.backButton, Qt::LeftButton);
    });
    poll.start(10);
    QStringList inputShown;
    window.onLine = [&](int) {
        if (inputShown.isEmpty())
            inputShown =
                window.findChild<InputTextView *>(QStringLiteral("inputView"))->visibleLines();
    };
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("startButton")),
                      Qt::LeftButton);
    Prompt::setHandler({});

    QVERIFY(boxes.empty());
    const QStringList log{QString::fromUtf8(texts::LogHeader), QStringLiteral("O20"),
                          QStringLiteral("O100(") + comment + QLatin1Char(')'),
                          QStringLiteral("O3"), QString::fromUtf8(texts::LogCompleted)};
    QCOMPARE(firstPage, log.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QCOMPARE(entries, 3);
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
    QVERIFY(!viewer.isVisible());
    QVERIFY(window.division().Log.empty());
    QCOMPARE(window.findChild<LogView *>(QStringLiteral("logView"))->toPlainText(), QString());
    QVERIFY(window.findChild<QPushButton *>(QStringLiteral("startButton"))->isEnabled());
}

QTEST_MAIN(RunToViewerTest)
#include "RunToViewerTest.moc"
