#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QStringList>

namespace segmora {

// A read-only view of lines, however many: it draws just the lines that are
// visible, fetching them as it scrolls, so that a long text opens at once
// and grows at no cost. The usual keys scroll it (arrows, Page Up/Down,
// Home/End, Ctrl+Home/End); lines are selected with the mouse, or with Shift
// and a click, and copied with Ctrl+C. A subclass holds the lines.
class LinesView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LinesView(QWidget *parent = nullptr);

    virtual qsizetype lineCount() const = 0;
    // The line at the top of the view, counted from 0.
    qsizetype firstVisibleLine() const;
    // The lines the view shows now, as it shows them.
    QStringList visibleLines() const;
    // The lines selected, one per line (empty when none are), as they are
    // copied (copiedLines).
    QString selectedText() const;
    // The selected lines, from *first to *last (counted from 0); false when
    // none are.
    bool selectedLines(qsizetype *first, qsizetype *last) const;
    // Puts the selected lines on the clipboard (Ctrl+C); nothing when none
    // are selected.
    void copy() const;

    // The characters drawn of a line: about a screenful at the smallest
    // sizes, so that a line of megabytes costs no more to draw than a short
    // one. A longer line is drawn cut there with "…" and its whole length
    // after it, e.g. "O1 (……)…[5000]"; the cut is only drawn, copies (and
    // the viewer's saves and prints) take the whole line.
    static constexpr qsizetype ShownLength = 1000;
    // line as drawn; wholeLength: the length to tell when line was cut
    // before (-1: line is whole, its length in characters is told).
    static QString shownLine(const QString &line, qint64 wholeLength = -1);

protected:
    // Up to count lines from first on, as they are to be shown.
    virtual QStringList fetchLines(qsizetype first, qsizetype count) const = 0;
    // Up to count lines from first on, as a copy takes them: as they are
    // shown unless a subclass shows them otherwise (cut, say).
    virtual QStringList copiedLines(qsizetype first, qsizetype count) const {
        return fetchLines(first, count);
    }
    // After the lines were replaced: shows them from the top, nothing
    // selected.
    void linesReplaced();
    // After lines were added at the end: the view stays where it is, or, when
    // it showed the last line, goes on showing the last line.
    void linesAppended();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;

private:
    int lineHeight() const;
    int rowsShown() const; // lines that fit whole in the viewport
    void updateScrollBars();
    void ensureLoaded() const;
    qsizetype lineAt(int y) const;
    void select(qsizetype line, bool extend);

    // The lines fetched last: from cachedFirst on.
    mutable qsizetype cachedFirst = -1;
    mutable QStringList cached;
    mutable int widest = 0; // the widest line seen, in pixels
    qsizetype anchor = -1;  // selected lines: from anchor to current
    qsizetype current = -1;
};

} // namespace segmora
