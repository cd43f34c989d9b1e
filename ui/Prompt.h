#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QMessageBox>
#include <QPoint>
#include <QString>

class QWidget;

namespace segmora {

// Every message box of the program goes through Prompt::show, so that tests
// can answer a box without a modal loop and read back what it said.
struct PromptRequest {
    QWidget *parent = nullptr;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool yesNo = false;             // "はい(&Y)" / "いいえ(&N)"; otherwise OK only
    std::optional<QPoint> position; // top-left corner in screen coordinates
};

class Prompt {
public:
    // Shows the box modally and returns QMessageBox::Ok, Yes, No, or
    // NoButton when it was closed some other way.
    static QMessageBox::StandardButton show(const PromptRequest &request);
    // An OK-only box: the common case of show.
    static QMessageBox::StandardButton ok(QWidget *parent, const QString &text,
                                          const QString &caption, QMessageBox::Icon icon);

    // Tests install a handler that answers instead of a real box; an empty
    // handler brings the real boxes back.
    using Handler = std::function<QMessageBox::StandardButton(const PromptRequest &)>;
    static void setHandler(Handler handler);

    // The standard error box: caption "Segmora", stop icon, OK; the message
    // ends with "." unless its last character is "." or sorts below it.
    static void standardError(QWidget *parent, const QString &message);
    static QString standardErrorText(const QString &message);
    // What a failure says: its message, and for a failed file operation the
    // system's reason after it in parentheses, as the command line says it.
    static QString errorMessage(const std::exception &error);

    // The real box a request describes, not yet shown (tests inspect it).
    static QMessageBox *makeBox(const PromptRequest &request);

private:
    static Handler &currentHandler();
};

} // namespace segmora
