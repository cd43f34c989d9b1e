#pragma once

#include <QFont>
#include <QPrinter>
#include <QString>
#include <QWidget>

class QTextEdit;

namespace segmora {

// Lines per page and pages of a printout of lineCount lines in a font
// fontHeight screen pixels high. The height counts as its magnitude and is
// bounded to 1..1027, so that neither division can fail.
struct PageBounds {
    int linesPerPage = 1; // L = 1027 div h
    int pages = 1;        // P = N div L + 1
};
PageBounds printPageBounds(int lineCount, int fontHeight);

// The printer of the log: a window that is never shown; it owns the two print buffers and
// the program's one printer, whose set-up lasts until the program ends.
class LogPrinter : public QWidget {
    Q_OBJECT
public:
    explicit LogPrinter(QWidget *parent = nullptr);

    // Puts text into the print buffer (printBuffer) in the given font, black.
    void fill(const QString &text, const QFont &font);
    // The lines the print buffer holds; a final line break ends the last
    // line rather than starting an empty one.
    int lineCount() const;

    // Prints the print buffer as one job with an empty title, over the
    // printer's whole printable area, with no header, footer or page numbers;
    // long lines wrap, a line is never cut at a page's foot, and each copy
    // the printer cannot make itself is printed again. The page range and
    // the page order chosen in the print dialog are honoured. False when the
    // printer could not be opened (nothing printed).
    bool print(QPrinter &printer);

    QTextEdit *printBuffer = nullptr; // the print buffer
    QTextEdit *secondBuffer =
        nullptr; // the second buffer; the print dialog offers no mode using it
    QPrinter printer{QPrinter::HighResolution};
};

} // namespace segmora
