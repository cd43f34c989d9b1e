#include "app/Application.h"

#include <exception>

#include "ui/Prompt.h"
#include "ui/UiTexts.h"

namespace segmora {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {
    // The application title. No display name is set: Qt would append it to
    // every window caption.
    setApplicationName(QString::fromUtf8(uitexts::ApplicationTitle));
}

bool Application::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        Prompt::standardError(activeWindow(), Prompt::errorMessage(error));
    } catch (...) {
        Prompt::standardError(activeWindow(), QString());
    }
    return false;
}

} // namespace segmora
