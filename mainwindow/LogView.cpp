#include "mainwindow/LogView.h"

namespace segmora {

void LogView::setPlainText(const QString &text) {
    lines = text.split(QLatin1Char('\n'));
    linesReplaced();
}

void LogView::appendLines(const QStringList &added) {
    lines += added;
    linesAppended();
}

void LogView::clear() {
    lines.clear();
    linesReplaced();
}

} // namespace segmora
