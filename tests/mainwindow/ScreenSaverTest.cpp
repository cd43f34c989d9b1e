/*
 * Tests ScreenSaverSwitch against a dbus-daemon that the test starts for itself. initTestCase
 * launches the daemon, reads the address it prints and points the session bus of this process at
 * it; cleanupTestCase stops the daemon again. One test shows that setActive never leaves a hold
 * when no service answers. The other registers FakeScreenSaver on a second, named connection
 * served by its own thread, then counts the Inhibit and UnInhibit calls the switch makes,
 * including the release when the switch is destroyed.
 */
#include "mainwindow/ScreenSaver.h"

#include <atomic>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

using namespace segmora;

namespace {

// Stands in for the desktop's screen-saver service.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // The counters are atomic because the slots run on the service thread while the test thread
    // reads them.
    std::atomic<int> Inhibits{0};
    std::atomic<int> UnInhibits{0};
    std::atomic<quint32> Released{0};

public slots:
    // A call counts only when both the application and the reason are non-empty, so a hold asked
    // with blank arguments shows up as a missing count. The returned cookie is the value UnInhibit
    // is expected to get back.
    quint32 Inhibit(const QString &application, const QString &reason) {
        if (!application.isEmpty() && !reason.isEmpty())
            ++Inhibits;
        return 4711;
    }
    void UnInhibit(quint32 cookie) {
        // Keeps the cookie so the test can check that the switch releases the very hold it was
        // given.
        Released = cookie;
        ++UnInhibits;
    }
};

} // namespace

// The switch against a private session bus of its own.
class ScreenSaverTest : public QObject {
    Q_OBJECT

private:
    // The dbus-daemon child process, which stays running for every test of the class.
    QProcess Bus;
    QString Address;

private slots:
    void initTestCase() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        Bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1")});
        QVERIFY(Bus.waitForStarted());
        // Waits up to ten seconds for the first line of output, where --print-address=1 writes the
        // bus address.
        QTRY_VERIFY_WITH_TIMEOUT(Bus.canReadLine() || Bus.waitForReadyRead(100), 10000);
        Address = QString::fromUtf8(Bus.readLine().trimmed());
        QVERIFY(!Address.isEmpty());
        // Before the first use of the session bus in this process.
        qputenv("DBUS_SESSION_BUS_ADDRESS", Address.toUtf8());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase() {
        // The state check covers the case where initTestCase skipped or failed before a daemon
        // ran.
        if (Bus.state() == QProcess::Running) {
            Bus.terminate();
            Bus.waitForFinished(5000);
        }
    }

    void withoutServiceNothingIsHeld() {
        ScreenSaverSwitch saver;
        // As the checks below show, setActive(false) asks for a hold and setActive(true) gives it
        // up. With no service on the bus the request fails, so holding stays false either way.
        saver.setActive(false);
        QVERIFY(!saver.holding());
        saver.setActive(true);
        QVERIFY(!saver.holding());
    }

    void inhibitAndRelease() {
        // The service answers from a thread of its own: the switch's call
        // waits for the reply on this one.
        QThread serviceThread;
        serviceThread.start();
        auto *service = new FakeScreenSaver;
        service->moveToThread(&serviceThread);
        // Deletes the service object on its own thread once that thread's event loop has ended.
        connect(&serviceThread, &QThread::finished, service, &QObject::deleteLater);
        // Stops the thread on every way out of the function, including an early return from a
        // failing QVERIFY.
        const auto stop = qScopeGuard([&] {
            serviceThread.quit();
            serviceThread.wait();
        });
        QDBusConnection connection =
            QDBusConnection::connectToBus(Address, QStringLiteral("service"));
        QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), service,
                                          QDBusConnection::ExportAllSlots));
        {
            ScreenSaverSwitch saver;
            saver.setActive(false);
            QVERIFY(saver.holding());
            saver.setActive(false); // already held: no second hold
            QCOMPARE(service->Inhibits.load(), 1);
            saver.setActive(true);
            QVERIFY(!saver.holding());
            // The release is polled with QTRY_COMPARE, while the hold count is compared right
            // after setActive returns.
            QTRY_COMPARE(service->UnInhibits.load(), 1);
            QCOMPARE(service->Released.load(), quint32(4711));

            saver.setActive(false);
            QCOMPARE(service->Inhibits.load(), 2);
        } // let go when the switch goes
        // The second hold was never given up by setActive, so this release can only come from the
        // switch's destructor.
        QTRY_COMPARE(service->UnInhibits.load(), 2);

        connection.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        // Drops the named connection, and with it the service name, before the guard stops the
        // thread.
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    }
};

QTEST_GUILESS_MAIN(ScreenSaverTest)
#include "ScreenSaverTest.moc"
