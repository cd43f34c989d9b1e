#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "ui/LineList.h"
#include "ui/LinesView.h"

class QEvent;

namespace segmora {

// The lines of a page, held once: head lines, the entries, foot lines. The
// entries are a range of a list shared with whoever else holds it (the
// viewer's other pages, the main window's log), taken in the list's order,
// through a shared permutation of the range (a sort), or that backwards.
struct PageLines {
    QStringList head;
    LineList source;
    qsizetype first = 0; // the entries: source[first] .. source[first + count - 1]
    qsizetype count = 0;
    // Entry k is source[first + (*order)[k]] (null: source[first + k]).
    std::shared_ptr<const std::vector<qsizetype>> order;
    bool reversed = false; // entry k is the one counted k from the end
    QStringList foot;

    // The lines of a list, all of them, in its order.
    static PageLines of(LineList lines);

    qsizetype size() const { return head.size() + count + foot.size(); }
    QString at(qsizetype row) const;
    qsizetype lengthOf(qsizetype row) const;
    // The index in source of the line at row; -1 for a head or foot line.
    qsizetype sourceIndex(qsizetype row) const;
    // The whole text: each line followed by a line break.
    QString joined() const;
    // The longest line, in characters.
    qsizetype longest() const;
};

// A page of the result viewer for a large text: draws only the visible rows,
// each line cut to ShownLength characters, so that a page of a million lines
// or of one line of megabytes is shown at once and costs no more memory than
// its lines. Lines are selected and copied whole (Ctrl+C, copy()), never
// cut. The view itself is never edited: on an editable page a key that
// would change the text (a character, Enter, Backspace, Delete, Cut, Paste,
// Undo, an input method's text) emits editStarted with the event, for the
// viewer to put the text into an editor and hand it the event.
class PageView : public LinesView {
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    void setLines(PageLines lines);
    // Empties the view, handing back the lines it showed.
    PageLines takeLines();
    const PageLines &lines() const { return pageLines; }
    void setEditable(bool editable);

    qsizetype lineCount() const override { return pageLines.size(); }

signals:
    void editStarted(QEvent *event);

protected:
    QStringList fetchLines(qsizetype first, qsizetype count) const override;
    QStringList copiedLines(qsizetype first, qsizetype count) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    PageLines pageLines;
    bool editable = false;
};

} // namespace segmora
