/*
 * Opens the guide or home page and the support mail address with the desktop's programs, warning
 * the user when nothing can open them. openHomePage takes the address from homePageUrl, which
 * prefers the build's configured page and falls back to the installed guide found by guidePath.
 * openUrl hands the address to the opener set with setUrlOpener, or to desktopOpen when none is
 * set. A failure can arrive in two ways: openUrl returns false at once, or the failedLater
 * callback runs later when xdg-open ends badly or cannot start. The opener is one static shared by
 * all calls.
 */
#include "shell/HelpLinks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "engine/Text.h"
#include "shell/DesktopLauncher.h"
#include "shell/ShellConfig.h"
#include "shell/ShellTexts.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"
#include "ui/UiTexts.h"

namespace segmora {

namespace {

UrlOpener &currentOpener() {
    // Created on first use and empty until setUrlOpener gives it a function.
    static UrlOpener opener;
    return opener;
}

// The desktop's opener: xdg-open, whose exit status says whether a program
// took the address (it ends at once when one did, or stays while a browser
// it started in the foreground runs); QDesktopServices without it.
bool desktopOpen(const QUrl &url, const std::function<void()> &failedLater) {
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        return QDesktopServices::openUrl(url);
    // Parented to the application, so the process outlives the widget that asked; the handlers
    // below delete it.
    auto *process = new QProcess(qApp);
    process->setProgram(xdgOpen);
    // The address is one argument, percent-encoded, so spaces in a local path stay inside it.
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    // All three streams go to the null device, so the child never waits on input or writes into
    // this program's output.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, failedLater](int code, QProcess::ExitStatus status) {
                         // deleteLater, because the process object is still sending this signal.
                         process->deleteLater();
                         if ((status != QProcess::NormalExit || code != 0) && failedLater)
                             failedLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failedLater](QProcess::ProcessError error) {
                         // Only FailedToStart comes without a later finished signal; a crash is
                         // also reported by finished, so handling it here would report it twice.
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         if (failedLater)
                             failedLater();
                     });
    process->start();
    // True means only that a start was tried; failures come through failedLater.
    return true;
}

bool openUrl(const QUrl &url, const std::function<void()> &failedLater) {
    // An empty std::function tests false, which selects the desktop opener.
    return currentOpener() ? currentOpener()(url, failedLater) : desktopOpen(url, failedLater);
}

} // namespace

void setUrlOpener(UrlOpener opener) {
    // An empty function puts the desktop opener back.
    currentOpener() = std::move(opener);
}

QString guidePath(const QString &executablePath, Language language) {
    const QString folder = QDir::cleanPath(executableFolder(executablePath) +
                                           QLatin1String("/../share/segmora/guide"));
    // The English guide is taken only when it exists; the default index is returned without a
    // check.
    if (language == Language::English) {
        const QString english = folder + QLatin1String("/en/index.html");
        if (QFileInfo::exists(english))
            return english;
    }
    return folder + QLatin1String("/index.html");
}

QString guidePath(const QString &executablePath) {
    return guidePath(executablePath, CurrentLanguage());
}

QUrl homePageUrl(const QString &executablePath) {
    const QString configured = QString::fromUtf8(shellconfig::HomePage);
    // An empty configured page means the local guide is used.
    if (!configured.isEmpty())
        return QUrl(configured);
    const QString guide = QFileInfo(guidePath(executablePath)).canonicalFilePath();
    // An empty URL when the guide is missing; openHomePage checks for it.
    return guide.isEmpty() ? QUrl() : QUrl::fromLocalFile(guide);
}

QUrl mailUrl() {
    return QUrl(QLatin1String("mailto:") + QString::fromUtf8(shellconfig::SupportMail));
}

void openHomePage(QWidget *parent, const QString &executablePath) {
    const QUrl url = homePageUrl(executablePath);
    const QString guide = guidePath(executablePath);
    const auto tell = [parent](const QString &text) {
        Prompt::ok(parent, text, uiText(uitexts::ApplicationTitle), QMessageBox::Warning);
    };
    if (url.isEmpty()) {
        tell(uiText(TextId::NoGuide).arg(guide));
        return;
    }
    const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toString();
    // The QPointer becomes null once parent is destroyed, so a late failure after the window has
    // closed shows nothing.
    const QPointer<QWidget> owner(parent);
    // The message names what was opened, the local path or the address, and the guide's path.
    const auto failed = [tell, shown, guide] { tell(uiText(TextId::NoBrowser).arg(shown, guide)); };
    if (!openUrl(url, [owner, failed] {
            if (owner)
                failed();
        }))
        failed();
}

// Mail opening reports only a missing address; a failure of the opener itself passes without a
// message, as no callback is given.
void openMailAddress(QWidget *parent) {
    if (QString::fromUtf8(shellconfig::SupportMail).isEmpty()) {
        Prompt::ok(parent, uiText(TextId::NoMailAddress), uiText(uitexts::ApplicationTitle),
                   QMessageBox::Information);
        return;
    }
    openUrl(mailUrl(), {});
}

} // namespace segmora
