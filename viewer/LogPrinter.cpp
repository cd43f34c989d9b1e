#include "viewer/LogPrinter.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "ui/DisplayText.h"
#include "viewer/ViewerTexts.h"

namespace segmora {

PageBounds printPageBounds(int lineCount, int fontHeight) {
    // A font size of 0 would give h = 0, a huge one h > 1027 and so L = 0.
    const int h = std::clamp(std::abs(fontHeight), 1, 1027);
    PageBounds bounds;
    bounds.linesPerPage = 1027 / h;
    bounds.pages = std::max(lineCount, 0) / bounds.linesPerPage + 1;
    return bounds;
}

LogPrinter::LogPrinter(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("logPrinter"));
    setWindowTitle(QString::fromUtf8(viewertexts::PrinterCaption));
    QFont formFont = gothicProportionalFont(12);
    formFont.setPointSize(9);
    setFont(formFont);
    resize(768, 400);

    printBuffer = new QTextEdit(this);
    printBuffer->setObjectName(QStringLiteral("printBuffer"));
    printBuffer->setGeometry(0, 0, 768, 200);
    secondBuffer = new QTextEdit(this);
    secondBuffer->setObjectName(QStringLiteral("secondBuffer"));
    secondBuffer->setGeometry(0, 200, 768, 200);
    for (QTextEdit *edit : {printBuffer, secondBuffer}) {
        edit->setAcceptRichText(true);
        edit->setLineWrapMode(QTextEdit::WidgetWidth);
        edit->setPlainText(QString());
    }
}

void LogPrinter::fill(const QString &text, const QFont &font) {
    printBuffer->setPlainText(text);
    QTextDocument *doc = printBuffer->document();
    doc->setDefaultFont(font);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(Qt::black);
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
}

int LogPrinter::lineCount() const {
    const QTextDocument *doc = printBuffer->document();
    int count = doc->blockCount();
    if (count > 0 && doc->lastBlock().length() <= 1)
        --count; // the empty block after a final line break
    return count;
}

bool LogPrinter::print(QPrinter &printer) {
    printer.setDocName(QString()); // the job's title: always empty
    const std::unique_ptr<QTextDocument> doc(printBuffer->document()->clone());
    // Laid out at the printer's own resolution over its printable area: no
    // margin beyond the printer's, lines too long for the width wrap.
    doc->documentLayout()->setPaintDevice(&printer);
    doc->setDocumentMargin(0);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    const QSizeF page = printer.pageRect(QPrinter::DevicePixel).size();
    doc->setPageSize(page);

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(printer.copyCount(), 1);
    const int pages = doc->pageCount();
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int p = 0; p < pages; ++p) {
            if (!first && !printer.newPage())
                return false;
            first = false;
            painter.save();
            const QRectF clip(0, p * page.height(), page.width(), page.height());
            painter.translate(0, -clip.top());
            painter.setClipRect(clip);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = clip;
            context.palette.setColor(QPalette::Text, Qt::black);
            doc->documentLayout()->draw(&painter, context);
            painter.restore();
        }
    }
    return painter.end();
}

} // namespace segmora
