#include "dialogs/FileTypesDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/DialogTexts.h"
#include "settings/OpenFilter.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"

namespace segmora {

namespace {

// The dialog's fixed size, inside its frame.
constexpr QSize DialogSize(379, 173);
constexpr int FontPixels = 12;
constexpr int LabelGap = 3; // between a field's label and the field
constexpr QChar Enter(13);
constexpr QChar Backspace(8);

} // namespace

FileTypesDialog::FileTypesDialog(SettingsFields &settings, QWidget *owner)
    : QDialog(owner), settings(settings), owner(owner) {
    setObjectName(QStringLiteral("fileTypesDialog"));
    setWindowTitle(uiText(dialogtexts::FileTypesCaption));
    // A fixed border and a title bar without any buttons: the three buttons
    // are the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFont(gothicProportionalFont(FontPixels));
    setFixedSize(DialogSize);

    auto labeledEdit = [this](const char *editName, const char *labelName, const char *label,
                              QRect bounds, QLabel *&labelWidget) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setGeometry(bounds);
        labelWidget = new QLabel(uiText(label), this);
        labelWidget->setObjectName(QString::fromLatin1(labelName));
        labelWidget->adjustSize();
        labelWidget->move(bounds.left(), bounds.top() - labelWidget->height() - LabelGap);
        labelWidget->setBuddy(edit);
        edit->installEventFilter(this);
        return edit;
    };
    type1NameEdit = labeledEdit("type1NameEdit", "type1NameLabel", dialogtexts::Type1NameLabel,
                                QRect(16, 32, 233, 20), type1NameLabel);
    type1MaskEdit = labeledEdit("type1MaskEdit", "type1MaskLabel", dialogtexts::MaskLabel,
                                QRect(256, 32, 105, 20), type1MaskLabel);
    type2NameEdit = labeledEdit("type2NameEdit", "type2NameLabel", dialogtexts::Type2NameLabel,
                                QRect(16, 80, 233, 20), type2NameLabel);
    type2MaskEdit = labeledEdit("type2MaskEdit", "type2MaskLabel", dialogtexts::MaskLabel,
                                QRect(256, 80, 97, 20), type2MaskLabel);

    auto button = [this](const char *name, const char *caption, QRect bounds) {
        auto *pushButton = new QPushButton(uiText(caption), this);
        pushButton->setObjectName(QString::fromLatin1(name));
        pushButton->setGeometry(bounds);
        return pushButton;
    };
    changeButton = button("changeButton", dialogtexts::ChangeButton, QRect(64, 128, 113, 25));
    cancelButton = button("cancelButton", dialogtexts::CancelButton, QRect(208, 128, 57, 25));
    backButton = button("backButton", dialogtexts::BackButton, QRect(288, 128, 65, 25));
    // Enter clicks the focused button only; in a field it is the field's own
    // key (see the key handlers), never a hidden default button.
    for (QPushButton *pushButton : {changeButton, cancelButton, backButton})
        pushButton->setDefault(false);
    connect(changeButton, &QPushButton::clicked, this, &FileTypesDialog::applyChanges);
    connect(cancelButton, &QPushButton::clicked, this, &FileTypesDialog::cancelChanges);
    connect(backButton, &QPushButton::clicked, this, &FileTypesDialog::goBack);

    setTabOrder(type1NameEdit, type1MaskEdit);
    setTabOrder(type1MaskEdit, type2NameEdit);
    setTabOrder(type2NameEdit, type2MaskEdit);
    setTabOrder(type2MaskEdit, changeButton);
    setTabOrder(changeButton, cancelButton);
    setTabOrder(cancelButton, backButton);
}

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

void FileTypesDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        placeAndFill();
}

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

void FileTypesDialog::cancelChanges() {
    fillFields();
    reject();
}

void FileTypesDialog::goBack() {
    reject();
}

void FileTypesDialog::nameKeyPress(QChar &key) {
    if (key == Enter) {
        changeButton->setFocus(Qt::OtherFocusReason);
        key = QChar();
    }
}

void FileTypesDialog::type1MaskKeyPress(QChar &key) {
    maskKeyPress(type1MaskEdit, key);
}

void FileTypesDialog::type2MaskKeyPress(QChar &key) {
    maskKeyPress(type2MaskEdit, key);
}

void FileTypesDialog::maskKeyPress(QLineEdit *field, QChar &key) {
    if (key == Enter) {
        // Consumed either way: an empty field keeps the focus and nothing
        // else happens.
        key = QChar();
        if (!field->text().isEmpty()) {
            field->setText(fromNative(NormalizeMask(toNative(field->text()))));
            changeButton->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (key != Backspace && !key.isNull() && uiText(dialogtexts::RefusedInMask).contains(key)) {
        key = QChar();
        Prompt::ok(this, uiText(dialogtexts::RefusedMaskMessage),
                   uiText(dialogtexts::RefusedMaskCaption), QMessageBox::Critical);
    }
}

bool FileTypesDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    QString typed = keyEvent->text();
    if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)
        typed = QString(Enter);
    else if (keyEvent->key() == Qt::Key_Backspace)
        typed = QString(Backspace);
    if (typed.isEmpty()) // arrows, function keys: not characters
        return QDialog::eventFilter(watched, event);

    // The handlers see each typed character; one discarded character
    // discards the whole key press.
    for (QChar key : typed) {
        if (watched == type1NameEdit || watched == type2NameEdit)
            nameKeyPress(key);
        else if (watched == type1MaskEdit)
            type1MaskKeyPress(key);
        else if (watched == type2MaskEdit)
            type2MaskKeyPress(key);
        if (key.isNull())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FileTypesDialog::keyPressEvent(QKeyEvent *event) {
    // Escape does not close the dialog: only its three buttons do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace segmora
