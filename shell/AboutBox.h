#pragma once

#include <QIcon>
#include <QString>

class QMessageBox;
class QWidget;

namespace segmora {

// The program's icon in all its sizes (windows, About box).
QIcon programIcon();

// "Segmora Ver" followed at once by the program's version (ProgramVersion
// of the build): "Segmora Ver1.14".
QString aboutApplicationText();

// The one-line notice (SEGMORA_ABOUT_NOTICE of the build; in the English
// interface SEGMORA_ABOUT_NOTICE_EN).
QString aboutNotice();

// The About box, not yet shown: caption and first line the application text,
// then the notice, the copyright, licence and no-warranty lines, and a line on
// the Qt version and the system it runs on, the program's icon beside them,
// one OK button; owned by parent.
QMessageBox *makeAboutBox(QWidget *parent);

// Shows the About box modally over parent and returns when it is closed.
void showAbout(QWidget *parent);

} // namespace segmora
