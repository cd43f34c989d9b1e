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

    // The longest line shown, in bytes: longer ones are cut for display.
    static constexpr size_t MaxLineBytes = 64 * 1024;

protected:
    QStringList fetchLines(qsizetype first, qsizetype count) const override;

private:
    const InputText *input = nullptr;
};

} // namespace segmora
