#include "viewer/ResultViewer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/Text.h"
#include "engine/Texts.h"
#include "ui/DisplayText.h"
#include "ui/MemoryUse.h"
#include "ui/Prompt.h"
#include "viewer/EntrySorter.h"
#include "viewer/LogPrinter.h"
#include "viewer/ViewerTexts.h"

namespace segmora {

namespace {

// The name label's height: the whole strip above the pages, so that a path
// shown there after a save is not cut at its foot.
constexpr int NameLabelHeight = 16;

// The whole text of a page, exactly: no character is replaced on the way.
QString pageText(const QPlainTextEdit *page) {
    return page->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// The wait cursor while the program works on a large page at the user's
// request (turning it into its editor, printing it).
class WaitCursor {
public:
    explicit WaitCursor(bool wanted) : on(wanted) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (on)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool on;
};

template <class Lines> LineList decodedLines(const Lines &lines, TextEncoding encoding) {
    LineList text;
    for (const std::string_view bytes : lines)
        text.append(fromInputBytes(bytes, encoding));
    return text;
}

} // namespace

ResultViewer::ResultViewer(SettingsFields &settings, ResultViewerLinks links, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      settings(settings), links(std::move(links)) {
    setObjectName(QStringLiteral("resultViewer"));
    setWindowTitle(uiText(TextId::ViewerCaption));
    setModal(true);
    // Labels and buttons: the proportional Gothic face at 9 points.
    QFont controlsFont = gothicProportionalFont(12);
    controlsFont.setPointSize(9);
    setFont(controlsFont);
    setFixedSize(SmallestClient);
    buildControls();

    printDialog = [this](QPrinter &printer, int pages) {
        QPrintDialog dialog(&printer, this);
        // Whole document or a range of its pages (Qt's dialog offers a range
        // only with PrintPageRange and bounds). Printing to a file stays: on
        // a desktop without a print service it is the one way to print at all.
        dialog.setOptions(
            QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
            QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintPageRange);
        dialog.setMinMax(1, pages);
        // The range chosen last time, kept within this log's pages.
        if (printer.printRange() == QPrinter::PageRange) {
            const int from = std::clamp(printer.fromPage(), 1, pages);
            printer.setFromTo(from, std::clamp(printer.toPage(), from, pages));
        }
        return dialog.exec() == QDialog::Accepted;
    };
    printerSetupDialog = [this](QPrinter &printer) {
        QPageSetupDialog dialog(&printer, this);
        dialog.exec();
    };
}

void ResultViewer::buildControls() {
    nameLabel = new QLabel(uiText(viewertexts::NameLabelFirstText), this);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    nameLabel->setGeometry(0, 0, width(), NameLabelHeight);
    nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pages->setGeometry(0, 16, 425, 417);
    auto makePage = [this](const char *name, const char *editName, const char *linesName,
                           const char *caption, QPlainTextEdit *&edit, PageView *&lines) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        edit = new QPlainTextEdit(page);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        edit->setFont(pageFont(9));
        edit->setTabChangesFocus(true); // Tab moves on, it types no tab
        // The view of a large text, hidden until the page holds one.
        lines = new PageView(page);
        lines->setObjectName(QString::fromLatin1(linesName));
        lines->setFont(pageFont(9));
        lines->hide();

        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(edit);
        layout->addWidget(lines);
        pages->addTab(page, uiText(caption));
        return page;
    };
    dividedDataPage = makePage("dividedDataPage", "dividedDataView", "dividedDataLines",
                               Text(TextId::DividedDataPage), dividedDataView, dividedDataLines);
    logDataPage = makePage("logDataPage", "logDataView", "logDataLines", Text(TextId::LogDataPage),
                           logDataView, logDataLines);
    callsPage = makePage("callsPage", "callsView", "callsLines", Text(TextId::CallsPage), callsView,
                         callsLines);
    callsView->setReadOnly(true);
    changesPage = makePage("changesPage", "changesView", "changesLines", Text(TextId::ChangesPage),
                           changesView, changesLines);
    changesView->setReadOnly(true);
    // The two log pages are edited in their editors.
    for (auto [edit, view] :
         {std::pair{dividedDataView, dividedDataLines}, std::pair{logDataView, logDataLines}}) {
        view->setEditable(true);
        connect(view, &PageView::editStarted, this,
                [this, edit, view](QEvent *event) { startEditing(edit, view, event); });
    }
    sorter = new EntrySorter(this);
    connect(sorter, &EntrySorter::finished, this, &ResultViewer::sortFinished);

    orderGroup = new QGroupBox(this);
    orderGroup->setObjectName(QStringLiteral("orderGroup"));
    orderGroup->setGeometry(432, 8, 57, 120);
    orderButtons = new QButtonGroup(this);
    orderButtons->setExclusive(true);
    auto makeOrderButton = [this](const char *name, const char *caption, int top, LogOrder order) {
        auto *button = new QToolButton(orderGroup);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(uiText(caption));
        button->setGeometry(8, top, 41, 25);
        button->setCheckable(true);
        orderButtons->addButton(button);
        connect(button, &QToolButton::clicked, this, [this, order] { showOrder(order); });
        return button;
    };
    sortAscendingButton = makeOrderButton("sortAscendingButton", Text(TextId::AscendingButton), 16,
                                          LogOrder::Ascending);
    divisionOrderButton = makeOrderButton("divisionOrderButton", Text(TextId::DivisionOrderButton),
                                          48, LogOrder::DivisionOrder);
    sortDescendingButton = makeOrderButton("sortDescendingButton", Text(TextId::DescendingButton),
                                           80, LogOrder::Descending);
    divisionOrderButton->setChecked(true);

    auto makeButton = [this](const char *name, const char *caption, int left,
                             void (ResultViewer::*handler)()) {
        auto *button = new QPushButton(uiText(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(left, 440, 80, 25);
        // Enter in the window presses no button by itself.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        return button;
    };
    saveButton = makeButton("saveButton", Text(TextId::SaveButton), 10, &ResultViewer::saveLog);
    printButton =
        makeButton("printButton", Text(TextId::PrintButton), 100, &ResultViewer::printLog);
    printerSetupButton = makeButton("printerSetupButton", Text(TextId::PrinterSetupButton), 190,
                                    &ResultViewer::setUpPrinter);
    backButton =
        makeButton("backButton", Text(TextId::ViewerBackButton), 300, &ResultViewer::goBack);
    if (CurrentLanguage() == Language::English)
        fitLongerCaptions();

    // The pop-up menu is the first page's context menu; the second page has
    // none; the calls page keeps the editor's own.
    contextMenu = new QMenu(this);
    contextMenu->setObjectName(QStringLiteral("contextMenu"));
    copyAction = contextMenu->addAction(uiText(TextId::CopyItem));
    copyAction->setObjectName(QStringLiteral("copyAction"));
    connect(copyAction, &QAction::triggered, this, &ResultViewer::copySelection);
    // The saved file's path goes from the name label once the page changes.
    connect(dividedDataView, &QPlainTextEdit::textChanged, this, &ResultViewer::firstPageChanged);
    dividedDataView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dividedDataView, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint &pos) { contextMenu->popup(dividedDataView->mapToGlobal(pos)); });
    dividedDataLines->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dividedDataLines, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { contextMenu->popup(dividedDataLines->mapToGlobal(pos)); });
    logDataView->setContextMenuPolicy(Qt::NoContextMenu);
    connect(pages, &QTabWidget::currentChanged, this, &ResultViewer::fillShownPage);
}

QFont ResultViewer::pageFont(int points) {
    QFont font = gothicFixedFont(13);
    font.setPointSize(std::clamp(points, 1, 1000));
    return font;
}

QStringList ResultViewer::pageLines(const QString &text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 0 && lines.back().isEmpty())
        lines.removeLast(); // the line break ends the last line
    return lines;
}

bool ResultViewer::fitsEditor(const PageLines &lines) {
    if (lines.size() > EditorLines)
        return false;
    qsizetype characters = 0;
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const qsizetype length = lines.lengthOf(row);
        if (length > PageView::ShownLength)
            return false;
        characters += length + 1;
    }
    return characters <= EditorCharacters;
}

void ResultViewer::handOff(const std::vector<std::string> &log, TextEncoding encoding,
                           const QString &nameText) {
    handOff(log, decodedLines(log, encoding), encoding, nameText);
}

namespace {

// What the viewer held of the run before, let go on a pooled thread: a log
// of a million programs is a million strings to free one by one, which
// would hold up the showing of the new one.
struct Retired {
    std::vector<std::string> log;
    LineList lines;
    std::vector<PageLines> pages;
    QHash<QString, std::string> bytes;
    std::vector<TextLines> reports;
};

void LetGoInBackground(Retired retired) {
    auto held = std::make_shared<Retired>(std::move(retired));
    QThreadPool::globalInstance()->start([held]() mutable {
        *held = Retired{};
        // The memory of a large run goes back to the system, rather than
        // staying the process's beside what the next run takes.
        GiveFreedMemoryBack();
    });
}

} // namespace

void ResultViewer::letGoOfRun() {
    Retired retired{std::exchange(handedLog, {}), std::exchange(handedLines, {}), {},
                    std::exchange(bytesByText, {}), {}};
    for (PageView *page : {dividedDataLines, logDataLines, callsLines, changesLines})
        retired.pages.push_back(page->takeLines());
    for (WaitingReport &report : waitingReports)
        retired.reports.push_back(std::move(report.lines));
    waitingReports.clear();
    LetGoInBackground(std::move(retired));
    bytesByTextMade = false;
    sorter->cancel();
    sortedOrder.reset();
    waitingOrder.reset();
}

void ResultViewer::handOff(std::vector<std::string> log, const LineList &lines,
                           TextEncoding encoding, const QString &nameText) {
    // Nothing of the run before stays: no report, no order, no bytes by text.
    letGoOfRun();
    handedLog = std::move(log);
    handedEncoding = encoding;
    handedLines = lines;
    const PageLines whole = PageLines::of(handedLines);
    const bool small = fitsEditor(whole);
    if (small) {
        dividedDataLines->setLines({});
        dividedDataLines->hide();
        dividedDataView->show();
        dividedDataView->setPlainText(whole.joined());
    } else {
        showPage(dividedDataView, dividedDataLines, whole, false);
    }
    showPage(logDataView, logDataLines, whole, true);
    showPage(callsView, callsLines, {}, true);
    showPage(changesView, changesLines, {}, true);

    entryCount = std::max<qsizetype>(handedLines.size() - 2, 0);
    dividedDataPage->unsetCursor();
    // A large log's entries are sorted at once, on a thread of their own; a
    // small one's when first asked for.
    sortInBackground = !small;
    if (sortInBackground)
        sorter->start(handedLines, 1, entryCount);
    saveButton->setEnabled(true);
    handedName = nameText;
    showingSavedPath = false;
    nameLabel->setText(nameText);
    nameLabel->setToolTip(QString());
}

void ResultViewer::showCalls(TextLines lines, TextEncoding encoding) {
    showReport(callsView, std::move(lines), encoding);
}

void ResultViewer::showChanges(TextLines lines, TextEncoding encoding) {
    showReport(changesView, std::move(lines), encoding);
}

void ResultViewer::showReport(QPlainTextEdit *view, TextLines lines,
                              TextEncoding encoding) {
    waitingReports.remove(view);
    if (view->parentWidget() == pages->currentWidget()) {
        showPage(view, viewOf(view), PageLines::of(decodedLines(lines, encoding)), true);
    } else {
        showPage(view, viewOf(view), {}, true);
        // Moved in: QHash::insert would copy the lines, a report of a million
        // programs two million strings.
        waitingReports.emplace(view, WaitingReport{std::move(lines), encoding});
    }
}

void ResultViewer::showPage(QPlainTextEdit *edit, PageView *view, const PageLines &lines,
                            bool deferred) {
    if (fitsEditor(lines)) {
        view->setLines({});
        view->hide();
        edit->show();
        if (deferred)
            setPageText(edit, lines.joined());
        else
            edit->setPlainText(lines.joined());
    } else {
        waitingText.remove(edit);
        const bool focused = edit->hasFocus();
        edit->clear();
        edit->hide();
        view->setLines(lines);
        view->show();
        if (focused)
            view->setFocus();
    }
}

void ResultViewer::startEditing(QPlainTextEdit *edit, PageView *view, QEvent *event) {
    WaitCursor wait(true);
    const qsizetype top = view->firstVisibleLine();
    qsizetype first = 0, last = 0;
    const bool selected = view->selectedLines(&first, &last);
    edit->setPlainText(view->lines().joined());
    view->setLines({});
    view->hide();
    edit->show();
    edit->setFocus();
    // The editor shows what the view showed, its selected lines selected.
    if (selected) {
        QTextCursor cursor(edit->document()->findBlockByNumber(static_cast<int>(first)));
        const QTextBlock end = edit->document()->findBlockByNumber(static_cast<int>(last));
        cursor.setPosition(end.position() + end.length() - 1, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    } else {
        edit->setTextCursor(
            QTextCursor(edit->document()->findBlockByNumber(static_cast<int>(top))));
    }
    edit->verticalScrollBar()->setValue(static_cast<int>(top));
    QCoreApplication::sendEvent(edit, event);
}

QString ResultViewer::heldText(const QPlainTextEdit *edit, const PageView *view) {
    return view->isHidden() ? pageText(edit) : view->lines().joined();
}

PageView *ResultViewer::viewOf(const QPlainTextEdit *edit) const {
    if (edit == dividedDataView)
        return dividedDataLines;
    if (edit == logDataView)
        return logDataLines;
    return edit == callsView ? callsLines : changesLines;
}

void ResultViewer::firstPageChanged() {
    if (!showingSavedPath)
        return;
    showingSavedPath = false;
    nameLabel->setText(handedName);
    nameLabel->setToolTip(QString());
}

void ResultViewer::setPageText(QPlainTextEdit *view, const QString &text) {
    if (view->parentWidget() == pages->currentWidget()) {
        waitingText.remove(view);
        view->setPlainText(text);
    } else {
        view->clear();
        waitingText.insert(view, text);
    }
}

void ResultViewer::fillShownPage() {
    for (QPlainTextEdit *view : {logDataView, callsView, changesView}) {
        if (view->parentWidget() != pages->currentWidget())
            continue;
        if (waitingReports.contains(view)) {
            const WaitingReport report = waitingReports.take(view);
            showPage(view, viewOf(view), PageLines::of(decodedLines(report.lines, report.encoding)),
                     true);
        }
        if (waitingText.contains(view))
            view->setPlainText(waitingText.take(view));
    }
}

std::shared_ptr<const std::vector<qsizetype>> ResultViewer::ascending() {
    if (!sortedOrder) {
        if (sortInBackground)
            sortedOrder = sorter->order();
        else
            sortedOrder = std::make_shared<const std::vector<qsizetype>>(
                EntrySorter::sorted(handedLines, 1, entryCount));
    }
    return sortedOrder;
}

void ResultViewer::sortFinished() {
    if (!waitingOrder)
        return;
    const LogOrder order = *waitingOrder;
    showOrder(order);
}

const QHash<QString, std::string> &ResultViewer::handedBytes() {
    if (!bytesByTextMade) {
        QSet<QString> ambiguous;
        for (size_t i = 0; i < handedLog.size(); ++i) {
            const QString line = handedLines.at(static_cast<qsizetype>(i));
            if (ambiguous.contains(line))
                continue;
            auto it = bytesByText.find(line);
            if (it == bytesByText.end()) {
                bytesByText.insert(line, handedLog[i]);
            } else if (*it != handedLog[i]) {
                bytesByText.erase(it);
                ambiguous.insert(line);
            }
        }
        bytesByTextMade = true;
    }
    return bytesByText;
}

void ResultViewer::setVisible(bool visible) {
    if (visible && !isVisible())
        applyStoredGeometry();
    QDialog::setVisible(visible);
}

void ResultViewer::done(int result) {
    if (isVisible())
        storeGeometry();
    QDialog::done(result);
    // Closed, the viewer is not shown again before the next hand-off: what it
    // held of the run goes now, not while the next run fills the window.
    letGoOfRun();
    for (QPlainTextEdit *view : {dividedDataView, logDataView, callsView, changesView})
        view->clear();
    waitingText.clear();
    saveButton->setEnabled(false);
}

void ResultViewer::keyPressEvent(QKeyEvent *event) {
    // Escape does not close the viewer: it has no Cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        return;
    QDialog::keyPressEvent(event);
}

ResultViewer::Placement ResultViewer::placement(int left, int top, int width, int height,
                                                const QList<QRect> &screens, QRect primary) {
    // 64-bit throughout: stored values may be anything a 32-bit integer holds.
    using Wide = std::int64_t;
    const Wide frameWidth = FrameAllowance.width(), frameHeight = FrameAllowance.height();
    const auto clampTo = [](Wide value, Wide low, Wide high) {
        return std::max(low, std::min(value, std::max(low, high)));
    };
    // The screen that holds the stored corner, else the primary one.
    QRect screen = primary;
    for (const QRect &candidate : screens) {
        if (Wide{left} >= candidate.left() && Wide{left} <= candidate.right() &&
            Wide{top} >= candidate.top() && Wide{top} <= candidate.bottom()) {
            screen = candidate;
            break;
        }
    }
    // At least the smallest size, which shows every control; at most the
    // screen.
    const Wide clientWidth = clampTo(Wide{width} - frameWidth, SmallestClient.width(),
                                     Wide{screen.width()} - frameWidth);
    const Wide clientHeight = clampTo(Wide{height} - frameHeight, SmallestClient.height(),
                                      Wide{screen.height()} - frameHeight);
    const Wide outerWidth = clientWidth + frameWidth, outerHeight = clientHeight + frameHeight;
    // Where it is stored when the whole window is on that screen; moved onto
    // it otherwise.
    const Wide x = clampTo(left, screen.left(), Wide{screen.left()} + screen.width() - outerWidth);
    const Wide y = clampTo(top, screen.top(), Wide{screen.top()} + screen.height() - outerHeight);
    return {QPoint(static_cast<int>(x), static_cast<int>(y)),
            QSize(static_cast<int>(clientWidth), static_cast<int>(clientHeight))};
}

void ResultViewer::applyStoredGeometry() {
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QScreen *primary = QGuiApplication::primaryScreen();
    const Placement placed = placement(
        settings.ViewerLeft, settings.ViewerTop, settings.ViewerWidth, settings.ViewerHeight,
        screens, primary ? primary->availableGeometry() : QRect(QPoint(0, 0), QSize(500, 500)));
    move(placed.position);
    setFixedSize(placed.client);
    applied = placed;
    storedLeft = settings.ViewerLeft;
    storedTop = settings.ViewerTop;
    storedWidth = settings.ViewerWidth;
    storedHeight = settings.ViewerHeight;
    nameLabel->setGeometry(0, 0, placed.client.width(), NameLabelHeight);

    const QFont font = pageFont(settings.ViewerFontSize);
    for (QWidget *view :
         std::initializer_list<QWidget *>{dividedDataView, logDataView, callsView, changesView,
                                          dividedDataLines, logDataLines, callsLines, changesLines})
        view->setFont(font);
    divisionOrderButton->setChecked(true); // the first page keeps its text
    pages->setCurrentWidget(dividedDataPage);
}

void ResultViewer::storeGeometry() {
    // What the user did not change is written back as it was read, also
    // when it had to be adjusted to show the window.
    if (pos() == applied.position) {
        settings.ViewerLeft = storedLeft;
        settings.ViewerTop = storedTop;
    } else {
        settings.ViewerLeft = x();
        settings.ViewerTop = y();
    }
    if (size() == applied.client) {
        settings.ViewerWidth = storedWidth;
        settings.ViewerHeight = storedHeight;
    } else {
        settings.ViewerWidth = width() + FrameAllowance.width();
        settings.ViewerHeight = height() + FrameAllowance.height();
    }
}

void ResultViewer::showOrder(LogOrder order) {
    PageLines lines;
    lines.source = handedLines;
    lines.first = 1;
    lines.count = entryCount;
    if (order != LogOrder::DivisionOrder) {
        lines.order = ascending();
        if (!lines.order) {
            // The sort is still under way: this order is shown when it is done.
            waitingOrder = order;
            dividedDataPage->setCursor(Qt::BusyCursor);
            return;
        }
    }
    waitingOrder.reset();
    dividedDataPage->unsetCursor();
    switch (order) {
    case LogOrder::Ascending:
        lines.head.append(uiText(viewertexts::HeaderAscending));
        break;
    case LogOrder::DivisionOrder:
        lines.head.append(uiText(texts::LogHeader));
        break;
    case LogOrder::Descending:
        lines.head.append(uiText(viewertexts::HeaderDescending));
        lines.reversed = true;
        break;
    }
    lines.foot.append(uiText(viewertexts::Footer));
    if (fitsEditor(lines)) {
        dividedDataLines->setLines({});
        dividedDataLines->hide();
        dividedDataView->show();
        dividedDataView->setPlainText(lines.joined());
        dividedDataView->repaint();
    } else {
        showPage(dividedDataView, dividedDataLines, lines, false);
        firstPageChanged();
    }
}

std::string ResultViewer::pageBytes(const QStringList &lines, int *unmapped,
                                    int *firstUnmappedLine) {
    const QHash<QString, std::string> &byText = handedBytes();
    std::string bytes;
    *unmapped = 0;
    *firstUnmappedLine = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto it = byText.constFind(lines[i]);
        if (it != byText.cend()) {
            bytes += *it;
        } else {
            int missing = 0;
            bytes += toInputBytes(lines[i], handedEncoding, &missing);
            if (missing > 0 && *unmapped == 0)
                *firstUnmappedLine = static_cast<int>(i) + 1;
            *unmapped += missing;
        }
        bytes += "\r\n";
    }
    return bytes;
}

std::string ResultViewer::pageBytes(const PageLines &lines, int *unmapped,
                                    int *firstUnmappedLine) const {
    std::string bytes;
    *unmapped = 0;
    *firstUnmappedLine = 0;
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const qsizetype index = lines.sourceIndex(row);
        if (index >= 0 && static_cast<size_t>(index) < handedLog.size()) {
            bytes += handedLog[static_cast<size_t>(index)];
        } else {
            int missing = 0;
            bytes += toInputBytes(lines.at(row), handedEncoding, &missing);
            if (missing > 0 && *unmapped == 0)
                *firstUnmappedLine = static_cast<int>(row) + 1;
            *unmapped += missing;
        }
        bytes += "\r\n";
    }
    return bytes;
}

void ResultViewer::saveLog() {
    int unmapped = 0, firstLine = 0;
    // A large page the user has not edited holds the run's own lines: each
    // is saved as the run logged it.
    const std::string bytes =
        dividedDataLines->isHidden()
            ? pageBytes(pageLines(pageText(dividedDataView)), &unmapped, &firstLine)
            : pageBytes(dividedDataLines->lines(), &unmapped, &firstLine);
    if (unmapped > 0) {
        // Characters CP932 lacks are written as "?" only when the user agrees.
        PromptRequest request;
        request.parent = this;
        request.text = uiText(TextId::AskUnmapped).arg(unmapped).arg(firstLine);
        request.caption = uiText(TextId::ViewerWarningCaption);
        request.icon = QMessageBox::Warning;
        request.yesNo = true;
        if (Prompt::show(request) != QMessageBox::Yes)
            return;
    }

    if (!links.saveListLog)
        return;
    // The engine writes List.log beside the old one and renames it over it,
    // so a failure leaves the old file as it was.
    QString path;
    try {
        path = fromNative(links.saveListLog(bytes));
    } catch (const std::exception &error) {
        Prompt::standardError(this, Prompt::errorMessage(error));
        return;
    }
    saveButton->setEnabled(false);
    // Where the file went, until the page changes.
    const QString shown = uiText(TextId::SavedTo) + path;
    nameLabel->setText(
        nameLabel->fontMetrics().elidedText(shown, Qt::ElideMiddle, nameLabel->width()));
    nameLabel->setToolTip(shown);
    showingSavedPath = true;
}

QPlainTextEdit *ResultViewer::printedView() const {
    if (pages->currentWidget() == callsPage)
        return callsView;
    return pages->currentWidget() == changesPage ? changesView : dividedDataView;
}

void ResultViewer::printLog() {
    if (!logPrinter)
        return;
    const QPlainTextEdit *view = printedView();
    const PageView *lines = viewOf(view);
    const bool large = !lines->isHidden();
    {
        WaitCursor wait(large);
        logPrinter->fill(heldText(view, lines), view->font());
    }
    const int lineCount = logPrinter->lineCount();
    // The font's height in screen pixels, rounded as the points are converted.
    const int fontHeight = qRound(view->font().pointSizeF() * view->logicalDpiY() / 72.0);
    const PageBounds bounds = printPageBounds(lineCount, fontHeight);
    if (!printDialog || !printDialog(logPrinter->printer, bounds.pages))
        return;
    bool printed = false;
    {
        WaitCursor wait(large);
        printed = logPrinter->print(logPrinter->printer);
    }
    if (!printed) {
        const QString where = logPrinter->printer.outputFileName().isEmpty()
                                  ? logPrinter->printer.printerName()
                                  : logPrinter->printer.outputFileName();
        Prompt::standardError(this, uiText(TextId::PrintFailed).arg(where));
    }
}

void ResultViewer::setUpPrinter() {
    if (printerSetupDialog && logPrinter)
        printerSetupDialog(logPrinter->printer);
}

// The layout is drawn for the Japanese captions; the English ones are longer.
// The buttons grow to their text, keeping the gaps between them, and the
// order buttons' group takes its room from the pages at its left.
void ResultViewer::fitLongerCaptions() {
    int orderWidth = 41;
    for (QToolButton *button : {sortAscendingButton, divisionOrderButton, sortDescendingButton})
        orderWidth = std::max(orderWidth, button->sizeHint().width());
    const int groupWidth = orderWidth + 16;
    const int groupRight = orderGroup->geometry().right();
    orderGroup->setGeometry(groupRight + 1 - groupWidth, 8, groupWidth, 120);
    for (QToolButton *button : {sortAscendingButton, divisionOrderButton, sortDescendingButton})
        button->setGeometry(8, button->y(), orderWidth, 25);
    pages->setGeometry(0, 16, orderGroup->x() - 7, 417);
    int left = 10;
    for (QPushButton *button : {saveButton, printButton, printerSetupButton, backButton}) {
        const int gap = button == backButton ? 30 : 10;
        if (button != saveButton)
            left += gap;
        const int width = std::max(80, button->sizeHint().width());
        button->setGeometry(left, 440, width, 25);
        left += width;
    }
}

void ResultViewer::goBack() {
    if (links.clearMainLog)
        links.clearMainLog();
    close();
}

void ResultViewer::copySelection() {
    if (dividedDataLines->isHidden())
        dividedDataView->copy();
    else
        dividedDataLines->copy();
}

} // namespace segmora
