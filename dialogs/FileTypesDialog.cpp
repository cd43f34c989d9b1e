/*
 * Builds a fixed-size modal dialog that edits the display names and masks of two user file types
 * held in a settings object the caller owns. The constructor lays out four labelled fields and
 * three buttons, and sends Enter in any field through eventFilter instead of to a button. Every
 * show the program itself requests moves the dialog onto the owner's corner and refills the fields
 * from the settings, so uncommitted edits are dropped. Only applyChanges writes back: it fills
 * blanks with defaults, normalizes typed masks, stores all four fields and accepts. Cancel refills
 * the fields before rejecting, back only rejects, and Escape is swallowed.
 */
#include "dialogs/FileTypesDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/DialogTexts.h"
#include "engine/Text.h"
#include "settings/OpenFilter.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"
#include "ui/RefusedCharacters.h"

namespace segmora {

namespace {

// The dialog's fixed size, inside its frame.
constexpr QSize DialogSize(379, 173);
constexpr int FontPixels = 12;
constexpr int LabelGap = 3; // between a field's label and the field

} // namespace

FileTypesDialog::FileTypesDialog(SettingsFields &settings, QWidget *owner)
    : QDialog(owner), settings(settings), owner(owner) {
    setObjectName(QStringLiteral("fileTypesDialog"));
    setWindowTitle(uiText(TextId::FileTypesCaption));
    // A fixed border and a title bar without any buttons: the three buttons
    // are the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFont(gothicProportionalFont(FontPixels));
    setFixedSize(DialogSize);

    // Each label is sized to its text and set just above its field: a field whose top is 32, with
    // a label 15 pixels high, gets its label at top 32 - 15 - 3 = 14. The filter is installed on
    // each field so that eventFilter sees Enter before the line edit does.
    auto labeledEdit = [this](const char *editName, const char *labelName, const char *label,
                              QRect bounds) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setGeometry(bounds);
        auto *labelWidget = new QLabel(uiText(label), this);
        labelWidget->setObjectName(QString::fromLatin1(labelName));
        labelWidget->adjustSize();
        labelWidget->move(bounds.left(), bounds.top() - labelWidget->height() - LabelGap);
        labelWidget->setBuddy(edit);
        edit->installEventFilter(this);
        return edit;
    };
    // The name fields start at x 16 and the mask fields at x 256, with type 1 on the row at y 32
    // and type 2 on the row at y 80.
    type1NameEdit = labeledEdit("type1NameEdit", "type1NameLabel", Text(TextId::Type1NameLabel),
                                QRect(16, 32, 233, 20));
    type1MaskEdit = labeledEdit("type1MaskEdit", "type1MaskLabel", Text(TextId::MaskLabel),
                                QRect(256, 32, 105, 20));
    type2NameEdit = labeledEdit("type2NameEdit", "type2NameLabel", Text(TextId::Type2NameLabel),
                                QRect(16, 80, 233, 20));
    type2MaskEdit = labeledEdit("type2MaskEdit", "type2MaskLabel", Text(TextId::MaskLabel),
                                QRect(256, 80, 97, 20));

    auto button = [this](const char *name, const char *caption, QRect bounds) {
        auto *pushButton = new QPushButton(uiText(caption), this);
        pushButton->setObjectName(QString::fromLatin1(name));
        pushButton->setGeometry(bounds);
        return pushButton;
    };
    changeButton = button("changeButton", Text(TextId::ChangeButton), QRect(64, 128, 113, 25));
    cancelButton = button("cancelButton", Text(TextId::CancelButton), QRect(208, 128, 57, 25));
    backButton = button("backButton", Text(TextId::FileTypesBackButton), QRect(288, 128, 65, 25));
    // Enter clicks the focused button only; in a field it is the field's own
    // key (see eventFilter), never a hidden default button.
    for (QPushButton *pushButton : {changeButton, cancelButton, backButton})
        pushButton->setDefault(false);
    connect(changeButton, &QPushButton::clicked, this, &FileTypesDialog::applyChanges);
    connect(cancelButton, &QPushButton::clicked, this, &FileTypesDialog::cancelChanges);
    connect(backButton, &QPushButton::clicked, this, &FileTypesDialog::goBack);

    // The masks take no character a file name pattern cannot hold here; a
    // refused one is said in a box.
    for (QLineEdit *mask : {type1MaskEdit, type2MaskEdit})
        new RefusedCharacters(
            mask, RefusedCharacters::anyOf(uiText(dialogtexts::RefusedInMask)), [this] {
                Prompt::ok(this, uiText(TextId::RefusedMaskMessage),
                           uiText(TextId::RefusedMaskCaption), QMessageBox::Critical);
            });

    // Name fields refuse only "|", but their message box reuses the mask refusal's caption.
    for (QLineEdit *name : {type1NameEdit, type2NameEdit})
        new RefusedCharacters(
            name, RefusedCharacters::anyOf(uiText(dialogtexts::RefusedInName)), [this] {
                Prompt::ok(this, uiText(TextId::RefusedNameMessage),
                           uiText(TextId::RefusedMaskCaption), QMessageBox::Critical);
            });

    // Tab goes through the fields row by row, then through the buttons from left to right.
    setTabOrder(type1NameEdit, type1MaskEdit);
    setTabOrder(type1MaskEdit, type2NameEdit);
    setTabOrder(type2NameEdit, type2MaskEdit);
    setTabOrder(type2MaskEdit, changeButton);
    setTabOrder(changeButton, cancelButton);
    setTabOrder(cancelButton, backButton);
}

// Used at every requested show and by cancel, so the fields always reflect what is stored,
// converted from the native encoding.
void FileTypesDialog::fillFields() {
    type1NameEdit->setText(fromNative(settings.UserType1Name));
    type1MaskEdit->setText(fromNative(settings.UserType1Mask));
    type2NameEdit->setText(fromNative(settings.UserType2Name));
    type2MaskEdit->setText(fromNative(settings.UserType2Mask));
}

void FileTypesDialog::placeAndFill() {
    if (owner)
        move(owner->pos()); // frame corner on frame corner
    fillFields();
}

// A spontaneous show, such as one the window system sends on restore, does not refill the fields,
// so an edit in progress survives it.
void FileTypesDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        placeAndFill();
}

// Defaults and normalization are written into the fields before the fields are stored, so the
// settings and the fields end up identical. For example, an empty type-2 mask becomes "*.*" and an
// empty type-2 name becomes EmptyName2.
void FileTypesDialog::applyChanges() {
    for (QLineEdit *mask : {type1MaskEdit, type2MaskEdit}) {
        if (mask->text().isEmpty())
            mask->setText(uiText(dialogtexts::EmptyMask));
        else
            mask->setText(fromNative(NormalizeMask(toNative(mask->text()))));
    }
    if (type1NameEdit->text().isEmpty())
        type1NameEdit->setText(uiText(dialogtexts::EmptyName1));
    if (type2NameEdit->text().isEmpty())
        type2NameEdit->setText(uiText(dialogtexts::EmptyName2));
    settings.UserType1Name = toNative(type1NameEdit->text());
    settings.UserType1Mask = toNative(type1MaskEdit->text());
    settings.UserType2Name = toNative(type2NameEdit->text());
    settings.UserType2Mask = toNative(type2MaskEdit->text());
    accept();
}

// The refill happens before reject, so the fields show the stored values at once rather than only
// at the next showing.
void FileTypesDialog::cancelChanges() {
    fillFields();
    reject();
}

void FileTypesDialog::goBack() {
    reject();
}

void FileTypesDialog::enterInName() {
    changeButton->setFocus(Qt::OtherFocusReason);
}

// An empty mask is left empty here; it is filled with "*.*" only when Change is pressed.
void FileTypesDialog::enterInMask(QLineEdit *field) {
    if (field->text().isEmpty())
        return; // the field keeps the focus
    // The field shows the mask exactly as Change would store it.
    field->setText(fromNative(NormalizeMask(toNative(field->text()))));
    changeButton->setFocus(Qt::OtherFocusReason);
}

// Only Return or Enter in one of the four fields is consumed. Every other key and every other
// watched object goes on to QDialog::eventFilter.
bool FileTypesDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Consumed in every field: it never reaches a button.
            if (watched == type1NameEdit || watched == type2NameEdit) {
                enterInName();
                return true;
            }
            if (watched == type1MaskEdit || watched == type2MaskEdit) {
                enterInMask(static_cast<QLineEdit *>(watched));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Escape is accepted and dropped; every other key goes to QDialog's own handling.
void FileTypesDialog::keyPressEvent(QKeyEvent *event) {
    // Escape does not close the dialog: only its three buttons do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace segmora
