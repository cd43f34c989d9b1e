#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QStringList>

#include "engine/RunHost.h"
#include "mainwindow/MainWindowPlugins.h"
#include "mainwindow/ScreenSaver.h"
#include "settings/Settings.h"
#include "ui/LineList.h"

class QEventLoop;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace segmora {

class InputTextView;
class LogView;

// The main window's controls a run shows itself in.
struct RunControls {
    QLineEdit *inputPathEdit = nullptr;
    QLineEdit *outputFolderEdit = nullptr;
    QLineEdit *leadLetterEdit = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *abortButton = nullptr;
    QPushButton *exitButton = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *statusLabel = nullptr;
    QProgressBar *progressBar = nullptr; // none until the window is first shown
    InputTextView *inputView = nullptr;
    LogView *logView = nullptr;
};

// The main window's side of a division run: shows the run's progress, log
// and input in the window's controls, puts its questions in message boxes,
// keeps the window answering while it works, holds off the screen saver,
// and hands a completed log to the result viewer.
class WindowRunHost : public RunHost {
public:
    // window: the boxes' parent; settings and plugins are read when used.
    WindowRunHost(QWidget &window, const SettingsFields &settings,
                  const MainWindowPlugins &plugins);

    // The controls, once the window has made them.
    void attach(const RunControls &controls) { ui = controls; }
    void attachProgressBar(QProgressBar *bar) { ui.progressBar = bar; }

    // Pending input is run and the window repainted at most this often
    // during a run (milliseconds; 0: at every opportunity the run offers):
    // twenty times a second keeps the window answering at once and costs a
    // large run next to nothing.
    int pumpIntervalMs = 50;
    // Called after each line the run has done, once the window has handled
    // it (its pump included); for tests, to act as a user would meanwhile.
    std::function<void(int line)> onLine;

    // A run begins: the pump's clock starts and no line display is due.
    void beginRun();
    // Shows what the run left to show (log lines, the line reached).
    void flushDisplay();
    // After a failed run: the controls as after any end of a run.
    void restoreAfterFailure();
    // The Abort button was clicked: the pause in progress ends at once.
    void abortClicked();
    // A close request is waiting for the run to stop: no further box and no
    // pause; the pause in progress ends at once.
    void closeRequested();
    bool closeRequestWaiting() const { return closeAfterRun; }
    void closeHandled() { closeAfterRun = false; }

    // Screen saver allowed (true) or held off (false).
    void setScreenSaver(bool active);
    bool screenSaverActive() const { return screenSaverOn; }

    // RunHost.
    void FieldMissing(RunField field) override;
    void FolderDeclined() override;
    void RunStateChanged(RunState state) override;
    Answer Ask(Question question, const std::string &text) override;
    void Tell(const std::string &text, const std::string &caption) override;
    void Pump() override;
    void Pause(int milliseconds) override;
    void RunAside(const std::function<void()> &work) override;
    void SetProgressMaximum(int maximum) override;
    void SetProgressPosition(int position) override;
    void SetStatusText(const std::string &text) override;
    void LineDone(int line) override;
    void LinesDone(int first, int last) override;
    void LogCleared() override;
    void LogAppended(const std::string &line, TextEncoding encoding) override;
    void InputChanged() override;
    void FilesCreatedAgain(const std::vector<std::string> &paths) override;
    void InputEndedAtNul(std::uint64_t position, std::uint64_t bytesNotRead,
                         const std::string &text) override;
    void FolderMarkerRefused(const std::string &text) override;
    void ByteOrderMarksDropped(std::uint64_t firstLine, std::uint64_t count,
                               const std::string &text) override;
    void ShowResult(const std::vector<std::string> &log, TextEncoding encoding) override;

private:
    void servePump();
    void showWarning(const QString &text);

    QWidget &window;
    const SettingsFields &settings;
    const MainWindowPlugins &plugins;
    RunControls ui;
    ScreenSaverSwitch screenSaver;
    bool screenSaverOn = true;
    bool abortAsked = false;    // Abort was clicked during this run
    bool closeAfterRun = false; // a close request waits for the run to stop
    QElapsedTimer pumpTimer;
    QEventLoop *pauseLoop = nullptr; // runs while the run pauses after a file
    LineList pendingLog;
    int pendingLine = 0; // a line done whose display is still due; 0: none
};

} // namespace segmora
