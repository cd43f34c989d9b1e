/*
 * Writes a desktop-entry launcher for the running executable into the user's desktop folder.
 * desktopFolder reads the XDG user-dirs file, launcherPath adds the launcher's name, and
 * launcherText assembles the entry from execValue, the escaped executable folder and launcherIcon.
 * makeDesktopLauncher checks the executable and the folder, writes through a QSaveFile, adds
 * execute bits and commits. Nothing is cached: every call reads the user-dirs file and the file
 * system again.
 */
#include "shell/DesktopLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include "engine/FolderPath.h"
#include "shell/ShellTexts.h"
#include "ui/DisplayText.h"

namespace segmora {

namespace {

// The value of one XDG_DESKTOP_DIR line: the text inside its double quotes,
// with the shell's backslash escapes undone; empty when it is not quoted.
QString quotedValue(const QString &text) {
    // A value without a leading quote is treated as naming no folder.
    if (!text.startsWith(QLatin1Char('"')))
        return {};
    QString value;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            return value;
        // A backslash takes the next character as it is: "$HOME/My\"Desk" gives $HOME/My"Desk. A
        // backslash that is the last character is kept itself.
        if (c == QLatin1Char('\\') && i + 1 < text.size())
            value += text.at(++i);
        else
            value += c;
    }
    return {}; // no closing quote
}

// Escapes a desktop entry string value (backslash, control characters, a
// leading blank).
QString escapeString(const QString &value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

} // namespace

QString desktopFolder() {
    const QString home = QDir::homePath();
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME counts as unset, so ~/.config is used.
    if (!QDir::isAbsolutePath(configHome))
        configHome = home + QLatin1String("/.config");

    QString folder;
    QFile dirs(configHome + QLatin1String("/user-dirs.dirs"));
    if (dirs.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList lines = QString::fromUtf8(dirs.readAll()).split(QLatin1Char('\n'));
        // Every matching line is looked at and a valid one replaces folder, so the last valid line
        // wins and invalid ones leave an earlier result.
        for (const QString &raw : lines) {
            const QString line = raw.trimmed();
            static const QString key = QStringLiteral("XDG_DESKTOP_DIR=");
            if (!line.startsWith(key))
                continue;
            const QString value = quotedValue(line.mid(key.size()));
            static const QString homeVariable = QStringLiteral("$HOME");
            // "$HOME" is expanded only when it ends the value or a "/" follows: with home /home/u,
            // "$HOME/Bureau" gives /home/u/Bureau, while "$HOMEX" is passed over.
            if (value.startsWith(homeVariable) &&
                (value.size() == homeVariable.size() || value.at(homeVariable.size()) == u'/'))
                folder = home + value.mid(homeVariable.size());
            else if (value.startsWith(QLatin1Char('/')))
                folder = value;
            // Anything else is not a form the file may hold; the line is passed over.
        }
    }
    if (folder.isEmpty())
        folder = home + QLatin1String("/Desktop");
    // cleanPath drops a trailing "/" and doubled slashes: "$HOME/" with home /home/u becomes
    // /home/u.
    return QDir::cleanPath(folder);
}

QString executableFolder(const QString &executablePath) {
    // The path goes to native bytes for FolderPart and back, so the folder is cut by the engine's
    // own rule.
    return fromNative(FolderPart(toNative(executablePath)));
}

QString launcherIcon(const QString &executablePath) {
    // canonicalFilePath resolves ".." and links and is empty when the file is missing, which
    // selects the theme name.
    const QString installed =
        QFileInfo(executableFolder(executablePath) +
                  QLatin1String("/../share/icons/hicolor/256x256/apps/segmora.png"))
            .canonicalFilePath();
    return installed.isEmpty() ? QStringLiteral("segmora") : installed;
}

QString execValue(const QString &executablePath) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : executablePath) {
        // Inside an Exec value's double quotes these four characters need a backslash, and "%"
        // starts a field code, so it is doubled to stay literal. escapeString then doubles every
        // backslash again, as Exec is also a string value: /a$b becomes "/a\$b" and then "/a\\$b".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QLatin1Char('\\');
        if (c == u'%')
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeString(quoted);
}

QByteArray launcherText(const QString &executablePath, const QString &icon) {
    // Path sets the working folder the launched program starts in, here the executable's own
    // folder.
    const QString text = QLatin1String("[Desktop Entry]\n"
                                       "Type=Application\n"
                                       "Name=") +
                         QString::fromUtf8(shelltexts::LauncherName) + QLatin1String("\nExec=") +
                         execValue(executablePath) + QLatin1String("\nPath=") +
                         escapeString(executableFolder(executablePath)) + QLatin1String("\nIcon=") +
                         escapeString(icon) + QLatin1Char('\n');
    return text.toUtf8();
}

QString launcherPath() {
    return desktopFolder() + QLatin1Char('/') + QString::fromUtf8(shelltexts::LauncherName) +
           QLatin1String(".desktop");
}

bool makeDesktopLauncher(const QString &executablePath) {
    // Checked before anything is written, so a bad path leaves the desktop untouched.
    if (!QDir::isAbsolutePath(executablePath) || !QFileInfo(executablePath).isFile())
        return false;
    // The desktop folder is never created here.
    if (!QFileInfo(desktopFolder()).isDir())
        return false;

    // QSaveFile writes to a temporary file in the same folder and replaces the launcher only at
    // commit; each early return below discards the temporary file and keeps any old launcher.
    QSaveFile file(launcherPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = launcherText(executablePath, launcherIcon(executablePath));
    // A short write counts as a failure.
    if (file.write(text) != text.size())
        return false;
    // Executable for whoever may read it: desktops start only launchers that
    // are marked so.
    QFileDevice::Permissions permissions =
        file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ReadOwner |
        QFileDevice::ReadUser | QFileDevice::WriteOwner | QFileDevice::WriteUser;
    // Group and others get execute only where they already have read: rw-r--r-- becomes rwxr-xr-x,
    // while rw------- becomes rwx------.
    if (permissions & QFileDevice::ReadGroup)
        permissions |= QFileDevice::ExeGroup;
    if (permissions & QFileDevice::ReadOther)
        permissions |= QFileDevice::ExeOther;
    if (!file.setPermissions(permissions))
        return false;
    // A failing rename makes commit return false.
    return file.commit();
}

} // namespace segmora
