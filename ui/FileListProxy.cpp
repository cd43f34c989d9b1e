#include "ui/FileListProxy.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

#include "engine/Text.h"
#include "ui/DisplayText.h"
#include "ui/UiTexts.h"

namespace segmora {

QLocale interfaceLocale() {
    return CurrentLanguage() == Language::Japanese
               ? QLocale(QLocale::Japanese, QLocale::Japan)
               : QLocale(QLocale::English, QLocale::UnitedStates);
}

QVariant FileListProxy::data(const QModelIndex &index, int role) const {
    auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
    if (!files || role != Qt::DisplayRole || !index.isValid() || index.column() == 0)
        return QSortFilterProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale locale = interfaceLocale();
    // The columns of QFileSystemModel: name, size, type, date modified.
    switch (index.column()) {
    case 1:
        return files->isDir(source) ? QVariant()
                                    : QVariant(locale.formattedDataSize(files->size(source)));
    case 2:
        if (files->isDir(source))
            return uiText(TextId::FolderType);
        break;
    case 3:
        return locale.toString(files->lastModified(source), QLocale::ShortFormat);
    default:
        break;
    }
    return QSortFilterProxyModel::data(index, role);
}

void FileListProxy::sort(int column, Qt::SortOrder order) {
    sourceModel()->sort(column, order);
}

} // namespace segmora
