#pragma once

#include <functional>

class QWidget;

#include <QString>
#include <QUrl>

namespace segmora {

// The desktop's URL opener (QDesktopServices::openUrl). Tests put their own
// in its place; an empty opener brings the desktop's back. The result says
// whether the address was handed on; the help commands ignore it.
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener);

// The home page. SEGMORA_HOME_PAGE when the build sets one; otherwise the
// user's guide installed with the program (<executable's folder>/../share/
// segmora/guide/index.html, the layout of an install prefix and of the
// build tree), or an empty address when there is none.
QUrl homePageUrl(const QString &executablePath);

// "mailto:" followed by SEGMORA_SUPPORT_MAIL.
QUrl mailUrl();

// The help menu's two links, opened through the URL opener; nothing is
// reported, also when no program takes the address. The home page is looked
// up beside the running executable. Without a support address (the build
// sets none) the mail command says so in a box over parent instead.
void openHomePage();
void openMailAddress(QWidget *parent);

} // namespace segmora
