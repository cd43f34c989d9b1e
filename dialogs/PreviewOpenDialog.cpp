#include "dialogs/PreviewOpenDialog.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "dialogs/DialogTexts.h"
#include "engine/LineBreaks.h"
#include "engine/RegularFile.h"
#include "engine/Text.h"
#include "engine/TextEncoding.h"
#include "engine/Texts.h"
#include "ui/DisplayText.h"
#include "ui/FileListProxy.h"
#include "ui/Prompt.h"
#include "ui/UiTexts.h"

namespace segmora {

namespace {

// Lists, while an entry with an empty pattern list is in force (the "no
// extension" entry), only folders and files whose names hold no ".". The
// file system model's own name filters cannot say "no dot anywhere".
class NoExtensionProxy : public FileListProxy {
public:
    using FileListProxy::FileListProxy;

    void SetActive(bool active) {
        if (active == Active)
            return;
        Active = active;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override {
        if (!Active)
            return true;
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || !files->fileName(index).contains(QLatin1Char('.'));
    }

private:
    bool Active = false;
};

enum class ReadResult { Read, NotAFile, Failed };

// Reads at most limit bytes from the start of path into data. Only a regular
// file is opened, and without blocking, so a FIFO or a device can never hang
// the dialog; folders and names that do not exist are NotAFile.
ReadResult ReadHead(const std::string &path, size_t limit, std::vector<char> &data) {
    data.clear();
    const RegularFile file(path);
    if (!file.IsOpen()) {
        const int error = file.Error();
        return error == ENOENT || error == ENOTDIR || error == EISDIR ? ReadResult::NotAFile
                                                                      : ReadResult::Failed;
    }
    data.resize(limit);
    const ssize_t got = file.ReadAt(data.data(), limit, 0);
    if (got < 0)
        return ReadResult::Failed;
    data.resize(static_cast<size_t>(got));
    return ReadResult::Read;
}

// The length of valid UTF-8 without a character cut at its end.
size_t CompleteUtf8Length(std::string_view text) {
    size_t start = text.size();
    // Back over at most three continuation bytes to the last lead byte.
    while (start > 0 && text.size() - start < 3 &&
           (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return text.size();
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return text.size() - (start - 1) < length ? start - 1 : text.size();
}

// A file's head as preview text, read as the division reads the whole file:
// the text ends before the first 0 byte, CR LF and LF CR CR end a line as a
// lone CR or LF does, and the text is UTF-8 (without its byte-order mark)
// when the head is UTF-8 with a byte above 0x7F, CP932 otherwise. Only the
// head is read, so a character cut at its end does not make it CP932.
QString PreviewText(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    const TextEncoding encoding = EncodingOfHead(bytes);
    if (encoding == TextEncoding::Utf8) {
        if (bytes.substr(0, Utf8Bom.size()) == Utf8Bom)
            bytes.remove_prefix(Utf8Bom.size());
        bytes = bytes.substr(0, CompleteUtf8Length(bytes));
    }
    std::string text;
    text.reserve(bytes.size());
    for (const std::string_view line : LinesOf(bytes)) {
        text.append(line);
        text += '\n';
    }
    if (!text.empty() && bytes.back() != '\r' && bytes.back() != '\n')
        text.pop_back(); // the last line had no break of its own
    return fromInputBytes(text, encoding);
}

} // namespace

PreviewOpenDialog::PreviewOpenDialog(QWidget *owner, const std::vector<FilterEntry> &entries,
                                     const QString &initialFolder, int filterIndex,
                                     const QString &title, const QString &defaultExtension)
    : QFileDialog(owner, title, initialFolder), defaultExtension(defaultExtension) {
    setObjectName(QStringLiteral("previewOpenDialog"));
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    // No default suffix: Qt would put it on every typed name, also on one
    // that exists as typed; accept() looks for the name with the default
    // extension only when the typed one is not there.

    auto *proxy = new NoExtensionProxy(this);
    setProxyModel(proxy);

    for (const std::string &name : ToNameFilters(entries))
        nameFilters << uiText(name);
    if (nameFilters.isEmpty())
        return;
    setNameFilters(nameFilters);

    // Each entry's own patterns go to the file list: Qt reads the patterns
    // out of a name filter only when they are plain ASCII, so a user type
    // masked "*.ＮＣ" would otherwise list nothing. Blanks at the ends of a
    // pattern ("nc2 " completes to "*.nc2 ") are no part of a file name,
    // and "*.*" lists every file, also one without an extension.
    std::vector<QStringList> patterns;
    std::vector<bool> noExtension;
    for (const FilterEntry &entry : entries) {
        QStringList list;
        for (const std::string &pattern : entry.Patterns)
            if (const QString listed = uiText(ListingPattern(pattern)); !listed.isEmpty())
                list << listed;
        patterns.push_back(list);
        noExtension.push_back(entry.Patterns.empty());
    }
    auto useEntry = [proxy, patterns, noExtension](int index) {
        const bool known = index >= 0 && static_cast<size_t>(index) < patterns.size();
        proxy->SetActive(known && noExtension[static_cast<size_t>(index)]);
        if (auto *files = qobject_cast<QFileSystemModel *>(proxy->sourceModel()); files && known)
            files->setNameFilters(patterns[static_cast<size_t>(index)]);
    };

    // A stored index outside the entries (a hand-edited settings file)
    // falls back to the first entry.
    const int first = filterIndex >= 1 && filterIndex <= nameFilters.size() ? filterIndex - 1 : 0;
    selectNameFilter(nameFilters[first]); // finds the entry by the type list's text

    // The type list shows each entry's display text exactly as it is (Qt
    // would trim it, and blank out an entry whose masks it
    // cannot parse).
    typeCombo = findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    if (typeCombo && typeCombo->count() == static_cast<int>(entries.size())) {
        for (int i = 0; i < typeCombo->count(); ++i)
            typeCombo->setItemText(i, uiText(entries[static_cast<size_t>(i)].Display));
    }
    if (typeCombo) {
        typeCombo->setCurrentIndex(first); // exact even when two entries read the same
        connect(typeCombo, &QComboBox::currentIndexChanged, this, useEntry);
        // The dialog applies its own reading of the entry on "activated",
        // after the index has changed; this comes after it.
        connect(typeCombo, &QComboBox::activated, this, useEntry);
    } else {
        connect(this, &QFileDialog::filterSelected, this,
                [this, useEntry](const QString &name) { useEntry(nameFilters.indexOf(name)); });
    }
    useEntry(first);

    connect(this, &QFileDialog::currentChanged, this, [this](const QString &path) {
        selectedItem = path;
        previewSelection();
    });
}

void PreviewOpenDialog::accept() {
    // A name in the name field is a file name, taken literally ("*", "?" and
    // "[" included), from the shown folder unless it is a whole path. When it
    // is not there, but is with the default extension in any letter case
    // ("JOB" for JOB.NC), it is taken with it; a folder is entered; any other
    // name is reported as typed. Qt's dialog would read "*" or "?" as a
    // pattern and take the first file it matches.
    QLineEdit *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text() : QString();
    if (typed.isEmpty()) {
        QFileDialog::accept(); // what the file list has selected
        return;
    }
    const QFileInfo named(QDir(directory()).absoluteFilePath(typed));
    if (named.isDir()) {
        setDirectory(named.absoluteFilePath());
        edit->clear();
        return;
    }
    QString path;
    if (named.exists()) {
        path = named.absoluteFilePath();
    } else if (named.suffix().isEmpty() && !defaultExtension.isEmpty()) {
        // Compared name by name: a pattern would read the typed name's own
        // "*" or "?" as wildcards.
        const QString wanted = named.fileName() + QLatin1Char('.') + defaultExtension;
        const QDir folder = named.dir();
        QString found;
        for (const QString &name :
             folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (name == wanted) {
                found = name; // one spelled with the extension exactly as given
                break;
            }
            if (found.isEmpty() && name.compare(wanted, Qt::CaseInsensitive) == 0)
                found = name;
        }
        if (!found.isEmpty())
            path = folder.filePath(found);
    }
    if (path.isEmpty()) {
        // Qt's own words for a name that is not there.
        Prompt::ok(this,
                   QFileDialog::tr("%1\nFile not found.\nPlease verify the "
                                   "correct file name was given.")
                       .arg(named.fileName()),
                   windowTitle(), QMessageBox::Warning);
        return;
    }
    confirmedPath = path;
    QDialog::accept();
}

QString PreviewOpenDialog::selectedPath() const {
    return confirmedPath.isEmpty() ? selectedFiles().value(0) : confirmedPath;
}

int PreviewOpenDialog::selectedFilterIndex() const {
    const int index = typeCombo ? typeCombo->currentIndex()
                                : static_cast<int>(nameFilters.indexOf(selectedNameFilter()));
    return index >= 0 ? index + 1 : 1;
}

bool PreviewOpenDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == openButton && event->type() == QEvent::EnabledChange &&
        !openButton->isEnabled()) {
        const auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (edit && !edit->text().isEmpty())
            openButton->setEnabled(true);
    }
    return QFileDialog::eventFilter(watched, event);
}

bool PreviewOpenDialog::isTextFile(const char *data, std::int32_t length) {
    const std::int32_t examined = std::min(length, static_cast<std::int32_t>(TestWindow));
    for (std::int32_t i = 0; i < examined; ++i) {
        if (data[i] == '\0')
            return false;
    }
    return true;
}

void PreviewOpenDialog::addPreviewStrip() {
    const QSize client = size();
    const QRect frame = frameGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    // The standard contents keep the area they had; the strip takes the
    // added height below them.
    if (QLayout *contents = layout()) {
        QMargins margins = contents->contentsMargins();
        margins.setBottom(margins.bottom() + ExtraHeight);
        contents->setContentsMargins(margins);
        extraMargin = ExtraHeight;
    }
    const int outerHeight = frame.height() + ExtraHeight;
    resize(client.width(), client.height() + ExtraHeight);
    move((screen.width() - frame.width()) / 2, (screen.height() - outerHeight) / 2);

    previewView = new QPlainTextEdit(this);
    previewView->setObjectName(QStringLiteral("previewView"));
    previewView->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    previewView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    previewView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    previewView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    previewView->setBackgroundRole(QPalette::Base);
    previewView->setTabChangesFocus(true);

    previewCheck = new QCheckBox(uiText(TextId::PreviewCheckCaption), this);
    previewCheck->setObjectName(QStringLiteral("previewCheck"));
    previewCheck->setChecked(true);

    placeStrip();
    previewView->show();
    previewCheck->show();
}

void PreviewOpenDialog::placeStrip() {
    if (!previewView || !previewCheck)
        return;
    // Placed as the strip's first layout has it (check box on the old bottom
    // edge, preview 25 pixels lower); when the user resizes the dialog the
    // strip stays on its bottom edge and the preview follows its width.
    const int top = height() - ExtraHeight;
    previewCheck->setGeometry(SideMargin, top, CheckWidth, CheckHeight);
    previewView->setGeometry(SideMargin, top + CheckHeight, width() - 2 * SideMargin,
                             PreviewHeight);
}

void PreviewOpenDialog::previewSelection() {
    // Selection changes before the strip exists, or after it is gone, have
    // nothing to show.
    if (!previewView || !previewCheck)
        return;
    if (!previewCheck->isChecked()) {
        previewView->clear();
        return;
    }
    std::vector<char> head;
    switch (ReadHead(toNative(selectedItem), ReadLimit, head)) {
    case ReadResult::NotAFile:
        previewView->clear();
        return;
    case ReadResult::Failed:
        showCannotOpen(selectedItem); // the preview keeps what it showed
        return;
    case ReadResult::Read:
        break;
    }
    const auto length = static_cast<std::int32_t>(head.size());
    if (isTextFile(head.data(), length)) {
        previewView->clear();
        previewView->setPlainText(PreviewText(std::string_view(head.data(), head.size())));
        previewView->repaint();
        return;
    }
    Prompt::ok(this, uiText(TextId::NotTextMessage), uiText(TextId::NotTextCaption),
               QMessageBox::Warning);
    if (previewView)
        previewView->setPlainText(uiText(TextId::NoPreview));
}

void PreviewOpenDialog::showCannotOpen(const QString &path) {
    Prompt::ok(this, uiText(TextId::CannotOpen).replace(QStringLiteral("%s"), path),
               uiText(uitexts::ApplicationTitle), QMessageBox::NoIcon);
}

void PreviewOpenDialog::removePreviewStrip() {
    delete previewView;
    previewView = nullptr;
    delete previewCheck;
    previewCheck = nullptr;
    if (QLayout *contents = layout(); contents && extraMargin) {
        QMargins margins = contents->contentsMargins();
        margins.setBottom(margins.bottom() - extraMargin);
        contents->setContentsMargins(margins);
        extraMargin = 0;
    }
}

void PreviewOpenDialog::showEvent(QShowEvent *event) {
    QFileDialog::showEvent(event);
    if (!event->spontaneous()) {
        confirmedPath.clear();
        // The dialog makes its buttons anew when its mode changes: the one
        // it shows now.
        QPushButton *shownOpen = nullptr;
        if (auto *buttons = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
            shownOpen = buttons->button(QDialogButtonBox::Open);
        if (shownOpen && shownOpen != openButton) {
            openButton = shownOpen;
            openButton->installEventFilter(this);
        }
        // Called after the dialog's own reaction to the text, which greys the
        // button out for a name it does not find as typed.
        if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            edit && !nameWatched) {
            nameWatched = true;
            connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
                if (openButton && !text.isEmpty())
                    openButton->setEnabled(true);
            });
        }
    }
    if (!event->spontaneous() && !previewView)
        addPreviewStrip();
    if (!event->spontaneous())
        widenFileListColumns(*this);
}

void PreviewOpenDialog::hideEvent(QHideEvent *event) {
    QFileDialog::hideEvent(event);
    if (!event->spontaneous())
        removePreviewStrip();
}

void PreviewOpenDialog::resizeEvent(QResizeEvent *event) {
    QFileDialog::resizeEvent(event);
    placeStrip();
}

} // namespace segmora
