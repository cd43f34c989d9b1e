#pragma once

#include <functional>
#include <string>

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "engine/Division.h"
#include "engine/RunRequest.h"
#include "mainwindow/MainWindowPlugins.h"
#include "mainwindow/WindowRunHost.h"
#include "settings/Settings.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace segmora {

class InputTextView;
class LogView;

// The main window: the input file, the output folder and the lead letter of
// a division run, its Start, Abort and Exit buttons, the option menu, and the
// input and log views. Start hands the run its request (the fields and the
// options); the run shows itself in the window through WindowRunHost. The
// window holds the settings the program keeps between sessions and saves
// them at every close.
class MainWindow : public QMainWindow {
    Q_OBJECT

    // Declared first: the seams below refer into it, the division uses it.
    WindowRunHost runHost;

public:
    // settingsPath: the settings file, loaded here; arguments: the command
    // line, argument 0 being the program.
    MainWindow(std::string settingsPath, const QStringList &arguments,
               const MainWindowPlugins &plugins = {}, QWidget *parent = nullptr);

    Division &division() { return divisionRun; }
    const std::string &settingsPath() const { return settingsFile; }
    // Whether the screen saver is allowed (false while a run holds it off).
    bool screenSaverActive() const { return runHost.screenSaverActive(); }

    MainWindowPlugins plugins;

    // The settings, loaded at construction and saved at every close; the
    // other windows read and change them through this object.
    SettingsFields settings;

    // The program's version, set when the window is first shown.
    std::string version;

    // A file handed over by a second start of the program (empty: none): taken
    // as a drop onto the window would be, and the window brought to the front.
    void takeHandedFile(const QString &path);

    // A close request of the system (a signal, the session's end) rather
    // than of a person: nobody may be there to answer a box.
    void closeForSystem();
    // Where a failure is reported when nobody may see a box; standard error
    // unless replaced (tests).
    std::function<void(const QString &text)> consoleReport;

    // Test seams of the run's host (WindowRunHost::pumpIntervalMs, onLine),
    // and the host.
    int &pumpIntervalMs = runHost.pumpIntervalMs;
    std::function<void(int line)> &onLine = runHost.onLine;
    RunHost &host = runHost;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    void loadSettingsAndArguments(const QStringList &arguments);
    void finishFirstShow();
    // Saves the settings. When they cannot be written the failure is
    // reported once (a box, or consoleReport when the system closes the
    // window) and the window closes all the same.
    void saveBeforeClose();
    void takeDroppedFiles(const QList<QUrl> &items);
    // A file taken in from the command line or a drop: into inputPathEdit,
    // then the same-folder rule.
    void takeInFile(const QString &path);
    void confirm(const QString &text);
    void chooseInputFile();
    void chooseOutputFolder();
    void startDivision();
    void abortDivision();
    void exitProgram();
    // A division option's menu item was toggled: the option takes the
    // item's check mark, for the settings and for a run in progress.
    void setOption(bool DivisionOptions::*option, QAction *item);
    void editFileTypes();
    void makeDesktopShortcut();
    void showHomePage();
    void writeMail();
    void showVersion();

    QFrame *controlPanel = nullptr;
    QLineEdit *inputPathEdit = nullptr;
    QLineEdit *outputFolderEdit = nullptr;
    QLineEdit *leadLetterEdit = nullptr;
    QLabel *inputPathLabel = nullptr;
    QLabel *outputFolderLabel = nullptr;
    QLabel *leadLetterLabel = nullptr;
    QPushButton *browseInputButton = nullptr;
    QPushButton *browseFolderButton = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *abortButton = nullptr;
    QPushButton *exitButton = nullptr;
    QLabel *nameLabel = nullptr;
    InputTextView *inputView = nullptr;
    LogView *logView = nullptr;
    QStatusBar *runStatusBar = nullptr;
    QLabel *statusLabel = nullptr;
    QProgressBar *progressBar = nullptr; // made when the window is first shown
    QMenu *optionsMenu = nullptr;
    QMenu *settingsMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QAction *percentAtHeadAction = nullptr;
    QAction *percentAtEndAction = nullptr;
    QAction *numberNamesAction = nullptr;
    QAction *optionsSeparator = nullptr;
    QAction *dropEmptyLinesAction = nullptr;
    QAction *splitGluedAction = nullptr;
    QAction *foldersAction = nullptr;
    QAction *fileTypesAction = nullptr;
    QAction *desktopShortcutAction = nullptr;
    QAction *homePageAction = nullptr;
    QAction *mailAction = nullptr;
    QAction *helpSeparator = nullptr;
    QAction *versionAction = nullptr;

    std::vector<FilterEntry> openFilter; // the open dialog's file types, with the user types
    std::string settingsFile;
    // The options the window's runs are given: the settings' options, but
    // the lead letter as the lead letter field shows it (the settings keep
    // the field's first text).
    DivisionOptions runOptions;
    Division divisionRun{runHost};
    bool shown = false;
    bool commandLineTaken = false;
    bool systemClose = false; // the close under way was asked for by the system
};

} // namespace segmora
