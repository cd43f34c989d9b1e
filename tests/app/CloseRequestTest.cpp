// The close request of a signal (SignalCloser) reaching the main window
// while a run fails: the real error box, the real signal.
#include <csignal>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/SignalCloser.h"
#include "mainwindow/MainWindow.h"
#include "settings/Settings.h"
#include "ui/DisplayText.h"
#include "ui/UiTexts.h"

using namespace segmora;

class CloseRequestTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> temp;
    QString ini, input, out;

    // A window whose run cannot make its first file: a folder stands where
    // O1000.NC is to go (at once, or only once the run is under way, when
    // folderFirst is false: the program's file is then named when the
    // program is complete, and that fails).
    std::unique_ptr<MainWindow> makeFailingWindow(bool folderFirst = true) {
        ini = temp->filePath(QStringLiteral("segmora.INI"));
        input = temp->filePath(QStringLiteral("JOB.NC"));
        out = temp->filePath(QStringLiteral("out"));
        QDir().mkpath(out + (folderFirst ? QStringLiteral("/O1000.NC") : QString()));
        QFile file(input);
        if (file.open(QIODevice::WriteOnly))
            file.write("O1000\r\nG01\r\nG02\r\nM30\r\n");
        auto window =
            std::make_unique<MainWindow>(toNative(ini), QStringList{QStringLiteral("segmora")});
        window->pumpIntervalMs = 0;
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        window->findChild<QLineEdit *>(QStringLiteral("inputPathEdit"))->setText(input);
        window->findChild<QLineEdit *>(QStringLiteral("outputFolderEdit"))->setText(out);
        return window;
    }

private slots:
    void init() { temp = std::make_unique<QTemporaryDir>(); }

    // SIGTERM while the error box of a failed run is shown: the box and the
    // window close and the settings are saved.
    void signalWhileTheErrorBoxIsShown() {
        SignalCloser closer;
        auto window = makeFailingWindow();
        QVERIFY(window);
        connect(&closer, &SignalCloser::closeRequested, window.get(), &MainWindow::closeForSystem);
        QString caption, text;
        int leftOpen = 0;
        // The run serves the event loop while it works: the box is looked
        // for until it is there. A box the signal did not close is closed
        // after a while, so that a fault fails the test instead of hanging it.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            watch.stop();
            caption = box->windowTitle();
            text = box->text();
            QTimer::singleShot(3000, box, [&leftOpen, box] {
                ++leftOpen;
                box->button(QMessageBox::Ok)->click();
            });
            std::raise(SIGTERM);
        });
        watch.start(10);
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("startButton")),
                          Qt::LeftButton);
        QCOMPARE(caption, QString::fromUtf8(uitexts::ApplicationTitle));
        QVERIFY2(text.contains(out + QStringLiteral("/O1000.NC")), qPrintable(text));
        QCOMPARE(leftOpen, 0);
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(QFile::exists(ini));
    }

    // SIGTERM during a run that then fails: the failure goes to standard
    // error, no box holds the program open, the window closes and the
    // settings are saved.
    void signalDuringARunThatFails() {
        SignalCloser closer;
        auto window = makeFailingWindow(false);
        QVERIFY(window);
        connect(&closer, &SignalCloser::closeRequested, window.get(), &MainWindow::closeForSystem);
        QStringList console;
        window->consoleReport = [&](const QString &line) { console << line; };
        window->onLine = [&](int line) {
            // Inside the program: the run stops at its end, where its file
            // cannot be named.
            if (line == 1) {
                QDir().mkpath(out + QStringLiteral("/O1000.NC"));
                std::raise(SIGTERM); // read at the run's next pump
            }
        };
        int boxes = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                ++boxes;
                box->button(QMessageBox::Ok)->click();
            }
        });
        watch.start(500);
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("startButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(boxes, 0);
        QCOMPARE(console.size(), qsizetype(1));
        QVERIFY2(console[0].contains(out + QStringLiteral("/O1000.NC")), qPrintable(console[0]));
        QVERIFY(QFile::exists(ini));
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    CloseRequestTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CloseRequestTest.moc"
