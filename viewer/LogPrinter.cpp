#include "viewer/LogPrinter.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace segmora {

PageBounds printPageBounds(int lineCount, int fontHeight) {
    // A font size of 0 would give h = 0, a huge one h > 1027 and so L = 0.
    const int h = std::clamp(std::abs(fontHeight), 1, 1027);
    PageBounds bounds;
    bounds.linesPerPage = 1027 / h;
    bounds.pages = std::max(lineCount, 0) / bounds.linesPerPage + 1;
    return bounds;
}

void LogPrinter::fill(const QString &text, const QFont &font) {
    this->text.setPlainText(text);
    QTextDocument *doc = &this->text;
    doc->setDefaultFont(font);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(Qt::black);
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
}

int LogPrinter::lineCount() const {
    const QTextDocument *doc = &text;
    int count = doc->blockCount();
    if (count > 0 && doc->lastBlock().length() <= 1)
        --count; // the empty block after a final line break
    return count;
}

namespace {

// One line of the laid-out text and where its block stands.
struct PrintedLine {
    QTextLine Line;
    QPointF BlockTopLeft;
};

// The laid-out lines in pages of the given height: each page takes the lines
// that fit on it whole, so no line is cut at a page's foot (or drawn there a
// second time). A line taller than a page gets a page of its own.
std::vector<std::vector<PrintedLine>> Paginate(QTextDocument &doc, qreal pageHeight,
                                               std::vector<qreal> &pageTops) {
    std::vector<std::vector<PrintedLine>> pages;
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    qreal pageTop = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QPointF topLeft = layout->blockBoundingRect(block).topLeft();
        QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal top = topLeft.y() + line.y();
            if (pages.empty() ||
                (top + line.height() - pageTop > pageHeight && !pages.back().empty())) {
                pages.emplace_back();
                pageTops.push_back(top);
                pageTop = top;
            }
            pages.back().push_back({line, topLeft});
        }
    }
    return pages;
}

} // namespace

bool LogPrinter::print(QPrinter &printer) {
    printer.setDocName(QString()); // the job's title: always empty
    const std::unique_ptr<QTextDocument> doc(text.clone());
    // Laid out at the printer's own resolution over its printable area: no
    // margin beyond the printer's, lines too long for the width wrap.
    doc->documentLayout()->setPaintDevice(&printer);
    doc->setDocumentMargin(0);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    const QSizeF page = printer.pageRect(QPrinter::DevicePixel).size();
    doc->setTextWidth(page.width());
    std::vector<qreal> pageTops;
    const std::vector<std::vector<PrintedLine>> pages = Paginate(*doc, page.height(), pageTops);

    // The pages the print dialog asked for, in the order it asked for.
    std::vector<int> chosen;
    const bool ranged = printer.printRange() == QPrinter::PageRange;
    for (int p = 1; p <= static_cast<int>(pages.size()); ++p)
        if (!ranged || printer.pageRanges().contains(p))
            chosen.push_back(p);
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(chosen.begin(), chosen.end());
    if (chosen.empty())
        return true; // a range beyond the last page: nothing to print

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setPen(Qt::black);
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(printer.copyCount(), 1);
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (const int p : chosen) {
            if (!first && !printer.newPage())
                return false;
            first = false;
            const qreal top = pageTops[static_cast<size_t>(p - 1)];
            for (const PrintedLine &line : pages[static_cast<size_t>(p - 1)])
                line.Line.draw(&painter, line.BlockTopLeft - QPointF(0, top));
        }
    }
    return painter.end();
}

} // namespace segmora
