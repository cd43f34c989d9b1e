#pragma once

#include <cstdint>
#include <vector>

#include <QFileDialog>
#include <QPointer>
#include <QString>

#include "settings/OpenFilter.h"
#include "ui/FileListProxy.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QPlainTextEdit;

namespace segmora {

// The open dialog for the input file: Qt's own (non-native) file dialog with a
// preview strip below its contents, a check box and a text view that shows the
// first bytes of the selected file when they are text. One object serves one
// showing:
//
//   PreviewOpenDialog dialog(owner, filter, folder, filterIndex, title);
//   if (dialog.exec() == QDialog::Accepted) { path = dialog.selectedPath();
//                                             filterIndex = dialog.selectedFilterIndex(); }
class PreviewOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    // filter: the file types the type list offers (texts UTF-8);
    // filterIndex: the 1-based entry shown first (outside the entries: entry
    // 1). One existing file is chosen; a typed name that does not exist is
    // looked for with defaultExtension, in any letter case.
    PreviewOpenDialog(QWidget *owner, const std::vector<FilterEntry> &filter,
                      const QString &initialFolder, int filterIndex, const QString &title,
                      const QString &defaultExtension = QStringLiteral("nc"));

    // Confirms the typed or selected file (see the constructor).
    void accept() override;

    // The confirmed file's full path (empty when none).
    QString selectedPath() const;
    // The 1-based filter entry in force now.
    int selectedFilterIndex() const;

    // The preview controls; null before the dialog is shown and after it
    // has been closed.
    QPlainTextEdit *previewView = nullptr;
    QCheckBox *previewCheck = nullptr;

    // Whether a buffer can be shown as text: no zero byte in its first 100
    // bytes (a length of 0 or less is text).
    static bool isTextFile(const char *data, std::int32_t length);

    static constexpr int ExtraHeight = 145; // the preview strip
    static constexpr int SideMargin = 6;
    static constexpr int CheckWidth = 200;
    static constexpr int CheckHeight = 25;
    static constexpr int PreviewHeight = 100;
    static constexpr int ReadLimit = 1023; // bytes read for a preview
    static constexpr int TestWindow = 100; // bytes isTextFile examines
    // The file list's size, type and date columns (QFileSystemModel's order).
    static constexpr int SizeColumn = FileListProxy::SizeColumn;
    static constexpr int TypeColumn = FileListProxy::TypeColumn;
    static constexpr int DateColumn = FileListProxy::DateColumn;

protected:
    // The moments of one showing: shown (enlarge, centre, make the preview
    // controls), the selection changed (preview selectedItem), closed
    // (destroy the controls).
    void addPreviewStrip();
    void previewSelection();
    void removePreviewStrip();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeStrip();
    void showCannotOpen(const QString &path);

    QString selectedItem;  // the item the file list reports as current
    QString confirmedPath; // the file a typed name confirmed
    // Keeps the Open button enabled while the name field holds a name: Qt's
    // dialog greys it out for a name it cannot find as typed, which accept
    // would find with the default extension or report.
    bool eventFilter(QObject *watched, QEvent *event) override;
    QPointer<QPushButton> openButton;
    bool nameWatched = false;
    QComboBox *typeCombo = nullptr; // the dialog's own file-type list
    QStringList nameFilters;
    QString defaultExtension;
    int extraMargin = 0; // added to the layout's bottom margin
};

} // namespace segmora
