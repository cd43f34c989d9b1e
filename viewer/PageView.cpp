/*
 * PageLines maps a row by index ranges: rows below head.size() are head lines, the next count rows
 * are entries resolved through sourceIndex, and the rest are foot lines. PageView holds one
 * PageLines and serves its rows cut for drawing or whole for copying. When the view is editable,
 * it diverts editing input to editStarted.
 */
#include "viewer/PageView.h"

#include <algorithm>
#include <utility>

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace segmora {

PageLines PageLines::of(LineList lines) {
    PageLines page;
    page.count = lines.size();
    page.source = std::move(lines);
    return page;
}

qsizetype PageLines::sourceIndex(qsizetype row) const {
    row -= head.size();
    if (row < 0 || row >= count)
        return -1;
    // With one head line, count 5, reversed and no order, row 2 becomes 1, then k = 5 - 1 - 1 = 3,
    // giving source[first + 3]; with an order, k indexes the permutation instead.
    const qsizetype k = reversed ? count - 1 - row : row;
    return first + (order ? (*order)[static_cast<size_t>(k)] : k);
}

QString PageLines::at(qsizetype row) const {
    if (row < head.size())
        return head[row];
    if (row >= head.size() + count)
        return foot[row - head.size() - count];
    return source.at(sourceIndex(row));
}

qsizetype PageLines::lengthOf(qsizetype row) const {
    if (row < head.size())
        return head[row].size();
    if (row >= head.size() + count)
        return foot[row - head.size() - count].size();
    return source.lengthOf(sourceIndex(row));
}

QString PageLines::joined() const {
    // Lengths are summed first, with one extra for each line break, so reserve allocates only
    // once.
    qsizetype length = 0;
    for (qsizetype row = 0; row < size(); ++row)
        length += lengthOf(row) + 1;
    QString text;
    text.reserve(length);
    for (qsizetype row = 0; row < size(); ++row) {
        text += at(row);
        text += QLatin1Char('\n');
    }
    return text;
}

qsizetype PageLines::longest() const {
    qsizetype longest = 0;
    for (qsizetype row = 0; row < size(); ++row)
        longest = std::max(longest, lengthOf(row));
    return longest;
}

PageView::PageView(QWidget *parent) : LinesView(parent) {
}

void PageView::setLines(PageLines lines) {
    pageLines = std::move(lines);
    linesReplaced();
}

PageLines PageView::takeLines() {
    PageLines taken = std::exchange(pageLines, PageLines{});
    linesReplaced();
    return taken;
}

void PageView::setEditable(bool on) {
    editable = on;
    // Text typed through an input method reaches the view only when it asks
    // for it.
    setAttribute(Qt::WA_InputMethodEnabled, on);
}

QStringList PageView::fetchLines(qsizetype first, qsizetype count) const {
    QStringList lines;
    // A negative first is raised to 0 and the end is lowered to size(), so an overlong count
    // returns fewer lines.
    const qsizetype end = std::min(pageLines.size(), first + count);
    for (qsizetype row = std::max<qsizetype>(first, 0); row < end; ++row)
        lines.append(shownLine(pageLines.at(row)));
    return lines;
}

QStringList PageView::copiedLines(qsizetype first, qsizetype count) const {
    QStringList lines;
    const qsizetype end = std::min(pageLines.size(), first + count);
    for (qsizetype row = std::max<qsizetype>(first, 0); row < end; ++row)
        lines.append(pageLines.at(row));
    return lines;
}

namespace {

// Whether a key changes the text in an editor.
bool EditingKey(const QKeyEvent *event) {
    // Clipboard and undo shortcuts are tested first because they carry Ctrl, which the modifier
    // test below would turn into false.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return true;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    // Only the first character is judged: a control character such as Tab or Escape types nothing.
    return !text.isEmpty() && text.front().isPrint();
}

} // namespace

void PageView::keyPressEvent(QKeyEvent *event) {
    if (editable && EditingKey(event)) {
        emit editStarted(event);
        // The event goes no further, so LinesView never handles an editing key.
        return;
    }
    LinesView::keyPressEvent(event);
}

void PageView::inputMethodEvent(QInputMethodEvent *event) {
    if (editable && (!event->commitString().isEmpty() || !event->preeditString().isEmpty())) {
        emit editStarted(event);
        return;
    }
    LinesView::inputMethodEvent(event);
}

} // namespace segmora
