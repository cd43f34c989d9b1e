// The program's entry: the display check, the single-instance guard, the
// application object, the main window and the message loop.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include "app/Application.h"
#include "app/SignalCloser.h"
#include "app/SingleInstance.h"
#include "dialogs/FileTypesDialog.h"
#include "dialogs/PreviewOpenDialog.h"
#include "mainwindow/MainWindow.h"
#include "settings/Settings.h"
#include "shell/AboutBox.h"
#include "shell/DesktopLauncher.h"
#include "shell/HelpLinks.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"
#include "viewer/LogPrinter.h"
#include "viewer/ResultViewer.h"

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
        // The viewer, the log printer and the file-types dialog are created
        // after the main window, in that order, as their windows join the
        // program.
        segmora::MainWindow mainWindow(segmora::PrepareSettingsFile(executable), app.arguments());
        // The settings and help menus' shell commands.
        mainWindow.plugins.desktopShortcut = [&] {
            segmora::makeDesktopLauncher(segmora::fromNative(executable));
        };
        mainWindow.plugins.homePage = [] { segmora::openHomePage(); };
        mainWindow.plugins.mail = [&] { segmora::openMailAddress(&mainWindow); };
        mainWindow.plugins.versionBox = [&] {
            segmora::showAbout(&mainWindow, QString::fromStdString(mainWindow.version));
        };
        // The result viewer and its printer; a completed run hands its log
        // over and shows the viewer modally, whose Back button empties the
        // main window's log.
        segmora::ResultViewerLinks viewerLinks;
        viewerLinks.saveListLog = [&](std::string_view bytes) {
            mainWindow.division().WriteListLog(bytes);
            return mainWindow.division().ListLogPath();
        };
        viewerLinks.clearMainLog = [&] { mainWindow.division().ClearLog(); };
        segmora::ResultViewer resultViewer(mainWindow.settings, viewerLinks, &mainWindow);
        segmora::LogPrinter logPrinter;
        resultViewer.setLogPrinter(logPrinter);
        mainWindow.plugins.resultViewer = [&](const std::vector<std::string> &log,
                                              segmora::TextEncoding encoding) {
            resultViewer.handOff(log, encoding);
            resultViewer.showCalls(mainWindow.division().CallLines, encoding);
            resultViewer.exec();
        };
        // The file-types dialog edits the main window's user-type settings;
        // the open dialog with text preview chooses the input file.
        segmora::FileTypesDialog fileTypesDialog(mainWindow.settings, &mainWindow);
        mainWindow.plugins.fileTypesDialog = [&] { fileTypesDialog.exec(); };
        mainWindow.plugins.openDialog =
            [](QWidget *parent,
               const segmora::OpenFileRequest &request) -> std::optional<segmora::OpenFileResult> {
            segmora::PreviewOpenDialog dialog(parent, request.filter, request.initialFolder,
                                              request.filterIndex, request.title,
                                              request.defaultExtension);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedPath().isEmpty())
                return std::nullopt;
            return segmora::OpenFileResult{dialog.selectedPath(), dialog.selectedFilterIndex()};
        };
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
