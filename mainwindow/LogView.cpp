#include "mainwindow/LogView.h"

namespace segmora {

void LogView::setPlainText(const QString &text) {
    shownLines = text.split(QLatin1Char('\n'));
    linesReplaced();
}

void LogView::appendLines(const QStringList &added) {
    shownLines += added;
    linesAppended();
}

void LogView::clear() {
    shownLines.clear();
    linesReplaced();
}

} // namespace segmora
