#pragma once

#include <functional>

#include <QObject>
#include <QString>

class QWidget;

namespace segmora {

// Keeps characters out of a text field as they are typed: a key press whose
// text holds a character the predicate refuses is dropped whole, and
// onRefused is called once for it (to say why). Keys that type nothing
// (arrows, Backspace, Enter) pass. Text set by the program or pasted is left
// alone. The filter is installed on the field and owned by it.
class RefusedCharacters : public QObject {
public:
    using Predicate = std::function<bool(QChar)>;

    RefusedCharacters(QWidget *field, Predicate refused, std::function<void()> onRefused);

    // The predicate that refuses exactly the characters of the set.
    static Predicate anyOf(const QString &set);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Predicate refused;
    std::function<void()> onRefused;
};

} // namespace segmora
