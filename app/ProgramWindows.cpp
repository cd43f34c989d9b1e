#include "app/ProgramWindows.h"

#include <optional>
#include <utility>

#include "dialogs/PreviewOpenDialog.h"
#include "shell/AboutBox.h"
#include "shell/DesktopLauncher.h"
#include "shell/HelpLinks.h"
#include "ui/DisplayText.h"

namespace segmora {

namespace {

// What the viewer reaches of the main window: the last run's List.log and
// the main window's log.
ResultViewerLinks viewerLinks(MainWindow &main) {
    ResultViewerLinks links;
    links.saveListLog = [&main](std::string_view bytes) {
        main.division().WriteListLog(bytes);
        return main.division().ListLogPath();
    };
    links.clearMainLog = [&main] { main.division().ClearLog(); };
    return links;
}

} // namespace

ProgramWindows::ProgramWindows(std::string settingsPath, const QStringList &arguments,
                               std::string executable)
    : main(std::move(settingsPath), arguments), viewer(main.settings, viewerLinks(main), &main),
      fileTypes(main.settings, &main), executable(std::move(executable)) {
    viewer.setLogPrinter(printer);
    // A completed run hands its log and its calls over and shows the viewer
    // modally; the viewer's Back button empties the main window's log. The
    // log handed over is the division's own (Division::Log), which the
    // division reads no more once its run is over and empties at the next
    // run's start: the viewer takes it rather than a copy, which would cost
    // a run of a million programs a tenth of a second and its size again.
    main.plugins.resultViewer = [this](const std::vector<std::string> &log,
                                       const LineList &lines, TextEncoding encoding) {
        std::vector<std::string> taken;
        if (&log == &main.division().Log)
            taken.swap(main.division().Log);
        else
            taken = log;
        viewer.handOff(std::move(taken), lines, encoding);
        // The reports go to the viewer as the log does: the run has no
        // further use for them.
        viewer.showCalls(std::move(main.division().CallLines), encoding);
        viewer.showChanges(std::move(main.division().ChangeLines), encoding);
        viewer.exec();
    };
    // The file-types dialog edits the main window's user-type settings; the
    // open dialog with text preview chooses the input file.
    main.plugins.fileTypesDialog = [this] { fileTypes.exec(); };
    main.plugins.openDialog = [](QWidget *parent,
                                 const OpenFileRequest &request) -> std::optional<OpenFileResult> {
        PreviewOpenDialog dialog(parent, request.filter, request.initialFolder, request.filterIndex,
                                 request.title, request.defaultExtension);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedPath().isEmpty())
            return std::nullopt;
        return OpenFileResult{dialog.selectedPath(), dialog.selectedFilterIndex()};
    };
    // The settings and help menus' shell commands.
    main.plugins.desktopShortcut = [this] { makeDesktopLauncher(fromNative(this->executable)); };
    main.plugins.homePage = [this] { openHomePage(&main, fromNative(this->executable)); };
    main.plugins.mail = [this] { openMailAddress(&main); };
    main.plugins.versionBox = [this] { showAbout(&main); };
}

} // namespace segmora
