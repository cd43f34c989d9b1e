/*
 * Holds a refusal predicate and a callback for one widget: the constructor parents the filter to
 * the widget and installs it, and eventFilter checks each character of a key press's text against
 * the predicate.
 */
#include "ui/RefusedCharacters.h"

#include <utility>

#include <QKeyEvent>
#include <QWidget>

namespace segmora {

RefusedCharacters::RefusedCharacters(QWidget *field, Predicate refused,
                                     std::function<void()> onRefused)
    : QObject(field), refused(std::move(refused)), onRefused(std::move(onRefused)) {
    field->installEventFilter(this);
}

RefusedCharacters::Predicate RefusedCharacters::anyOf(const QString &set) {
    // The set is captured by value, so the predicate outlives the caller's string.
    return [set](QChar character) { return set.contains(character); };
}

bool RefusedCharacters::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Backspace and Enter carry a control character as their text; they
    // type nothing.
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
        key->key() == Qt::Key_Enter)
        return QObject::eventFilter(watched, event);
    for (const QChar character : key->text()) {
        if (refused(character)) {
            if (onRefused)
                onRefused();
            // Returning true stops the press before the field sees it, so onRefused runs once
            // however many characters are refused.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace segmora
