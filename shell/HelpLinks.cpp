#include "shell/HelpLinks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>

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
    const QString guide = QFileInfo(executableFolder(executablePath) +
                                    QLatin1String("/../share/segmora/guide/index.html"))
                              .canonicalFilePath();
    return guide.isEmpty() ? QUrl() : QUrl::fromLocalFile(guide);
}

QUrl mailUrl() {
    return QUrl(QLatin1String("mailto:") + QString::fromUtf8(shellconfig::SupportMail));
}

void openHomePage() {
    openUrl(homePageUrl(QCoreApplication::applicationFilePath()));
}

void openMailAddress(QWidget *parent) {
    if (QString::fromUtf8(shellconfig::SupportMail).isEmpty()) {
        Prompt::ok(parent, uiText(TextId::NoMailAddress), uiText(uitexts::ApplicationTitle),
                   QMessageBox::Information);
        return;
    }
    openUrl(mailUrl());
}

} // namespace segmora
