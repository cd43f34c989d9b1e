/*
 * Makes SIGTERM, SIGINT and SIGHUP reach the event loop through a file-scope pipe. The constructor
 * creates the pipe before installing the handlers, and readPipe drains it and emits one signal per
 * wake.
 */
#include "app/SignalCloser.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace segmora {
namespace {

int Pipe[2] = {-1, -1};
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler calls only write, then restores errno so the code it interrupted is unaffected.
void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request; nothing is lost.
    [[maybe_unused]] const ssize_t written = write(Pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

SignalCloser::SignalCloser(QObject *parent) : QObject(parent) {
    if (pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SignalCloser::readPipe);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : Signals)
        sigaction(signal, &action, nullptr);
}

// Default handling is restored before the pipe closes.
SignalCloser::~SignalCloser() {
    for (int signal : Signals)
        std::signal(signal, SIG_DFL);
    delete notifier;
    for (int &fd : Pipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void SignalCloser::readPipe() {
    char buffer[64];
    // Several queued signals drain together into one closeRequested.
    while (read(Pipe[0], buffer, sizeof buffer) > 0) {
    }
    emit closeRequested();
}

} // namespace segmora
