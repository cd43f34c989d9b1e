#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "engine/Division.h"
#include "engine/RunHost.h"
#include "mainwindow/ScreenSaver.h"
#include "settings/OpenFilter.h"
#include "settings/Settings.h"

class QAction;
class QEventLoop;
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

// What the open dialog is given and what it gives back (chooseInputFile).
struct OpenFileRequest {
    QString title;
    QString initialFolder;
    QString defaultExtension;
    std::vector<FilterEntry> filter; // the file types offered
    int filterIndex = 1;             // 1-based entry shown first
};
struct OpenFileResult {
    QString path;
    int filterIndex = 1; // the entry in force when the file was confirmed
};

// The points where other windows plug into the main window. An empty member
// keeps the main window's own stand-in (noted at each member).
struct MainWindowPlugins {
    // The open dialog; nullopt on cancel. Stand-in: a plain QFileDialog.
    std::function<std::optional<OpenFileResult>(QWidget *parent, const OpenFileRequest &)>
        openDialog;
    // The folder browser: the chosen folder, nullopt on cancel. Stand-in:
    // QFileDialog::getExistingDirectory.
    std::function<std::optional<QString>(QWidget *parent, const QString &caption,
                                         const QString &folder)>
        folderDialog;
    // The hand-off of a completed run: fill the viewer with the log (lines
    // in encoding, the input's; the call report is division().CallLines)
    // and show it modally. Empty: no viewer is shown.
    std::function<void(const std::vector<std::string> &log, TextEncoding encoding)> resultViewer;
    // Menu items of the settings and help menus. Empty: the item does nothing.
    std::function<void()> fileTypesDialog, desktopShortcut, homePage, mail, versionBox;
};

// The main window: the input file, the output folder and the lead letter of
// a division run, its Start, Abort and Exit buttons, the option menu, and the
// input and log views. It is the division run's host, so its fields and
// option menu are what the run reads; it holds the settings the program
// keeps between sessions and saves them at every close.
class MainWindow : public QMainWindow, public RunHost {
    Q_OBJECT
public:
    // settingsPath: the settings file, loaded here; arguments: the command
    // line, argument 0 being the program.
    MainWindow(std::string settingsPath, const QStringList &arguments,
               const MainWindowPlugins &plugins = {}, QWidget *parent = nullptr);

    Division &division() { return divisionRun; }
    const std::string &settingsPath() const { return settingsFile; }
    bool screenSaverActive() const { return screenSaverOn; }

    MainWindowPlugins plugins;

    // The settings, loaded at construction and saved at every close; the
    // other windows read and change them through this object.
    SettingsFields settings;

    // Pending input is run and the window repainted at most this often
    // during a run (milliseconds; 0: at every opportunity the run offers):
    // twenty times a second keeps the window answering at once and costs a
    // large run next to nothing.
    int pumpIntervalMs = 50;

    // Called after each input line a run has done (tests and benchmarks look
    // at the window during a run through it); empty: nothing is called.
    std::function<void()> onLine;

    // Controls.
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
    QAction *fileTypesAction = nullptr;
    QAction *desktopShortcutAction = nullptr;
    QAction *homePageAction = nullptr;
    QAction *mailAction = nullptr;
    QAction *helpSeparator = nullptr;
    QAction *versionAction = nullptr;

    std::vector<FilterEntry> openFilter; // the open dialog's file types, with the user types
    std::string version;                 // the program's version, set when first shown
    QMessageBox::StandardButton lastAnswer = QMessageBox::NoButton; // of the last box shown

    // What the window does on its events, menus and buttons.
    void loadSettingsAndArguments(const QStringList &arguments);
    void finishFirstShow();
    // Saves the settings. When they cannot be written the failure is
    // reported once (a box, or consoleReport when the system closes the
    // window) and the window closes all the same.
    void saveBeforeClose();
    // A close request of the system (a signal, the session's end) rather
    // than of a person: nobody may be there to answer a box.
    void closeForSystem();
    // Where a failure is reported when nobody may see a box; standard error
    // unless replaced (tests).
    std::function<void(const QString &text)> consoleReport;
    void takeDroppedFiles(const QList<QUrl> &items);
    void filterOutputFolderKey(QChar &key);
    void chooseInputFile();
    void chooseOutputFolder();
    void startDivision();
    void abortDivision();
    void exitProgram();
    void togglePercentAtHead();
    void togglePercentAtEnd();
    void toggleDropEmptyLines();
    void toggleNumberNames();
    void toggleSplitGlued();
    virtual void editFileTypes();
    virtual void makeDesktopShortcut();
    virtual void showHomePage();
    virtual void writeMail();
    virtual void showVersion();

    // A file taken in from the command line or a drop: into inputPathEdit,
    // then the same-folder rule.
    void takeInFile(const QString &path);

    // RunHost.
    std::string InputPath() override;
    std::string OutputFolder() override;
    std::string LeadLetter() override;
    void FieldMissing(RunField field) override;
    void FolderDeclined() override;
    void SetCommandEnabled(RunCommand command, bool enabled) override;
    bool OptionOn(Option option) override;
    int PauseSeconds() override { return settings.PauseSeconds; }
    Answer Ask(Question question, const std::string &text) override;
    void Tell(const std::string &text, const std::string &caption) override;
    void Pump() override;
    void Pause(int milliseconds) override;
    void SetScreenSaver(bool active) override;
    void SetProgressMaximum(int maximum) override;
    void SetProgressPosition(int position) override;
    void SetStatusText(const std::string &text) override;
    void LineDone(int line) override;
    void SetNameText(const std::string &text) override;
    void LogCleared() override;
    void LogAppended(const std::string &line, TextEncoding encoding) override;
    void InputChanged() override;
    void FilesCreatedAgain(const std::vector<std::string> &paths) override;
    void InputEndedAtNul(std::uint64_t position, std::uint64_t bytesNotRead,
                         const std::string &text) override;
    void ShowResult(const std::vector<std::string> &log, TextEncoding encoding) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    QMessageBox::StandardButton confirm(const QString &text);
    void servePump();
    void flushDisplay();
    void restoreAfterFailure();

    std::string settingsFile;
    Division divisionRun{*this};
    ScreenSaverSwitch screenSaver;
    bool screenSaverOn = true;
    bool shown = false;
    bool commandLineTaken = false;
    bool closeAfterRun = false;
    bool systemClose = false; // the close under way was asked for by the system
    QElapsedTimer pumpTimer;
    QEventLoop *pauseLoop = nullptr; // runs while the run pauses after a file
    QStringList pendingLog;
    int pendingLine = 0; // a line done whose display is still due; 0: none
};

} // namespace segmora
