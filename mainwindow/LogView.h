#pragma once

#include "ui/LineList.h"
#include "ui/LinesView.h"

namespace segmora {

// The main window's log: the lines a run logs, added as they come, read
// only. However many programs a run finds, adding a line costs next to
// nothing and only the visible lines are drawn.
class LogView : public LinesView {
    Q_OBJECT
public:
    explicit LogView(QWidget *parent = nullptr) : LinesView(parent) {}

    // The lines of text, one per line, replacing all.
    void setPlainText(const QString &text);
    void appendLines(const LineList &added);
    void clear();
    // The lines, joined by line breaks.
    QString toPlainText() const { return shownLines.join(QLatin1Char('\n')); }
    // The lines (a copy shares them).
    const LineList &lines() const { return shownLines; }

    qsizetype lineCount() const override { return shownLines.size(); }

protected:
    QStringList fetchLines(qsizetype first, qsizetype count) const override {
        QStringList drawn = shownLines.mid(first, count);
        for (QString &line : drawn)
            if (line.size() > ShownLength)
                line = shownLine(line);
        return drawn;
    }
    QStringList copiedLines(qsizetype first, qsizetype count) const override {
        return shownLines.mid(first, count);
    }

private:
    // Held compactly: a run of a million programs logs a million lines.
    LineList shownLines;
};

} // namespace segmora
