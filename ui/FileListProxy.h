#pragma once

#include <QLocale>
#include <QSortFilterProxyModel>

class QFileDialog;

namespace segmora {

// The locale of the interface language (Japan for Japanese, the United States
// for English), in which the file lists show sizes and dates.
QLocale interfaceLocale();

// The file list of the program's file and folder dialogs, as the program
// speaks: sizes and dates in the form of the interface language and folders
// called folders, whatever the session's language. Put between a QFileDialog and its file
// system model (QFileDialog::setProxyModel); it keeps the model's own order.
class FileListProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The file system model sorts (folders first); keep its order.
    void sort(int column, Qt::SortOrder order) override;

    // The columns of QFileSystemModel, which the proxy keeps.
    static constexpr int SizeColumn = 1;
    static constexpr int TypeColumn = 2;
    static constexpr int DateColumn = 3;
};

// Widens the size, type and date columns of the detail view of a file dialog
// that lists through a FileListProxy to at least the width of their longest
// usual text in the view's font: the sizes, dates and folder type in the
// interface language, Japanese ones above all, are longer than Qt's column
// widths allow. A column the user made wider stays so. Call once the
// dialog's widgets are made (when it is shown).
void widenFileListColumns(QFileDialog &dialog);
// Widens them at every showing of the dialog.
void widenFileListColumnsWhenShown(QFileDialog &dialog);

} // namespace segmora
