#include "mainwindow/WindowRunHost.h"

#include <algorithm>
#include <exception>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "engine/Division.h"
#include "engine/FolderPath.h"
#include "engine/Text.h"
#include "engine/Texts.h"
#include "mainwindow/InputTextView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindowTexts.h"
#include "ui/DisplayText.h"
#include "ui/Prompt.h"

namespace segmora {

WindowRunHost::WindowRunHost(QWidget &window, const SettingsFields &settings,
                             const MainWindowPlugins &plugins)
    : window(window), settings(settings), plugins(plugins) {
}

void WindowRunHost::beginRun() {
    pumpTimer.start();
    pendingLine = 0;
}

void WindowRunHost::restoreAfterFailure() {
    setScreenSaver(true);
    ui.startButton->setEnabled(true);
    ui.abortButton->setEnabled(false);
    ui.exitButton->setEnabled(true);
    SetStatusText({});
    SetProgressPosition(0);
}

void WindowRunHost::abortClicked() {
    abortAsked = true;
    if (pauseLoop)
        pauseLoop->quit();
}

void WindowRunHost::closeRequested() {
    closeAfterRun = true;
    if (pauseLoop)
        pauseLoop->quit();
}

void WindowRunHost::setScreenSaver(bool active) {
    screenSaverOn = active;
    screenSaver.setActive(active);
}

void WindowRunHost::FieldMissing(RunField field) {
    // Called for every empty field in turn: the focus ends on the last one.
    switch (field) {
    case RunField::InputPath:
        ui.inputPathEdit->setFocus();
        break;
    case RunField::OutputFolder:
        ui.outputFolderEdit->setFocus();
        break;
    case RunField::LeadLetter:
        ui.leadLetterEdit->setFocus();
        break;
    }
}

void WindowRunHost::FolderDeclined() {
    ui.outputFolderEdit->setText(fromNative(settings.ChosenOutputFolder));
}

void WindowRunHost::RunStateChanged(RunState state) {
    switch (state) {
    case RunState::Checking:
        abortAsked = false;
        setScreenSaver(false);
        ui.abortButton->setEnabled(true);
        break;
    case RunState::Dividing:
        ui.startButton->setEnabled(false);
        ui.exitButton->setEnabled(false);
        // The name label shows its caption (the name text after it is
        // always empty).
        ui.nameLabel->setText(uiText(TextId::NameLabel));
        ui.nameLabel->adjustSize();
        break;
    case RunState::Aborted:
        ui.startButton->setEnabled(true);
        ui.exitButton->setEnabled(true);
        break;
    case RunState::Completed:
        setScreenSaver(true);
        break;
    case RunState::Idle:
        setScreenSaver(true);
        ui.startButton->setEnabled(true);
        ui.abortButton->setEnabled(false);
        ui.exitButton->setEnabled(true);
        break;
    }
}

Answer WindowRunHost::Ask(Question, const std::string &text) {
    // A close request is waiting for the run to stop: no further question.
    if (closeAfterRun)
        return Answer::No;
    flushDisplay();
    PromptRequest request;
    request.parent = &window;
    request.text = uiText(text);
    request.caption = uiText(TextId::WarningCaption);
    request.icon = QMessageBox::Warning;
    request.yesNo = true;
    request.position = window.frameGeometry().topLeft() + QPoint(50, 50);
    const QMessageBox::StandardButton answer = Prompt::show(request);
    if (answer == QMessageBox::Yes)
        return Answer::Yes;
    if (answer == QMessageBox::No)
        return Answer::No;
    return Answer::Other;
}

void WindowRunHost::Tell(const std::string &text, const std::string &caption) {
    flushDisplay();
    Prompt::ok(&window, uiText(text), uiText(caption), QMessageBox::Critical);
}

// The run offers a pump after every input line and after every file. Serving
// each would cost more than the division itself on a large input, so pending
// input and repaints are served at most every pumpIntervalMs; the display
// state in between (log lines, the line done) is kept and shown, in the
// order the run produced it, at the next pump served.
void WindowRunHost::Pump() {
    if (!pumpTimer.isValid() || pumpTimer.elapsed() >= pumpIntervalMs)
        servePump();
}

void WindowRunHost::LineDone(int line) {
    pendingLine = line;
    // The clock is looked at every so many lines: a look per line would
    // cost more than the line (the run also pumps at every piece it reads).
    if (pumpIntervalMs == 0 || (line & 1023) == 0)
        Pump();
    if (onLine)
        onLine(line);
}

void WindowRunHost::LinesDone(int first, int last) {
    if (onLine) { // a test that acts at a given line
        RunHost::LinesDone(first, last);
        return;
    }
    pendingLine = last;
    // The clock is looked at when the lines pass a multiple of 1024, as
    // line by line.
    if (pumpIntervalMs == 0 || (first - 1) >> 10 != last >> 10)
        Pump();
}

void WindowRunHost::servePump() {
    flushDisplay();
    QCoreApplication::processEvents();
    pumpTimer.start();
}

void WindowRunHost::flushDisplay() {
    if (!pendingLog.isEmpty()) {
        ui.logView->appendLines(pendingLog);
        pendingLog.clear();
    }
    if (pendingLine > 0) {
        if (ui.progressBar) {
            // The bar would repaint itself at once, in a pass of its own
            // with a round trip to the display; it is painted with the rest
            // of the window when the events are served instead.
            ui.progressBar->setUpdatesEnabled(false);
            ui.progressBar->setValue(pendingLine);
            ui.progressBar->setUpdatesEnabled(true);
        }
        ui.statusLabel->setText(uiText(StatusLineText(pendingLine)));
        pendingLine = 0;
    }
}

void WindowRunHost::Pause(int milliseconds) {
    flushDisplay();
    // The window keeps answering during the pause, so that Abort or a close
    // request cuts it short.
    if (abortAsked || closeAfterRun)
        return;
    QEventLoop loop;
    pauseLoop = &loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    pauseLoop = nullptr;
}

void WindowRunHost::RunAside(const std::function<void()> &work) {
    flushDisplay();
    // The window answers as during the run until the work's thread ends the
    // loop; its quit is queued, so that it is seen however soon it comes.
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread aside([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    aside.join();
    pumpTimer.start();
    if (failure)
        std::rethrow_exception(failure);
}

void WindowRunHost::SetProgressMaximum(int maximum) {
    // A maximum not known yet (0: a large input is still being counted, or
    // an empty one) shows an empty bar; Qt would animate a range of 0 to 0
    // as a busy bar.
    if (ui.progressBar)
        ui.progressBar->setRange(0, std::max(maximum, 1));
}

void WindowRunHost::SetProgressPosition(int position) {
    pendingLine = 0; // a later setting than any line still to be shown
    if (ui.progressBar)
        ui.progressBar->setValue(position);
}

void WindowRunHost::SetStatusText(const std::string &text) {
    pendingLine = 0;
    ui.statusLabel->setText(uiText(text));
}

void WindowRunHost::LogCleared() {
    pendingLog.clear();
    ui.logView->clear();
}

void WindowRunHost::LogAppended(const std::string &line, TextEncoding encoding) {
    pendingLog.append(fromInputBytes(line, encoding));
}

void WindowRunHost::InputChanged() {
    ui.inputView->refresh();
}

void WindowRunHost::showWarning(const QString &text) {
    Prompt::ok(&window, text, uiText(TextId::WarningCaption), QMessageBox::Warning);
}

void WindowRunHost::FilesCreatedAgain(const std::vector<std::string> &paths) {
    if (closeAfterRun)
        return;
    flushDisplay();
    constexpr size_t Listed = 20;
    QStringList names;
    // The names only: every file is in the output folder, and a box with
    // whole paths in it grows wider than the window.
    for (size_t k = 0; k < paths.size() && k < Listed; ++k)
        names << fromNative(FileNamePart(paths[k]));
    if (paths.size() > Listed)
        names << uiText(TextId::RecreatedFilesMore)
                     .arg(static_cast<qulonglong>(paths.size() - Listed));
    showWarning(uiText(TextId::RecreatedFilesMessage)
                    .arg(names.join(QLatin1Char('\n')), uiText(TextId::NumberNames)));
}

void WindowRunHost::InputEndedAtNul(std::uint64_t, std::uint64_t, const std::string &text) {
    if (closeAfterRun)
        return;
    flushDisplay();
    showWarning(uiText(text));
}

void WindowRunHost::FolderMarkerRefused(const std::string &text) {
    if (closeAfterRun)
        return;
    flushDisplay();
    showWarning(uiText(text));
}

void WindowRunHost::ByteOrderMarksDropped(std::uint64_t, std::uint64_t, const std::string &text) {
    if (closeAfterRun)
        return;
    flushDisplay();
    showWarning(uiText(text));
}

void WindowRunHost::ShowResult(const std::vector<std::string> &log, TextEncoding encoding) {
    // The window answers once more before the viewer's lists are made.
    servePump();
    if (closeAfterRun || !plugins.resultViewer)
        return;
    // The log view holds the log's lines, decoded as they came: the viewer
    // shares that list rather than decoding and joining the log again.
    LineList lines = ui.logView->lines();
    if (lines.size() != static_cast<qsizetype>(log.size())) {
        lines.clear();
        for (const std::string &line : log)
            lines.append(fromInputBytes(line, encoding));
    }
    plugins.resultViewer(log, lines, encoding);
}

} // namespace segmora
