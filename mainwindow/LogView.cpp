/*
 * Keeps the log's lines in shownLines, calling linesReplaced after a replace or clear and
 * linesAppended after an append.
 */
#include "mainwindow/LogView.h"

namespace segmora {

void LogView::setPlainText(const QString &text) {
    shownLines = LineList(text.split(QLatin1Char('\n')));
    linesReplaced();
}

void LogView::appendLines(const LineList &added) {
    shownLines.append(added);
    linesAppended();
}

void LogView::clear() {
    shownLines.clear();
    linesReplaced();
}

} // namespace segmora
