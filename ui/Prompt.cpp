/*
 * Sends every message box through show. A handler installed with setHandler answers in place of a
 * box; without one, makeBox builds a real box and it runs modally. makeBox names the Yes and No
 * buttons from the text table. It places the box at the requested point, or centres it over its
 * parent's window and keeps it on that window's screen. The error helpers build the text for
 * standardError, which shows it with the application's title.
 */
#include "ui/Prompt.h"

#include <algorithm>

#include <QPushButton>
#include <QScreen>

#include "engine/Text.h"
#include "engine/FileError.h"
#include "ui/UiTexts.h"

namespace segmora {

Prompt::Handler &Prompt::currentHandler() {
    // A function-local static: created on first use, shared by every call, and empty until
    // setHandler is called.
    static Handler handler;
    return handler;
}

void Prompt::setHandler(Handler handler) {
    currentHandler() = std::move(handler);
}

QMessageBox *Prompt::makeBox(const PromptRequest &request) {
    // The box starts with no buttons, so that the Yes and No labels come from the program's text
    // table.
    auto *box = new QMessageBox(request.icon, request.caption, request.text, QMessageBox::NoButton,
                                request.parent);
    if (request.yesNo) {
        box->addButton(QMessageBox::Yes)->setText(QString::fromUtf8(Text(TextId::YesButton)));
        box->addButton(QMessageBox::No)->setText(QString::fromUtf8(Text(TextId::NoButton)));
        // With Yes as the default, Enter answers Yes.
        box->setDefaultButton(QMessageBox::Yes);
    } else {
        box->addButton(QMessageBox::Ok);
    }
    if (request.position) {
        box->move(*request.position);
    } else if (request.parent) {
        // Centred over the window it belongs to, but never past the edges of
        // that window's screen (a box wider than a window near the screen's
        // edge would stick out of the screen).
        box->adjustSize();
        const QWidget *owner = request.parent->window();
        // The frame size may not be final before the box is shown, so it is raised to at least the
        // size hint.
        QRect place(QPoint(0, 0), box->frameGeometry().size().expandedTo(box->sizeHint()));
        place.moveCenter(owner->frameGeometry().center());
        if (const QScreen *screen = owner->screen()) {
            const QRect area = screen->availableGeometry();
            // Left is clamped into the screen's free area. For example, with an area 1920 pixels
            // wide and a 400-pixel box centred at left 1700, min(1700, 1919 − 400 + 1) = 1520.
            place.moveLeft(
                std::max(area.left(), std::min(place.left(), area.right() - place.width() + 1)));
            place.moveTop(
                std::max(area.top(), std::min(place.top(), area.bottom() - place.height() + 1)));
        }
        box->move(place.topLeft());
    }
    return box;
}

QMessageBox::StandardButton Prompt::show(const PromptRequest &request) {
    if (currentHandler())
        return currentHandler()(request);
    // The box has no owner to delete it, so the unique_ptr deletes it once exec returns.
    std::unique_ptr<QMessageBox> box(makeBox(request));
    box->exec();
    if (auto *clicked = box->clickedButton())
        return box->standardButton(clicked);
    return QMessageBox::NoButton;
}

QMessageBox::StandardButton Prompt::ok(QWidget *parent, const QString &text, const QString &caption,
                                       QMessageBox::Icon icon) {
    PromptRequest request;
    request.parent = parent;
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    return show(request);
}

QString Prompt::standardErrorText(const QString &message) {
    // An empty message stays empty: there is no last character to end.
    if (message.isEmpty() || message.back() <= QLatin1Char('.'))
        return message;
    return message + QLatin1Char('.');
}

QString Prompt::errorMessage(const std::exception &error) {
    QString message = QString::fromUtf8(error.what());
    // The cast succeeds only for a FileError. Its reason, decoded in the local 8-bit encoding, is
    // added in parentheses, as in "message (reason)".
    if (const auto *fileError = dynamic_cast<const FileError *>(&error);
        fileError && !fileError->Reason.empty())
        message +=
            QStringLiteral(" (") + QString::fromLocal8Bit(fileError->Reason) + QLatin1Char(')');
    return message;
}

void Prompt::standardError(QWidget *parent, const QString &message) {
    ok(parent, standardErrorText(message), QString::fromUtf8(uitexts::ApplicationTitle),
       QMessageBox::Critical);
}

} // namespace segmora
