/*
 * Places a proxy over QFileSystemModel that rewrites the display text of the size, type and date
 * columns in the interface locale. Column 0, other roles and any source that is not a file system
 * model are left to the base class. Sorting is forwarded to the source, so rows keep its order.
 * widenFileListColumns measures sample texts in the detail view's font and widens those columns. A
 * ColumnWidener, parented to the dialog, calls it on each Show the program asks for.
 */
#include "ui/FileListProxy.h"

#include <algorithm>

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

#include "engine/Text.h"
#include "ui/DisplayText.h"
#include "ui/UiTexts.h"

namespace segmora {

QLocale interfaceLocale() {
    // The locale follows the program's language setting, not the system's, so a Japanese interface
    // shows Japanese sizes and dates on an English system.
    return CurrentLanguage() == Language::Japanese
               ? QLocale(QLocale::Japanese, QLocale::Japan)
               : QLocale(QLocale::English, QLocale::UnitedStates);
}

QVariant FileListProxy::data(const QModelIndex &index, int role) const {
    auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
    // qobject_cast gives null for any other source model, and the proxy then passes every call
    // through.
    if (!files || role != Qt::DisplayRole || !index.isValid() || index.column() == 0)
        return QSortFilterProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale locale = interfaceLocale();
    switch (index.column()) {
    case SizeColumn:
        // Folders get an empty size cell. formattedDataSize uses binary units with two decimals by
        // default, so in English 1536 bytes shows as "1.50 KiB".
        return files->isDir(source) ? QVariant()
                                    : QVariant(locale.formattedDataSize(files->size(source)));
    case TypeColumn:
        // Files fall through to the file system model's own type text.
        if (files->isDir(source))
            return uiText(TextId::FolderType);
        break;
    case DateColumn:
        return locale.toString(files->lastModified(source), QLocale::ShortFormat);
    default:
        break;
    }
    return QSortFilterProxyModel::data(index, role);
}

// Not calling the base sort keeps the proxy unsorted, so its rows map one to one onto the source's
// rows, folders first.
void FileListProxy::sort(int column, Qt::SortOrder order) {
    sourceModel()->sort(column, order);
}

void widenFileListColumns(QFileDialog &dialog) {
    // Only the dialog's widget-based form has a tree view of this name; without one there is
    // nothing to widen.
    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!details)
        return;
    const QLocale locale = interfaceLocale();
    // Each sample lies just below a unit step, so its number is long: in English 1023 × 1000 bytes
    // shows as "999.02 KiB".
    const QStringList sizes = {locale.formattedDataSize(1023),
                               locale.formattedDataSize(Q_INT64_C(1023) * 1000),
                               locale.formattedDataSize(Q_INT64_C(1023) * 1000 * 1000)};
    const QStringList types = {uiText(TextId::FolderType)};
    // Every field of the sample has two digits, so its short form is as long as any date's.
    const QStringList dates = {
        locale.toString(QDateTime(QDate(2026, 12, 31), QTime(23, 59)), QLocale::ShortFormat)};
    const QFontMetrics metrics(details->font());
    QHeaderView *header = details->header();
    // Room for the cell's margins on both sides.
    const int padding = 2 * details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    auto widen = [&](int column, const QStringList &texts) {
        int wanted = 0;
        for (const QString &text : texts)
            wanted = std::max(wanted, metrics.horizontalAdvance(text) + padding);
        // A section is only ever made wider, never narrower, which keeps a width the user set.
        if (header->sectionSize(column) < wanted)
            header->resizeSection(column, wanted);
    };
    widen(FileListProxy::SizeColumn, sizes);
    widen(FileListProxy::TypeColumn, types);
    widen(FileListProxy::DateColumn, dates);
}

namespace {
// Widens its dialog's columns as the dialog is shown.
class ColumnWidener : public QObject {
public:
    // The dialog is the parent, so the widener is deleted with it.
    explicit ColumnWidener(QFileDialog &dialog) : QObject(&dialog), dialog(dialog) {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Only a Show the program asks for counts, not one the window system sends. Returning
        // false lets the dialog handle the event as usual.
        if (watched == &dialog && event->type() == QEvent::Show && !event->spontaneous())
            widenFileListColumns(dialog);
        return false;
    }

private:
    QFileDialog &dialog;
};
} // namespace

void widenFileListColumnsWhenShown(QFileDialog &dialog) {
    // The object is owned by its parent, the dialog, so nothing keeps the pointer; each call
    // installs one more filter.
    new ColumnWidener(dialog);
}

} // namespace segmora
