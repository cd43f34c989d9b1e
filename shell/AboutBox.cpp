/*
 * Builds the program's About dialog from the text table, the build's version and notice, and the
 * running Qt version and system, then shows it modally. makeAboutBox assembles an unshown box
 * owned by the parent; showAbout runs it and deletes it at once. The notice is used twice: as the
 * first informative line and as the measure for that label's minimum width.
 */
#include "shell/AboutBox.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QSysInfo>
#include <QtGlobal>

#include "engine/Text.h"
#include "engine/Version.h"
#include "shell/ShellConfig.h"
#include "shell/ShellTexts.h"

namespace segmora {

QIcon programIcon() {
    // Each size is added as its own image, so Qt picks the closest one for whatever size is asked;
    // the box's pixmap(64, 64) takes the 64 image.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/segmora/segmora-%1.png").arg(size), QSize(size, size));
    return icon;
}

QString aboutApplicationText() {
    return QString::fromUtf8(Text(TextId::AboutPrefix)) + QString::fromUtf8(ProgramVersion);
}

QString aboutNotice() {
    // The choice is made at each call from the current language, so a box made after a language
    // switch shows the other notice.
    return QString::fromUtf8(CurrentLanguage() == Language::English
                                 ? shellconfig::AboutNoticeEnglish
                                 : shellconfig::AboutNotice);
}

QMessageBox *makeAboutBox(QWidget *parent) {
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("AboutBox"));
    box->setWindowTitle(aboutApplicationText());
    // Plain text, so any "<" or "&" in the version or notice is shown as written, not read as
    // markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(aboutApplicationText());
    box->setInformativeText(aboutNotice() + QLatin1String("\n\n") +
                            QString::fromUtf8(Text(TextId::AboutLicence)) +
                            QLatin1String("\n\nQt ") + QString::fromLatin1(qVersion()) +
                            QLatin1String(" / ") + QSysInfo::prettyProductName());
    box->setIconPixmap(programIcon().pixmap(64, 64));
    // The notice stays on one line: Japanese text wraps between any two
    // characters, which would cut a word such as プログラム in two. The lines
    // below it wrap at this width.
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setMinimumWidth(
            QFontMetrics(informative->font()).horizontalAdvance(aboutNotice()) + 2);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

void showAbout(QWidget *parent) {
    QMessageBox *box = makeAboutBox(parent);
    box->exec();
    // Deleted here rather than left to the parent, so opening the box again and again does not
    // pile up hidden boxes under the parent.
    delete box;
}

} // namespace segmora
