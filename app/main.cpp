// The program's entry: the display check, the single-instance guard, the
// application object, the program's windows and the message loop.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <unistd.h>

#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include "app/Application.h"
#include "app/InstanceChannel.h"
#include "app/ProgramWindows.h"
#include "app/SignalCloser.h"
#include "app/SingleInstance.h"
#include "engine/Text.h"
#include "engine/Version.h"
#include "settings/Settings.h"
#include "shell/AboutBox.h"
#include "ui/MemoryUse.h"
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

// The file a second start was given (the first argument that holds a "/",
// as the window takes it), made absolute, handed to the running program.
int handToRunningProgram(const std::string &name, int argc, char **argv) {
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.find('/') == std::string::npos)
            continue;
        file = arg;
        if (file.front() != '/') {
            char *current = getcwd(nullptr, 0);
            if (current != nullptr) {
                file = std::string(current) + "/" + file;
                std::free(current);
            }
        }
        break;
    }
    if (segmora::InstanceChannel::send(segmora::SingleInstance::socketPath(name), file))
        return 0;
    if (file.empty())
        return 0; // nothing lost: the running program is simply not raised
    std::fprintf(stderr, "segmora: already running, and it did not take %s\n", file.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    segmora::GiveLargeBlocksBack();
    segmora::SetLanguage(segmora::CommandLineLanguage());
    if (const int status = answerCommandLine(argc, argv); status >= 0)
        return status;
    if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        std::fputs(segmora::Text(segmora::TextId::NoDisplay), stderr);
        return 1;
    }

    const std::string executable = segmora::executablePath(argc > 0 ? argv[0] : "segmora");
    // A second copy started from an executable of the same file name hands
    // its file (or, without one, just a knock) to the first, which takes it
    // as a drop and comes to the front, and ends here.
    const std::string name = segmora::fileNameOf(executable);
    segmora::SingleInstance guard(name);
    if (guard.result() == segmora::SingleInstance::State::HeldElsewhere)
        return handToRunningProgram(name, argc, argv);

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
        // Files handed over by second starts, while this program holds the
        // single-instance lock.
        std::unique_ptr<segmora::InstanceChannel> channel;
        if (guard.result() == segmora::SingleInstance::State::Acquired) {
            channel = std::make_unique<segmora::InstanceChannel>(
                segmora::SingleInstance::socketPath(name));
            QObject::connect(channel.get(), &segmora::InstanceChannel::handed, &mainWindow,
                             &segmora::MainWindow::takeHandedFile);
        }
        mainWindow.show();
        app.exec();
    } catch (const std::exception &error) {
        segmora::Prompt::standardError(nullptr, segmora::Prompt::errorMessage(error));
    } catch (...) {
        segmora::Prompt::standardError(nullptr, QString());
    }
    return 0;
}
