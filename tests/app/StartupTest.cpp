// Start-up: an error escaping an event handler ends in the standard error
// box, and the real program started as a process keeps to one instance per
// executable name and saves its settings when it is signalled.
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "app/Application.h"
#include "app/InstanceChannel.h"
#include "app/SingleInstance.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"
#include "ui/UiTexts.h"

using namespace segmora;

namespace {

QString U(const char *utf8) {
    return QString::fromUtf8(utf8);
}

void WriteFileBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Whether the process has a handler for SIGTERM in place (its SigCgt mask).
bool CatchesSigterm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// Answers every box through the prompt seam and keeps what each said.
class PromptRecorder {
public:
    PromptRecorder() {
        Prompt::setHandler([this](const PromptRequest &request) {
            Requests.push_back(request);
            return QMessageBox::Ok;
        });
    }
    ~PromptRecorder() { Prompt::setHandler({}); }
    std::vector<PromptRequest> Requests;
};

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> Temp;

private slots:
    void init() { Temp = std::make_unique<QTemporaryDir>(); }

    void errorEscapingAHandler_data() {
        QTest::addColumn<bool>("standardError");
        QTest::addColumn<QString>("text");
        QTest::newRow("error with a message") << true << QStringLiteral("broken.");
        // Not an error of the library's kind: the box has no text at all.
        QTest::newRow("anything else") << false << QString();
    }

    void errorEscapingAHandler() {
        QFETCH(bool, standardError);
        PromptRecorder prompts;
        struct Thrower : QObject {
            bool Standard = true;
            bool event(QEvent *) override {
                if (Standard)
                    throw std::runtime_error("broken");
                throw 42;
            }
        } thrower;
        thrower.Standard = standardError;
        QEvent event(QEvent::User);
        QCOMPARE(QApplication::sendEvent(&thrower, &event), false);
        QCOMPARE(prompts.Requests.size(), size_t(1));
        QTEST(prompts.Requests[0].text, "text");
        QCOMPARE(prompts.Requests[0].caption, U(uitexts::ApplicationTitle));
        QCOMPARE(prompts.Requests[0].icon, QMessageBox::Critical);
    }

    // The real program, run from a copy under its own name, with its own
    // runtime folder for the lock and the settings file beside the copy.
    void singleInstanceAndSignals() {
        const QString runtime = Temp->filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        const QString name = QStringLiteral("segmora-test-%1").arg(getpid());
        const QString copy = Temp->filePath(name);
        const QString other = Temp->filePath(name + QStringLiteral("-b"));
        QVERIFY(QFile::copy(QStringLiteral(SEGMORA_EXECUTABLE), copy));
        QVERIFY(QFile::copy(QStringLiteral(SEGMORA_EXECUTABLE), other));
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        const auto restore = qScopeGuard([&] {
            if (savedRuntime.isEmpty())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", savedRuntime);
        });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        const auto start = [&](QProcess &process, const QString &program) {
            process.setProcessEnvironment(environment);
            process.setProgram(program);
            process.start();
            QVERIFY(process.waitForStarted());
        };
        const auto locked = [&](const QString &exe) {
            const std::string path = SingleInstance::lockPath(toNative(QFileInfo(exe).fileName()));
            const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0)
                return false;
            const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
            close(fd);
            return held;
        };
        QVERIFY(SingleInstance::lockPath(toNative(name)).rfind(toNative(runtime), 0) == 0);

        QProcess first, second, third, handing;
        start(first, copy);
        QTRY_VERIFY_WITH_TIMEOUT(locked(copy), 10000);
        const std::string socket = SingleInstance::socketPath(toNative(name));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QString::fromStdString(socket)), 10000);
        start(second, copy);
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // Garbage on the channel is ignored: a message without the marker, a
        // relative path, a NUL byte.
        for (const QByteArray &garbage :
             {QByteArray("hello"), QByteArray("segmora-open 1\nrelative/JOB.NC"),
              QByteArray("segmora-open 1\n/a\0b", 17)}) {
            const int raw = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
            QCOMPARE(::connect(raw, reinterpret_cast<const sockaddr *>(&address), sizeof address),
                     0);
            QCOMPARE(::write(raw, garbage.constData(), size_t(garbage.size())),
                     ssize_t(garbage.size()));
            ::close(raw);
        }
        // A second start with a file (relative to where it starts) hands it
        // to the first, which takes it into its input field: the folder it
        // came from is what the first saves as the last input folder.
        const QString jobFolder = Temp->filePath(QStringLiteral("jobs"));
        QDir().mkpath(jobFolder);
        WriteFileBytes(jobFolder + QStringLiteral("/JOB.NC"), "O1\r\n");
        handing.setWorkingDirectory(Temp->path());
        handing.setArguments({QStringLiteral("jobs/JOB.NC")});
        start(handing, copy);
        QVERIFY(handing.waitForFinished(10000));
        QCOMPARE(handing.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // Another file name starts normally, with its own settings file.
        start(third, other);
        QTRY_VERIFY_WITH_TIMEOUT(locked(other), 10000);
        for (QProcess *process : {&first, &third}) {
            // Signalled once it catches SIGTERM (before that the default
            // action would end it without a save).
            QTRY_VERIFY_WITH_TIMEOUT(CatchesSigterm(process->processId()), 10000);
            kill(pid_t(process->processId()), SIGTERM);
            QVERIFY(process->waitForFinished(10000));
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        }
        for (const QString &exe : {copy, other}) {
            const QString ini = exe + QStringLiteral(".INI");
            QVERIFY2(QFileInfo(ini).isFile(), qPrintable(ini));
            QVERIFY(ReadFile(ini).contains("OP4=0"));
        }
        QVERIFY2(ReadFile(copy + QStringLiteral(".INI")).contains("DirPath=" + jobFolder.toUtf8()),
                 ReadFile(copy + QStringLiteral(".INI")).constData());
        // With nobody listening, a second start with a file says so and fails.
        QVERIFY(!InstanceChannel::send(socket, "/x/JOB.NC"));
        QVERIFY(!locked(copy));
    }
};

int main(int argc, char **argv) {
    segmora::Application app(argc, argv);
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StartupTest.moc"
