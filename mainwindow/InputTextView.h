#pragma once

#include "ui/LinesView.h"

namespace segmora {

class InputText;

// The main window's view of the loaded input: the whole text, however large,
// read only, fetched from the input (its lines, shown in the input's
// encoding) as the view scrolls, so that it costs the view no memory.
class InputTextView : public LinesView {
    Q_OBJECT
public:
    explicit InputTextView(QWidget *parent = nullptr) : LinesView(parent) {}

    // The text shown (nullptr: none). It must stay until it is replaced;
    // call refresh() whenever it is loaded, counted or emptied.
    void setInput(const InputText *input);
    // Shows the input as it is now, from its top.
    void refresh() { linesReplaced(); }

    qsizetype lineCount() const override;

    // The most of a line copied, in bytes: longer ones are cut.
    static constexpr size_t MaxLineBytes = 64 * 1024;
    // The most of a line read to be drawn, in bytes: ShownLength characters
    // of any encoding fit. A longer line is drawn cut with "…" and its
    // length in bytes (a line of the input file, as a file viewer counts it).
    static constexpr size_t ShownBytes = 4 * ShownLength + 4;

protected:
    QStringList fetchLines(qsizetype first, qsizetype count) const override;
    QStringList copiedLines(qsizetype first, qsizetype count) const override;

private:
    const InputText *input = nullptr;
};

} // namespace segmora
