/*
 * Shows any number of lines by asking a subclass, through fetchLines, only for the lines in view.
 * It caches them from cachedFirst until the text, the scroll position or the font changes. The
 * vertical scroll bar's value is the first visible line. The horizontal range follows the widest
 * line painted so far, so it grows as wider lines come into view. The selection is a span of whole
 * lines from anchor to current, with anchor −1 meaning none. A subclass calls linesReplaced or
 * linesAppended after changing its lines.
 */
#include "ui/LinesView.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace segmora {
namespace {

constexpr int Margin = 2; // between the view's left edge and the text

} // namespace

QString LinesView::shownLine(const QString &line, qint64 wholeLength) {
    // A line is returned unchanged only when it is short and was not cut before. A 1500-character
    // line becomes its first 1000 characters, "…" and "[1500]". A 1000-character line with
    // wholeLength 5000 becomes the same line with "…[5000]" added.
    if (line.size() <= ShownLength && wholeLength < 0)
        return line;
    return line.left(ShownLength) + QChar(0x2026) + QLatin1Char('[') +
           QString::number(wholeLength < 0 ? line.size() : wholeLength) + QLatin1Char(']');
}

LinesView::LinesView(QWidget *parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
}

void LinesView::linesReplaced() {
    cachedFirst = -1;
    cached.clear();
    // The widths of the old lines no longer apply, and anchor −1 clears the selection.
    widest = 0;
    anchor = current = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

void LinesView::linesAppended() {
    QScrollBar *bar = verticalScrollBar();
    // This must be read before the range grows: afterwards the old last position is no longer the
    // maximum.
    const bool atEnd = bar->value() == bar->maximum();
    cachedFirst = -1;
    // A cache that ended at the old last line may now be short.
    cached.clear();
    updateScrollBars();
    if (atEnd)
        bar->setValue(bar->maximum());
    viewport()->update();
}

qsizetype LinesView::firstVisibleLine() const {
    return verticalScrollBar()->value();
}

int LinesView::lineHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

int LinesView::rowsShown() const {
    // For example, a 100-pixel viewport and 16-pixel lines give 6 rows; there is always at least
    // 1.
    return std::max(1, viewport()->height() / lineHeight());
}

void LinesView::updateScrollBars() {
    // The scroll bar counts lines; a text of more lines than it can count
    // is not known here (2^31 lines is far beyond any input).
    const qsizetype last = std::max<qsizetype>(0, lineCount() - rowsShown());
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<qsizetype>(last, INT_MAX)));
    verticalScrollBar()->setPageStep(rowsShown());
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, std::max(0, widest + 2 * Margin - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

void LinesView::ensureLoaded() const {
    const qsizetype first = firstVisibleLine();
    const qsizetype wanted = rowsShown() + 1; // and the part of one more
    // The cache is kept when it starts at the same line and either holds enough lines or already
    // reaches the end of the text.
    if (cachedFirst == first && (cached.size() >= wanted || first + cached.size() >= lineCount()))
        return;
    cachedFirst = first;
    // With no lines at or after first, there is nothing to fetch and the cache becomes empty.
    cached = first < lineCount() ? fetchLines(first, wanted) : QStringList();
}

QStringList LinesView::visibleLines() const {
    ensureLoaded();
    return cached.mid(0, rowsShown());
}

bool LinesView::selectedLines(qsizetype *first, qsizetype *last) const {
    if (anchor < 0)
        return false;
    *first = std::min(anchor, current);
    *last = std::max(anchor, current);
    return true;
}

QString LinesView::selectedText() const {
    qsizetype from = 0, to = 0;
    if (!selectedLines(&from, &to))
        return QString();
    return copiedLines(from, to - from + 1).join(QLatin1Char('\n'));
}

void LinesView::copy() const {
    if (anchor >= 0)
        QApplication::clipboard()->setText(selectedText());
}

void LinesView::paintEvent(QPaintEvent *) {
    ensureLoaded();
    QPainter painter(viewport());
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    const int left = Margin - horizontalScrollBar()->value();
    // Computed even with no selection; the selected test below checks anchor first.
    const qsizetype from = std::min(anchor, current), to = std::max(anchor, current);
    int wider = widest;
    for (qsizetype k = 0; k < cached.size(); ++k) {
        // The extra cached line goes below the last whole row, where the viewport shows part of
        // it.
        const int top = static_cast<int>(k) * height;
        const qsizetype line = cachedFirst + k;
        const bool selected = anchor >= 0 && line >= from && line <= to;
        if (selected) {
            painter.fillRect(QRect(0, top, viewport()->width(), height),
                             palette().brush(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
        } else {
            painter.setPen(palette().color(QPalette::Text));
        }
        painter.drawText(QPoint(left, top + ascent), cached[k]);
        wider = std::max(wider, fontMetrics().horizontalAdvance(cached[k]));
    }
    // The scroll bars change only when a wider line appeared, so painting does not keep triggering
    // new updates.
    if (wider != widest) {
        widest = wider;
        updateScrollBars();
    }
}

void LinesView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Painting reads both scroll values itself, so a repaint is all a scroll needs.
void LinesView::scrollContentsBy(int, int) {
    viewport()->update();
}

void LinesView::changeEvent(QEvent *event) {
    QAbstractScrollArea::changeEvent(event);
    // Another font: other line heights and widths.
    if (event->type() == QEvent::FontChange) {
        widest = 0;
        cachedFirst = -1;
        cached.clear();
        updateScrollBars();
        viewport()->update();
    }
}

qsizetype LinesView::lineAt(int y) const {
    // A negative y, as in a drag above the view, gives the first visible line. Past the end, the
    // result is the last line, or −1 with no lines, which select ignores.
    const qsizetype line = firstVisibleLine() + std::max(0, y) / lineHeight();
    return std::min(line, lineCount() - 1);
}

void LinesView::select(qsizetype line, bool extend) {
    if (line < 0)
        return;
    // Without Shift, or with nothing yet selected, the line starts a new selection.
    if (!extend || anchor < 0)
        anchor = line;
    current = line;
    viewport()->update();
}

void LinesView::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        select(lineAt(event->position().toPoint().y()),
               event->modifiers().testFlag(Qt::ShiftModifier));
    QAbstractScrollArea::mousePressEvent(event);
}

void LinesView::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons().testFlag(Qt::LeftButton))
        select(lineAt(event->position().toPoint().y()), true);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void LinesView::keyPressEvent(QKeyEvent *event) {
    QScrollBar *lines = verticalScrollBar();
    QScrollBar *columns = horizontalScrollBar();
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    // This is checked before the key switch, so Ctrl+C copies and goes no further.
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        lines->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        lines->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        lines->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        lines->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Left:
        columns->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        columns->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Home:
        (control ? lines : columns)->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        (control ? lines : columns)->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    default:
        // Other keys go to the base class, which decides for itself whether to accept them.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace segmora
