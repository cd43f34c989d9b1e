#pragma once

#include <QFont>
#include <QPrinter>
#include <QString>
#include <QTextDocument>

namespace segmora {

// Lines per page and pages of a printout of lineCount lines in a font
// fontHeight screen pixels high, as the print dialog offers them: a page
// holds 1027 pixels of text. The height counts as its magnitude and is
// bounded to 1..1027, so that neither division can fail.
struct PageBounds {
    int linesPerPage = 1; // 1027 / fontHeight, rounded down
    int pages = 1;        // lineCount / linesPerPage, rounded down, plus one
};
PageBounds printPageBounds(int lineCount, int fontHeight);

// The printer of the log: the text to print, as a document, and the
// program's one printer, whose set-up lasts until the program ends.
class LogPrinter {
public:
    // Makes text the document to print, in the given font, black.
    void fill(const QString &text, const QFont &font);
    // The lines the document holds; a final line break ends the last line
    // rather than starting an empty one.
    int lineCount() const;
    // The document fill made.
    const QTextDocument &document() const { return text; }

    // Prints the document as one job with an empty title, over the
    // printer's whole printable area, with no header, footer or page numbers;
    // long lines wrap, a line is never cut at a page's foot, and each copy
    // the printer cannot make itself is printed again. The page range and
    // the page order chosen in the print dialog are honoured. False when the
    // printer could not be opened (nothing printed).
    bool print(QPrinter &printer);

    QPrinter printer{QPrinter::HighResolution};

private:
    QTextDocument text;
};

} // namespace segmora
