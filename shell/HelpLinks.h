#pragma once

#include <functional>

class QWidget;

#include <QString>
#include <QUrl>

#include "engine/Text.h"

namespace segmora {

// The desktop's URL opener. Tests put their own in its place; an empty opener
// brings the desktop's back. It returns false when the address could not be
// handed to any program; failedLater is called when the program it was handed
// to (xdg-open) reports afterwards that it found none to open it with.
using UrlOpener = std::function<bool(const QUrl &url, const std::function<void()> &failedLater)>;
void setUrlOpener(UrlOpener opener);

// Where the user's guide installed with the program is looked for, made
// clean: the guide of the interface language (or of the language given) in
// <executable's folder>/../share/segmora/guide, index.html for Japanese and
// en/index.html for English; when the English guide is not there, the
// Japanese one.
QString guidePath(const QString &executablePath);
QString guidePath(const QString &executablePath, Language language);

// The home page. SEGMORA_HOME_PAGE when the build sets one; otherwise the
// user's guide installed with the program (guidePath: beside the executable,
// the layout of an install prefix and of the build tree), or an empty
// address when there is none.
QUrl homePageUrl(const QString &executablePath);

// "mailto:" followed by SEGMORA_SUPPORT_MAIL.
QUrl mailUrl();

// The help menu's two links, opened through the URL opener. The home page is
// looked up beside the executable; when there is no guide, or nothing opens
// the address, a box over parent says what is missing and where the guide
// is. Without a support address (the build sets none) the mail command says
// so in a box over parent.
void openHomePage(QWidget *parent, const QString &executablePath);
void openMailAddress(QWidget *parent);

} // namespace segmora
