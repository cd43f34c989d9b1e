// The program's entry: the display check, the single-instance guard, the
// application object, the program's windows and the message loop.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include "app/Application.h"
#include "app/ProgramWindows.h"
#include "app/SignalCloser.h"
#include "app/SingleInstance.h"
#include "settings/Settings.h"
#include "shell/AboutBox.h"
#include "ui/Prompt.h"

namespace {

bool Set(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

int main(int argc, char **argv) {
    if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        std::fputs("segmora: no display found; start it in a desktop session, or divide a file "
                   "on the command line with segmora-split.\n",
                   stderr);
        return 1;
    }

    const std::string executable = segmora::executablePath(argc > 0 ? argv[0] : "segmora");
    // A second copy started from an executable of the same file name ends
    // here, silently; the first one is left alone.
    segmora::SingleInstance guard(segmora::fileNameOf(executable));
    if (guard.result() == segmora::SingleInstance::State::HeldElsewhere)
        return 0;

    // Made before the guarded part, so that an error escaping the loop can
    // still be shown.
    segmora::Application app(argc, argv);
    // The program speaks Japanese, so Qt's own parts (the file dialog's
    // labels, standard buttons, the names of file types) do too, whatever the
    // session's language.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ja"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    try {
        segmora::SignalCloser closer;
        app.setWindowIcon(segmora::programIcon());
        segmora::ProgramWindows windows(segmora::SettingsPath(executable), app.arguments(),
                                        executable);
        segmora::MainWindow &mainWindow = windows.mainWindow();
        QObject::connect(&closer, &segmora::SignalCloser::closeRequested, &mainWindow,
                         &segmora::MainWindow::closeForSystem);
        mainWindow.show();
        app.exec();
    } catch (const std::exception &error) {
        segmora::Prompt::standardError(nullptr, QString::fromUtf8(error.what()));
    } catch (...) {
        segmora::Prompt::standardError(nullptr, QString());
    }
    return 0;
}
