// The desktop launcher, the help links and the About box.
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "engine/Text.h"
#include "shell/AboutBox.h"
#include "shell/DesktopLauncher.h"
#include "shell/HelpLinks.h"
#include "shell/ShellTexts.h"
#include "ui/Prompt.h"

using namespace segmora;

namespace {

// Creates the parent folders first, so callers can name any depth under the temporary home. A
// failed open is reported with the path and returns from this helper only; the calling test goes
// on running but is already marked failed.
void WriteFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// A file that cannot be opened reads as the marker "<missing>" rather than as empty bytes, so a
// comparison with expected content fails visibly and says why.
QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The launcher's file name is the shell's launcher name plus ".desktop". The tests use it both for
// the expected path and for the expected desktop listing.
QString LauncherFileName() {
    return QString::fromUtf8(shelltexts::LauncherName) + QLatin1String(".desktop");
}

} // namespace

// Qt Test runs each private slot as a test, calling init before and cleanup after every one. Each
// slot named with a _data suffix feeds rows to the slot of the same name without the suffix.
class ShellTest : public QObject {
    Q_OBJECT

    // A home folder of its own for every test; HOME and XDG_CONFIG_HOME point
    // into it and are put back afterwards.
    std::unique_ptr<QTemporaryDir> Home;
    // qgetenv gives a null array for an unset variable. cleanup relies on that null to tell
    // "unset" from "set but empty" when it puts XDG_CONFIG_HOME back.
    QByteArray SavedHome, SavedConfigHome;
    QString SavedCurrent;

    // Writes only a "#!/bin/sh" line and sets no permission bits. It returns the absolute path
    // under the temporary home, so tests can pass it straight to the code under test.
    QString MakeExecutable(const QString &relative) {
        const QString path = Home->path() + QLatin1Char('/') + relative;
        WriteFile(path, "#!/bin/sh\n");
        return path;
    }

private slots:
    // XDG_CONFIG_HOME is unset so that, unless a test sets it, the user-dirs file is looked for in
    // .config under the temporary home.
    void init() {
        SavedHome = qgetenv("HOME");
        SavedConfigHome = qgetenv("XDG_CONFIG_HOME");
        SavedCurrent = QDir::currentPath();
        // QTemporaryDir removes its folder and everything in it when destroyed. Home.reset in
        // cleanup therefore clears whatever the test wrote.
        Home = std::make_unique<QTemporaryDir>();
        QVERIFY(Home->isValid());
        qputenv("HOME", QFile::encodeName(Home->path()));
        qunsetenv("XDG_CONFIG_HOME");
    }
    // The current folder is restored before Home is reset because some tests move into the
    // temporary home, which the reset then deletes.
    void cleanup() {
        QDir::setCurrent(SavedCurrent);
        qputenv("HOME", SavedHome);
        if (SavedConfigHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", SavedConfigHome);
        // Drops any URL opener a test installed. Those lambdas capture the test's locals by
        // reference, and those locals are gone once the test returns.
        setUrlOpener({});
        Home.reset();
    }

    // The desktop folder as `xdg-user-dir DESKTOP` finds it. Where the shell
    // tool and the reader agree (every valid form), the tool itself is asked
    // too.
    void desktopFolder_data() {
        // When true, the test points XDG_CONFIG_HOME at a folder of its own and plants a decoy
        // file in the default place.
        QTest::addColumn<bool>("customConfigHome");
        QTest::addColumn<QByteArray>("userDirs"); // empty: no file
        QTest::addColumn<QString>("expected");    // "~" stands for the home folder
        QTest::addColumn<bool>("toolAgrees");

        // Without a user-dirs file the expected fallback is Desktop under the home folder.
        QTest::newRow("no file") << false << QByteArray() << "~/Desktop" << true;
        QTest::newRow("home form")
            << false << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n") << "~/Schreibtisch"
            << true;
        QTest::newRow("in XDG_CONFIG_HOME")
            << true << QByteArray("XDG_DESKTOP_DIR=\"$HOME/elsewhere\"\n") << "~/elsewhere" << true;
        QTest::newRow("absolute") << false << QByteArray("XDG_DESKTOP_DIR=\"/srv/desk\"\n")
                                  << "/srv/desk" << true;
        QTest::newRow("Japanese name")
            << false << QString::fromUtf8("XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n").toUtf8()
            << QString::fromUtf8("~/デスクトップ") << true;
        QTest::newRow("other keys and comments")
            << false
            << QByteArray("# XDG_DESKTOP_DIR=\"$HOME/commented\"\n"
                          "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n")
            << "~/Desktop" << true;
        // Two lines set the key; the expected value comes from the second, so a reader must keep
        // scanning after its first match.
        QTest::newRow("last line wins") << false
                                        << QByteArray("XDG_DESKTOP_DIR=\"$HOME/first\"\n"
                                                      "XDG_DESKTOP_DIR=\"$HOME/second\"\n")
                                        << "~/second" << true;
        // Inside the quotes, \" and \$ stand for a plain quote and a plain dollar, so the file
        // line yields the folder named a "b" $c under home.
        QTest::newRow("escaped characters")
            << false << QByteArray("XDG_DESKTOP_DIR=\"$HOME/a \\\"b\\\" \\$c\"\n") << "~/a \"b\" $c"
            << true;
        // "$HOME/" alone must give the home folder itself, with no trailing slash; "~" expands to
        // exactly the home path.
        QTest::newRow("home itself")
            << false << QByteArray("XDG_DESKTOP_DIR=\"$HOME/\"\n") << "~" << true;
        // Forms the file may not hold: passed over, as the desktop libraries do.
        QTest::newRow("relative path")
            << false << QByteArray("XDG_DESKTOP_DIR=\"desk\"\n") << "~/Desktop" << false;
        // The prefix must be exactly $HOME followed by a slash. $HOMEX is a different variable, so
        // the line is ignored and the fallback wins.
        QTest::newRow("longer variable name")
            << false << QByteArray("XDG_DESKTOP_DIR=\"$HOMEX/desk\"\n") << "~/Desktop" << false;
        // Values without the surrounding double quotes are rejected like relative paths, so the
        // default Desktop folder is expected.
        QTest::newRow("unquoted") << false << QByteArray("XDG_DESKTOP_DIR=$HOME/desk\n")
                                  << "~/Desktop" << false;
    }
    // Writes the row's file where the reader should look and expands "~" in the expected value. It
    // then compares with desktopFolder and, when the tool is installed and the row is valid, with
    // xdg-user-dir as well.
    void desktopFolder() {
        QFETCH(bool, customConfigHome);
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, expected);
        QFETCH(bool, toolAgrees);

        const QString home = Home->path();
        QString configHome = home + QLatin1String("/.config");
        if (customConfigHome) {
            configHome = home + QLatin1String("/xdg-config");
            // The decoy names a "wrong" folder; if the reader ignored XDG_CONFIG_HOME it would
            // return that folder and the comparison would fail.
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
            // A file in the default place must then be left alone.
            WriteFile(home + QLatin1String("/.config/user-dirs.dirs"),
                      "XDG_DESKTOP_DIR=\"$HOME/wrong\"\n");
        }
        // An empty column means no file at all, which is distinct from an empty file.
        if (!userDirs.isEmpty())
            WriteFile(configHome + QLatin1String("/user-dirs.dirs"), userDirs);
        // Replaces the first character with the home path only when it is "~"; otherwise it is
        // replaced by itself. Example: home /tmp/h turns "~/second" into "/tmp/h/second", while
        // "/srv/desk" stays unchanged.
        expected.replace(0, 1, expected.startsWith(QLatin1Char('~')) ? home : expected.left(1));

        QCOMPARE(segmora::desktopFolder(), expected);

        // The cross-check is optional: if xdg-user-dir is not on PATH, only segmora's own reader
        // is tested.
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-user-dir"));
        if (toolAgrees && !tool.isEmpty()) {
            QProcess process;
            process.start(tool, {QStringLiteral("DESKTOP")});
            // Waits at most ten seconds. The call is false on timeout or if the process never
            // started, which fails the test instead of hanging it.
            QVERIFY(process.waitForFinished(10000));
            const QString said = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
            // cleanPath normalises the tool's output, so a trailing slash or doubled separator
            // alone cannot fail the comparison.
            QCOMPARE(QDir::cleanPath(said), expected);
        }
    }

    void executableFolder_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("folder");
        // The folder is the executable's path without its last component.
        QTest::newRow("usual") << "/usr/local/bin/segmora"
                               << "/usr/local/bin";
        // An executable at the root must give "/" rather than an empty string.
        QTest::newRow("root") << "/segmora"
                              << "/";
        // Blanks and dots in folder names are kept literally, with no quoting or splitting at the
        // dot.
        QTest::newRow("blank and dot in folder") << "/opt/My Tools.1/segmora"
                                                 << "/opt/My Tools.1";
    }
    void executableFolder() {
        QFETCH(QString, executable);
        QFETCH(QString, folder);
        QCOMPARE(segmora::executableFolder(executable), folder);
    }

    // Exec must name exactly the file: quoted, with the characters the
    // launcher's quoting and string rules give a meaning escaped.
    void execValue_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("exec");
        // Even a path with nothing special is wrapped in double quotes.
        QTest::newRow("plain") << "/usr/bin/segmora"
                               << "\"/usr/bin/segmora\"";
        QTest::newRow("blank") << "/opt/a b/segmora"
                               << "\"/opt/a b/segmora\"";
        // Two escaping layers apply in turn. The quote first gets a backslash for Exec quoting,
        // then that backslash is doubled for the file's string rules: a"b becomes a\\"b in the
        // file.
        QTest::newRow("double quote") << "/opt/a\"b/segmora"
                                      << "\"/opt/a\\\\\"b/segmora\"";
        // $ and ` take the same two layers as a quote: each becomes \\$ or \\` in the written
        // value.
        QTest::newRow("dollar and backtick") << "/opt/$x`y`/segmora"
                                             << "\"/opt/\\\\$x\\\\`y\\\\`/segmora\"";
        // One backslash becomes two for Exec quoting, and each of those becomes two for the string
        // rules, giving four.
        QTest::newRow("backslash") << "/opt/a\\b/segmora"
                                   << "\"/opt/a\\\\\\\\b/segmora\"";
        // % starts a field code in Exec, so a literal percent is written doubled.
        QTest::newRow("percent") << "/opt/100%/segmora"
                                 << "\"/opt/100%%/segmora\"";
        // A real newline cannot stand in a one-line key, so it becomes the two characters
        // backslash and n.
        QTest::newRow("newline") << "/opt/a\nb/segmora"
                                 << "\"/opt/a\\nb/segmora\"";
        // Non-ASCII characters pass through unescaped.
        QTest::newRow("Japanese") << QString::fromUtf8("/opt/ツール/segmora")
                                  << QString::fromUtf8("\"/opt/ツール/segmora\"");
    }
    void execValue() {
        QFETCH(QString, executable);
        QFETCH(QString, exec);
        QCOMPARE(segmora::execValue(executable), exec);
    }

    // The launcher byte for byte; made twice there is one launcher, the
    // second; the current folder plays no part.
    void launcherMadeTwiceFromAnotherFolder() {
        // With no user-dirs file, the desktop folder is Desktop under the temporary home, as
        // desktopFolder's "no file" row expects.
        const QString desktop = Home->path() + QLatin1String("/Desktop");
        QVERIFY(QDir().mkpath(desktop));
        // This executable has a blank in its folder and no icon installed beside it; the expected
        // Icon is then the bare name segmora.
        const QString first = MakeExecutable(QStringLiteral("opt/My Tools/segmora"));
        // The second executable's prefix is the home itself (moved/..), so the icon written under
        // home/share/icons counts as installed beside it.
        const QString second = MakeExecutable(QStringLiteral("moved/segmora"));
        // The icon installed beside the second one (prefix/share/icons/...).
        WriteFile(Home->path() + QLatin1String("/share/icons/hicolor/256x256/apps/segmora.png"),
                  "png");
        const QString elsewhere = Home->path() + QLatin1String("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        // The current folder moves to an empty one, so a file written relative to it would show up
        // in the emptiness check below.
        QVERIFY(QDir::setCurrent(elsewhere));

        QVERIFY(makeDesktopLauncher(first));
        const QString launcher = desktop + QLatin1Char('/') + LauncherFileName();
        QCOMPARE(launcherPath(), launcher);
        const QByteArray name = QByteArray(shelltexts::LauncherName);
        // Expected bytes, in order: the header, type and name, then Exec quoted as execValue gives
        // it. Path follows as the executable's folder with its blank left bare, then the icon
        // name.
        QCOMPARE(ReadFile(launcher), QByteArray("[Desktop Entry]\n"
                                                "Type=Application\n"
                                                "Name=") +
                                         name + "\nExec=\"" + QFile::encodeName(first) +
                                         "\"\nPath=" + QFile::encodeName(Home->path()) +
                                         "/opt/My Tools\nIcon=segmora\n");
        // The launcher must end up readable and executable by its owner.
        const QFile::Permissions permissions = QFileInfo(launcher).permissions();
        QVERIFY(permissions & QFile::ExeOwner);
        QVERIFY(permissions & QFile::ReadOwner);

        // A second call must replace the launcher in place, now with the installed icon's absolute
        // path as Icon.
        QVERIFY(makeDesktopLauncher(second));
        QCOMPARE(ReadFile(launcher), QByteArray("[Desktop Entry]\n"
                                                "Type=Application\n"
                                                "Name=") +
                                         name + "\nExec=\"" + QFile::encodeName(second) +
                                         "\"\nPath=" + QFile::encodeName(Home->path()) +
                                         "/moved\nIcon=" + QFile::encodeName(Home->path()) +
                                         "/share/icons/hicolor/256x256/apps/segmora.png\n");
        QVERIFY(QFileInfo(launcher).permissions() & QFile::ExeOwner);
        // Nothing else was left on the desktop or in the current folder.
        QCOMPARE(QDir(desktop).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{LauncherFileName()});
        // The current folder stays empty, so nothing was written relative to it.
        QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

        // The external validator is optional. Skipping here marks the test skipped only after
        // every check above has already passed.
        const QString validate =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validate.isEmpty())
            QSKIP("desktop-file-validate is not installed (desktop-file-utils)");
        QProcess process;
        process.start(validate, {launcher});
        QVERIFY(process.waitForFinished(10000));
        // A non-zero exit means the validator found errors; its output is shown as the failure
        // message.
        QVERIFY2(process.exitCode() == 0, process.readAllStandardOutput().constData());
    }

    // Cases where no launcher can be made: nothing is created, also not the
    // desktop folder.
    void launcherNotMade_data() {
        // A value starting with "~" is expanded, one with a slash is joined to the home, and a
        // bare name is passed unchanged as a relative path.
        QTest::addColumn<QString>("executable"); // relative to the home folder, or as is
        QTest::addColumn<bool>("desktopExists");
        // Without a desktop folder the call must fail and must not create that folder itself.
        QTest::newRow("desktop folder missing") << "bin/segmora" << false;
        // A file named segmora exists in the current folder, so this row fails only because the
        // path is relative, not because nothing is there.
        QTest::newRow("relative executable path") << "segmora" << true;
        QTest::newRow("executable missing") << "~/bin/none" << true;
    }
    void launcherNotMade() {
        QFETCH(QString, executable);
        QFETCH(bool, desktopExists);
        // Both executables exist, so each row fails for its named reason alone.
        MakeExecutable(QStringLiteral("bin/segmora"));
        MakeExecutable(QStringLiteral("segmora"));
        QVERIFY(QDir::setCurrent(Home->path())); // where a relative path would resolve
        const QString desktop = Home->path() + QLatin1String("/Desktop");
        if (desktopExists)
            QVERIFY(QDir().mkpath(desktop));
        // Traced: "bin/segmora" becomes home/bin/segmora, "~/bin/none" becomes home/bin/none, and
        // "segmora" stays relative.
        if (executable.startsWith(QLatin1Char('~')))
            executable.replace(0, 1, Home->path());
        else if (executable.contains(QLatin1Char('/')))
            executable = Home->path() + QLatin1Char('/') + executable;

        QVERIFY(!makeDesktopLauncher(executable));
        // The desktop folder exists afterwards exactly when the row created it.
        QCOMPARE(QFileInfo::exists(desktop), desktopExists);
        if (desktopExists)
            QVERIFY(QDir(desktop).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    // A launcher that cannot be written (here a folder holds its name): no
    // launcher, the folder untouched, no temporary file left behind.
    void launcherNotWritable() {
        // mkpath of the blocker also creates the Desktop folder above it.
        const QString desktop = Home->path() + QLatin1String("/Desktop");
        const QString blocker = desktop + QLatin1Char('/') + LauncherFileName();
        QVERIFY(QDir().mkpath(blocker));
        // A file inside makes the blocking folder non-empty, so a removal or replacement of it
        // would show in the checks below.
        WriteFile(blocker + QLatin1String("/keep"), "keep");
        QVERIFY(!makeDesktopLauncher(MakeExecutable(QStringLiteral("bin/segmora"))));
        QVERIFY(QFileInfo(blocker).isDir());
        QCOMPARE(ReadFile(blocker + QLatin1String("/keep")), QByteArray("keep"));
        // The listing includes hidden entries, so a leftover temporary file would also break the
        // comparison.
        QCOMPARE(QDir(desktop).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{LauncherFileName()});
    }

    // The home page (the user's guide unless the build names one) and the
    // mail address reach the URL opener; without an address the mail
    // command says so instead.
    void helpLinksReachTheOpener() {
        // URLs are recorded in call order. The stub reports success and ignores the later-failure
        // callback.
        std::vector<QUrl> opened;
        setUrlOpener([&](const QUrl &url, const std::function<void()> &) {
            opened.push_back(url);
            return true;
        });
        std::vector<PromptRequest> boxes;
        // Dialog requests are recorded instead of shown, and each is answered with Ok.
        Prompt::setHandler([&](const PromptRequest &request) {
            boxes.push_back(request);
            return QMessageBox::Ok;
        });
        QWidget owner;
        // Mail comes first and the home page second, so a mail URL, when one exists, is the first
        // entry and the home page the last.
        openMailAddress(&owner);
        openHomePage(&owner, QCoreApplication::applicationFilePath());
        // The handler is cleared before any comparison, because a failing comparison returns at
        // once and would leave a handler that refers to the local vector.
        Prompt::setHandler({});
        const QString mail = QString::fromUtf8(SEGMORA_SUPPORT_MAIL_VALUE);
        // With a configured address two URLs arrive; with none only the home page does, and the
        // mail command shows one box instead.
        QCOMPARE(opened.size(), size_t(mail.isEmpty() ? 1 : 2));
        if (mail.isEmpty()) {
            QCOMPARE(boxes.size(), size_t(1));
            QCOMPARE(boxes[0].text, QString::fromUtf8(Text(TextId::NoMailAddress)));
            QCOMPARE(boxes[0].parent, &owner);
        } else {
            QVERIFY(boxes.empty());
            QCOMPARE(opened.front(), QUrl(QLatin1String("mailto:") + mail));
        }
        const QString configured = QString::fromUtf8(SEGMORA_HOME_PAGE_VALUE);
        if (configured.isEmpty()) {
            // This program runs from bin/ with a guide at ../share/segmora.
            const QString guide = QFileInfo(QCoreApplication::applicationDirPath() +
                                            QLatin1String("/../share/segmora/guide/index.html"))
                                      .canonicalFilePath();
            QVERIFY(!guide.isEmpty());
            QCOMPARE(opened.back(), QUrl::fromLocalFile(guide));
        } else {
            QCOMPARE(opened.back(), QUrl(configured));
        }
    }

    // With nothing configured and no guide beside the program, the home
    // page command opens nothing rather than a dead address.
    void homePageWithoutGuide() {
        // A build-wide home page replaces the guide lookup, so this test only makes sense without
        // one.
        if (!QString::fromUtf8(SEGMORA_HOME_PAGE_VALUE).isEmpty())
            QSKIP("this build sets its own home page");
        const QString executable = MakeExecutable(QStringLiteral("prefix/bin/segmora"));
        // Without the guide under prefix/share/segmora, the URL is empty; once the file is
        // written, the same call gives its local file URL.
        QVERIFY(homePageUrl(executable).isEmpty());
        const QString guide =
            Home->path() + QLatin1String("/prefix/share/segmora/guide/index.html");
        WriteFile(guide, "x");
        QCOMPARE(homePageUrl(executable), QUrl::fromLocalFile(guide));
    }

    // The guide of the interface language: the Japanese one in guide/, the
    // English one in guide/en/, and the Japanese one for English when the
    // English one is not installed. The language follows SetLanguage unless
    // one is given.
    void guideOfTheLanguage_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<bool>("englishInstalled");
        QTest::addColumn<QString>("expected"); // under prefix/share/segmora/guide
        QTest::newRow("Japanese") << Language::Japanese << true << QStringLiteral("index.html");
        QTest::newRow("English") << Language::English << true << QStringLiteral("en/index.html");
        QTest::newRow("English, not installed: the Japanese guide")
            << Language::English << false << QStringLiteral("index.html");
    }
    void guideOfTheLanguage() {
        QFETCH(Language, language);
        QFETCH(bool, englishInstalled);
        QFETCH(QString, expected);
        const QString executable = MakeExecutable(QStringLiteral("prefix/bin/segmora"));
        // The guide folder sits under prefix/share/segmora for an executable in prefix/bin.
        const QString folder = Home->path() + QLatin1String("/prefix/share/segmora/guide/");
        WriteFile(folder + QLatin1String("index.html"), "ja");
        if (englishInstalled)
            WriteFile(folder + QLatin1String("en/index.html"), "en");
        // The overload with an explicit language is checked first; the one without a language must
        // follow the interface language.
        QCOMPARE(guidePath(executable, language), folder + expected);
        // The language is global, so it is set for the two calls and restored before any
        // comparison can return early.
        const Language saved = CurrentLanguage();
        SetLanguage(language);
        const QString chosen = guidePath(executable);
        const QUrl home = homePageUrl(executable);
        SetLanguage(saved);
        QCOMPARE(chosen, folder + expected);
        // homePageUrl equals the chosen guide only when the build names no home page of its own.
        if (QString::fromUtf8(SEGMORA_HOME_PAGE_VALUE).isEmpty())
            QCOMPARE(home, QUrl::fromLocalFile(folder + expected));
    }

    // When the guide is missing, or nothing opens it (at once, or as the
    // desktop's opener reports afterwards), a box says what is missing and
    // where the guide is; the real opener is xdg-open, here one that finds
    // no browser.
    void homePageFailuresSaySo_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no guide") << QStringLiteral("guide");
        QTest::newRow("opener refuses") << QStringLiteral("refused");
        QTest::newRow("opener fails later") << QStringLiteral("later");
        QTest::newRow("xdg-open finds no browser") << QStringLiteral("xdg-open");
    }
    void homePageFailuresSaySo() {
        QFETCH(QString, failure);
        if (!QString::fromUtf8(SEGMORA_HOME_PAGE_VALUE).isEmpty())
            QSKIP("this build sets its own home page");
        const QString executable = MakeExecutable(QStringLiteral("prefix/bin/segmora"));
        const QString guide =
            Home->path() + QLatin1String("/prefix/share/segmora/guide/index.html");
        // The guide exists in every row but "guide", so the other rows fail only in the opening
        // step.
        if (failure != QLatin1String("guide"))
            WriteFile(guide, "x");
        // PATH is replaced only in the xdg-open row and put back once the box has arrived.
        const QByteArray savedPath = qgetenv("PATH");
        // No test opener is set in this row, so the default opener runs and finds only the fake
        // xdg-open on the narrowed PATH.
        if (failure == QLatin1String("xdg-open")) {
            // xdg-open's status when it finds no program for the address.
            WriteFile(Home->path() + QLatin1String("/fakebin/xdg-open"), "#!/bin/sh\nexit 3\n");
            // WriteFile sets no execute bit, so the script is made runnable here.
            QFile::setPermissions(Home->path() + QLatin1String("/fakebin/xdg-open"),
                                  QFile::ReadOwner | QFile::ExeOwner);
            qputenv("PATH", QFile::encodeName(Home->path() + QLatin1String("/fakebin")));
        } else {
            // "refused" returns false at once. "later" returns true, then reports failure on the
            // next event-loop turn through the callback, so the box must come from that callback.
            setUrlOpener([&](const QUrl &, const std::function<void()> &failedLater) {
                if (failure == QLatin1String("later"))
                    QTimer::singleShot(0, failedLater);
                return failure != QLatin1String("refused");
            });
        }
        std::vector<PromptRequest> boxes;
        Prompt::setHandler([&](const PromptRequest &request) {
            boxes.push_back(request);
            return QMessageBox::Ok;
        });
        QWidget owner;
        openHomePage(&owner, executable);
        // Spins the event loop for up to five seconds until one box is recorded. The "later" and
        // xdg-open failures only arrive asynchronously.
        QTRY_COMPARE(boxes.size(), size_t(1));
        Prompt::setHandler({});
        qputenv("PATH", savedPath);
        QCOMPARE(boxes[0].parent, &owner);
        QCOMPARE(boxes[0].icon, QMessageBox::Warning);
        QVERIFY2(boxes[0].text.contains(QDir::cleanPath(guide)), qPrintable(boxes[0].text));
        const bool noGuide = failure == QLatin1String("guide");
        // The Japanese "guide not found" text must appear only for the missing guide, and the
        // web-browser text only for the three opening failures.
        QCOMPARE(boxes[0].text.contains(QString::fromUtf8("ユーザーガイドが見つかりません")),
                 noGuide);
        QCOMPARE(boxes[0].text.contains(QString::fromUtf8("Webブラウザー")), !noGuide);
    }

    // The version follows "Ver" directly, with no blank between.
    void aboutApplicationText() {
        QCOMPARE(segmora::aboutApplicationText(),
                 QStringLiteral("Segmora Ver") + QStringLiteral(SEGMORA_VERSION_VALUE));
    }

    // The notice in the interface's language: the build's Japanese one, or
    // its English one.
    void aboutNoticeOfTheLanguage() {
        // Both notices are read with the global language switched, and the language is restored
        // before comparing so a failure cannot leak it.
        const Language saved = CurrentLanguage();
        SetLanguage(Language::English);
        const QString english = aboutNotice();
        SetLanguage(Language::Japanese);
        const QString japanese = aboutNotice();
        SetLanguage(saved);
        QCOMPARE(english, QString::fromUtf8(SEGMORA_ABOUT_NOTICE_EN_VALUE));
        QCOMPARE(japanese, QString::fromUtf8(SEGMORA_ABOUT_NOTICE_VALUE));
    }

    void programIconHasEverySize() {
        const QIcon icon = programIcon();
        // QIcon::pixmap may return a smaller image than asked for, so comparing sizes proves each
        // of these sizes is really available.
        for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
            const QPixmap pixmap = icon.pixmap(size, size);
            QVERIFY2(!pixmap.isNull(), qPrintable(QString::number(size)));
            QCOMPARE(pixmap.size(), QSize(size, size));
        }
    }

    // The real box, shown modally over its owner and closed with OK.
    void aboutBox() {
        // The owner is shown and exposed first, so the box has a real window to be modal over.
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QString title, text, informative;
        QWidget *parent = nullptr;
        bool hasIcon = false, clicked = false;
        int labelWidth = 0, noticeWidth = -1; // the notice's label and its one line
        // The timer is queued before showAbout, which is expected to run a modal loop; the
        // zero-delay callback fires inside it while the box is active.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // With no modal box, nothing is clicked, and the check after showAbout fails on
            // clicked.
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            informative = box->informativeText();
            parent = box->parentWidget();
            hasIcon = !box->iconPixmap().isNull();
            if (auto *label =
                    box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
                labelWidth = label->contentsRect().width();
                // The width of the whole Japanese notice on one line in the label's own font.
                noticeWidth = QFontMetrics(label->font())
                                  .horizontalAdvance(QString::fromUtf8(SEGMORA_ABOUT_NOTICE_VALUE));
            }
            if (QAbstractButton *ok = box->button(QMessageBox::Ok)) {
                // Clicking Ok closes the box and ends the modal loop, so showAbout can return.
                ok->click();
                clicked = true;
            }
        });
        showAbout(&owner);
        QVERIFY(clicked);
        const QString applicationText =
            QStringLiteral("Segmora Ver") + QStringLiteral(SEGMORA_VERSION_VALUE);
        QCOMPARE(title, applicationText);
        QCOMPARE(text, applicationText);
        // The notice must come first in the informative text, ended by a newline.
        QVERIFY2(informative.startsWith(QString::fromUtf8(SEGMORA_ABOUT_NOTICE_VALUE) +
                                        QLatin1Char('\n')),
                 qPrintable(informative));
        QVERIFY2(
            informative.contains(QStringLiteral("Copyright (C) 2026 The Segmora developers\n")),
            qPrintable(informative));
        // Each license fragment is checked separately, and the failure message names the missing
        // one.
        for (const char *part : {"GNU GPL", "バージョン 3 またはそれ以降", "無保証"})
            QVERIFY2(informative.contains(QString::fromUtf8(part)), part);
        // The notice is not wrapped (a Japanese line would break inside a word).
        QVERIFY2(labelWidth >= noticeWidth,
                 qPrintable(QStringLiteral("%1 < %2").arg(labelWidth).arg(noticeWidth)));
        // The box's parent must be the widget passed to showAbout.
        QCOMPARE(parent, &owner);
        QVERIFY(hasIcon);
        // findChildren searches the owner's whole subtree, so any message box still alive under it
        // would be found.
        QVERIFY(owner.findChildren<QMessageBox *>().isEmpty()); // freed when closed
    }
};

// Creates the application object and runs every private slot in order. The moc include is needed
// because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
