#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace segmora {

// Lines of text held compactly: their characters one after another in one
// string, and where each line ends. A log of a million lines costs its
// characters and eight bytes a line, rather than a string and its heap
// block each. Copies share the lines until one of them is changed, as Qt's
// containers do, so that a copy can be handed to another thread.
class LineList {
public:
    LineList() = default;
    // The lines of a list, in its order (implicit: wherever lines are
    // wanted, a list of them will do).
    LineList(const QStringList &lines); // NOLINT(google-explicit-constructor)

    qsizetype size() const { return ends.size(); }
    bool isEmpty() const { return ends.isEmpty(); }
    // Line i, valid until the list is next changed.
    QStringView view(qsizetype i) const {
        const qsizetype begin = i == 0 ? 0 : ends[i - 1];
        return QStringView(text).mid(begin, ends[i] - begin);
    }
    QString at(qsizetype i) const { return view(i).toString(); }
    qsizetype lengthOf(qsizetype i) const { return ends[i] - (i == 0 ? 0 : ends[i - 1]); }

    void append(QStringView line) {
        text.append(line);
        ends.append(text.size());
    }
    void append(const LineList &lines);
    void clear() {
        text.clear();
        ends.clear();
    }
    // Gives back the room kept for lines to come.
    void squeeze() {
        text.squeeze();
        ends.squeeze();
    }

    // count lines from first, as a list (fewer at the end; counted from a
    // first before the list's start, as QList::mid counts).
    QStringList mid(qsizetype first, qsizetype count) const;
    QString join(QChar separator) const;
    QStringList toStringList() const { return mid(0, size()); }

    // Whether both hold one and the same copy of their lines.
    bool sharesWith(const LineList &other) const {
        return text.constData() == other.text.constData() &&
               ends.constData() == other.ends.constData();
    }
    // Whether no copy shares the lines.
    bool isDetached() const { return text.isDetached() && ends.isDetached(); }
    friend bool operator==(const LineList &a, const LineList &b) {
        return a.ends == b.ends && a.text == b.text;
    }

private:
    QString text;
    QList<qsizetype> ends; // ends[i]: where line i ends in text
};

} // namespace segmora
