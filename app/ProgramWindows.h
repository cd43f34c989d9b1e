#pragma once

#include <string>

#include <QStringList>

#include "dialogs/FileTypesDialog.h"
#include "mainwindow/MainWindow.h"
#include "viewer/LogPrinter.h"
#include "viewer/ResultViewer.h"

namespace segmora {

// The program's windows, made and plugged together as the program runs them:
// the main window; the result viewer and its printer, to which a completed
// run hands its log; the file-types dialog; the open dialog with text
// preview; and the shell commands of the settings and help menus (desktop
// launcher, home page, mail, About box). The program makes one; the tests
// and the window benchmark make theirs the same way, so that they drive the
// program's own wiring.
class ProgramWindows {
public:
    // settingsPath: the settings file, loaded by the main window; arguments:
    // the command line, argument 0 being the program; executable: the
    // program's own file (native bytes), which a desktop launcher starts.
    ProgramWindows(std::string settingsPath, const QStringList &arguments, std::string executable);
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    MainWindow &mainWindow() { return main; }
    ResultViewer &resultViewer() { return viewer; }

private:
    // In the order the windows join the program. The dialogs have the main
    // window as their parent, so they stay over it; declared after it, they
    // are destroyed before it.
    MainWindow main;
    ResultViewer viewer;
    LogPrinter printer;
    FileTypesDialog fileTypes;
    std::string executable;
};

} // namespace segmora
