/*
 * Shows the attached input's lines, fetched on demand and converted from the input's encoding.
 * Drawn lines are read capped at ShownBytes and shortened through shownLine; copied lines are
 * capped at MaxLineBytes.
 */
#include "mainwindow/InputTextView.h"

#include "engine/InputText.h"
#include "ui/DisplayText.h"

namespace segmora {

void InputTextView::setInput(const InputText *text) {
    input = text;
    refresh();
}

qsizetype InputTextView::lineCount() const {
    return input ? static_cast<qsizetype>(input->LineCount()) : 0;
}

QStringList InputTextView::fetchLines(qsizetype first, qsizetype count) const {
    QStringList lines;
    // A missing input, a negative first line or a count of zero or less yields no lines.
    if (!input || first < 0 || count <= 0)
        return lines;
    std::vector<std::uint64_t> lengths;
    const std::vector<std::string> read =
        input->Lines(static_cast<size_t>(first), static_cast<size_t>(count), ShownBytes, &lengths);
    for (size_t k = 0; k < read.size(); ++k) {
        const QString line = fromInputBytes(read[k], input->Encoding());
        // A line is cut when the file held more bytes than were read (lengths[k] is its full
        // length) or when its decoded text exceeds ShownLength characters.
        lines << (lengths[k] > read[k].size() || line.size() > ShownLength
                      ? shownLine(line, static_cast<qint64>(lengths[k]))
                      : line);
    }
    return lines;
}

QStringList InputTextView::copiedLines(qsizetype first, qsizetype count) const {
    QStringList lines;
    if (!input || first < 0 || count <= 0)
        return lines;
    for (const std::string &line :
         input->Lines(static_cast<size_t>(first), static_cast<size_t>(count), MaxLineBytes))
        lines << fromInputBytes(line, input->Encoding());
    return lines;
}

} // namespace segmora
