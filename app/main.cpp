// The program's entry: the display check, the single-instance guard, the
// application object, the program's windows and the message loop.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include "app/Application.h"
#include "app/ProgramWindows.h"
#include "app/SignalCloser.h"
#include "app/SingleInstance.h"
#include "engine/Text.h"
#include "engine/Version.h"
#include "settings/Settings.h"
#include "shell/AboutBox.h"
#include "ui/Prompt.h"

namespace {

bool Set(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// --help and --version are answered on standard output before any window
// or display is needed, wherever they stand among the arguments.
int answerCommandLine(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(segmora::Text(segmora::TextId::WindowUsage), stdout);
        } else if (arg == "--version" || arg == "-V") {
            std::fprintf(stdout,
                         "segmora (Segmora) %s\n"
                         "Copyright (C) 2026 The Segmora developers\n"
                         "License GPLv3+: GNU GPL version 3 or later "
                         "<https://gnu.org/licenses/gpl.html>.\n"
                         "This is free software: you are free to change and redistribute it.\n"
                         "There is NO WARRANTY, to the extent permitted by law.\n",
                         segmora::ProgramVersion);
        } else {
            continue;
        }
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    segmora::SetLanguage(segmora::CommandLineLanguage());
    if (const int status = answerCommandLine(argc, argv); status >= 0)
        return status;
    if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        std::fputs(segmora::Text(segmora::TextId::NoDisplay), stderr);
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
    QTranslator qtTexts;
    try {
        const std::string settingsFile = segmora::PrepareSettingsFile(executable);
        // The interface language: the settings file's choice, else the
        // locale's. Qt's own parts (the file dialog's labels, standard
        // buttons, the names of file types) speak it too.
        segmora::SetLanguage(segmora::WindowLanguage(settingsFile));
        if (segmora::CurrentLanguage() == segmora::Language::Japanese) {
            QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
            if (qtTexts.load(QStringLiteral("qtbase_ja"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                app.installTranslator(&qtTexts);
        } else {
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        }
        segmora::SignalCloser closer;
        app.setWindowIcon(segmora::programIcon());
        segmora::ProgramWindows windows(settingsFile, app.arguments(), executable);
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
