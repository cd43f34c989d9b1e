#include "shell/HelpLinks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>

#include "shell/DesktopLauncher.h"
#include "shell/ShellConfig.h"

namespace segmora {

namespace {

UrlOpener &currentOpener() {
    static UrlOpener opener;
    return opener;
}

void openUrl(const QUrl &url) {
    if (url.isEmpty())
        return;
    if (currentOpener())
        currentOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace

void setUrlOpener(UrlOpener opener) {
    currentOpener() = std::move(opener);
}

QUrl homePageUrl(const QString &executablePath) {
    const QString configured = QString::fromUtf8(shellconfig::HomePage);
    if (!configured.isEmpty())
        return QUrl(configured);
    const QString readme = QFileInfo(executableFolder(executablePath) +
                                     QLatin1String("/../share/doc/segmora/README.md"))
                               .canonicalFilePath();
    return readme.isEmpty() ? QUrl() : QUrl::fromLocalFile(readme);
}

QUrl mailUrl() {
    return QUrl(QLatin1String("mailto:") + QString::fromUtf8(shellconfig::SupportMail));
}

void openHomePage() {
    openUrl(homePageUrl(QCoreApplication::applicationFilePath()));
}

void openMailAddress() {
    openUrl(mailUrl());
}

} // namespace segmora
