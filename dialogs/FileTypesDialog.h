#pragma once

#include <QDialog>

#include "settings/Settings.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace segmora {

// The file-types dialog: the display names and masks of the two user file
// types of the open dialog's filter. Made once and shown modally again and
// again; its fields are refilled from the stored values at every showing, so
// an abandoned edit never comes back. It edits the four user-type settings
// it is given (the main window's own), which must outlive it.
class FileTypesDialog : public QDialog {
    Q_OBJECT
public:
    // owner: the window whose top-left corner the dialog takes at every
    // showing (the main window); it is also the dialog's parent.
    FileTypesDialog(SettingsFields &settings, QWidget *owner);

    // Controls.
    QLineEdit *type1NameEdit = nullptr; // user type 1: display name
    QLineEdit *type1MaskEdit = nullptr; // user type 1: mask
    QLineEdit *type2NameEdit = nullptr; // user type 2: display name
    QLineEdit *type2MaskEdit = nullptr; // user type 2: mask
    QLabel *type1NameLabel = nullptr;
    QLabel *type1MaskLabel = nullptr;
    QLabel *type2NameLabel = nullptr;
    QLabel *type2MaskLabel = nullptr;
    QPushButton *changeButton = nullptr; // "変更": complete, store, close
    QPushButton *cancelButton = nullptr; // "中止": restore the fields, close
    QPushButton *backButton = nullptr;   // "戻る": close

    // What the dialog does at each showing and on its buttons.
    void placeAndFill(); // on the owner's top-left corner, fields from the settings
    void applyChanges();
    void cancelChanges();
    void goBack();
    // Key handlers of the name fields (both) and the mask fields: key is the
    // typed character (13 for Enter, 8 for backspace); a handler sets it to
    // the null character to discard it.
    void nameKeyPress(QChar &key);
    void type1MaskKeyPress(QChar &key);
    void type2MaskKeyPress(QChar &key);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void maskKeyPress(QLineEdit *field, QChar &key);
    void fillFields();

    SettingsFields &settings;
    QWidget *owner;
};

} // namespace segmora
