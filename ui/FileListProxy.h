#pragma once

#include <QLocale>
#include <QSortFilterProxyModel>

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
};

} // namespace segmora
