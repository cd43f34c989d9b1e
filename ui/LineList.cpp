/*
 * Implements the parts of LineList that loop over lines: building from a list, appending another
 * list, slicing and joining. Each relies on ends holding every line's end as a running offset into
 * the one text string.
 */
#include "ui/LineList.h"

#include <algorithm>

namespace segmora {

LineList::LineList(const QStringList &lines) {
    // Summing the lengths first lets text and ends each allocate once.
    qsizetype length = 0;
    for (const QString &line : lines)
        length += line.size();
    text.reserve(length);
    ends.reserve(lines.size());
    for (const QString &line : lines)
        append(line);
}

void LineList::append(const LineList &lines) {
    // Into an empty list, plain assignment shares the other list's storage rather than copying its
    // characters.
    if (isEmpty()) {
        *this = lines;
        return;
    }
    // The other list's ends count from the start of its own text, so each is shifted by this
    // text's length. For example, "ab", "c" (ends 2, 3) plus "de" (ends 2) gives ends 2, 3, 5.
    const qsizetype offset = text.size();
    text.append(lines.text);
    ends.reserve(ends.size() + lines.ends.size());
    for (const qsizetype end : lines.ends)
        ends.append(offset + end);
}

QStringList LineList::mid(qsizetype first, qsizetype count) const {
    QStringList lines;
    // As QList::mid: lines before the first are none, but count from there.
    if (first < 0) {
        // For example, mid(-2, 5) becomes mid(0, 3).
        count += first;
        first = 0;
    }
    first = std::min(first, size());
    const qsizetype end = std::min(size(), first + std::max<qsizetype>(count, 0));
    lines.reserve(end - first);
    for (qsizetype i = first; i < end; ++i)
        lines.append(at(i));
    return lines;
}

QString LineList::join(QChar separator) const {
    if (isEmpty())
        return QString();
    QString joined;
    // A list of n lines needs n − 1 separators.
    joined.reserve(text.size() + size() - 1);
    for (qsizetype i = 0; i < size(); ++i) {
        if (i > 0)
            joined.append(separator);
        joined.append(view(i));
    }
    return joined;
}

} // namespace segmora
