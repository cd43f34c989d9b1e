#pragma once

#include <QDialog>

#include "settings/Settings.h"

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

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Enter in a field: see enterInName and enterInMask.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the dialog does at each showing and on its buttons.
    void placeAndFill(); // on the owner's top-left corner, fields from the settings
    void applyChanges();
    void cancelChanges();
    void goBack();
    // Enter in a name field moves to "変更"; in a mask field it completes a
    // typed mask and moves to "変更", and does nothing in an empty one.
    void enterInName();
    void enterInMask(QLineEdit *field);
    void fillFields();

    QLineEdit *type1NameEdit = nullptr;  // user type 1: display name
    QLineEdit *type1MaskEdit = nullptr;  // user type 1: mask
    QLineEdit *type2NameEdit = nullptr;  // user type 2: display name
    QLineEdit *type2MaskEdit = nullptr;  // user type 2: mask
    QPushButton *changeButton = nullptr; // "変更": complete, store, close
    QPushButton *cancelButton = nullptr; // "中止": restore the fields, close
    QPushButton *backButton = nullptr;   // "戻る": close

    SettingsFields &settings;
    QWidget *owner;
};

} // namespace segmora
