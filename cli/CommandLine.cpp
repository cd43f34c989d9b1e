/*
 * Command-line helpers for a program run: stop-signal handling, repair of closed standard
 * descriptors, printing of errors and output, parsing of option values, and checks on input files.
 * Run CatchStopSignals and OpenStandardDescriptors early, before any file is opened, so that
 * descriptors 0 to 2 are the real streams or /dev/null. OpenStandardDescriptors sets OutputClosed,
 * and PrintToStandardOutput later reads it. Every message goes through ForOutput, which escapes
 * control bytes only when the stream is a terminal.
 */
#include "cli/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/SafeFile.h"
#include "engine/Text.h"
#include "engine/Texts.h"
#include "engine/Version.h"

namespace segmora {

namespace {

// Set when standard output had to be reopened on /dev/null. Writes there would seem to succeed, so
// PrintToStandardOutput refuses them.
bool OutputClosed = false;

bool IsTerminal(int fd) {
    // Asked once per descriptor: the answer does not change during a run.
    static const bool terminal[3] = {isatty(0) == 1, isatty(1) == 1, isatty(2) == 1};
    return fd >= 0 && fd <= 2 && terminal[fd];
}

} // namespace

volatile std::sig_atomic_t StopSignal = 0;

// The first signal is only recorded, so the run can stop at its own checkpoints. A second one
// removes pending output and exits at once with 128 plus the first signal's number; for example,
// SIGINT (2) then SIGTERM gives 130.
extern "C" void OnStopSignal(int signal) {
    if (StopSignal != 0) {
        RemovePendingOutput();
        _exit(128 + StopSignal);
    }
    StopSignal = signal;
}

void CatchStopSignals() {
    // sa_flags stays zero, so there is no SA_RESTART. A blocked read then returns EINTR, and the
    // loops in StandardInputAsFile see StopSignal.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    // With SIGPIPE ignored, writing to a closed pipe fails with EPIPE. That failure reaches fflush
    // and ferror instead of ending the process silently.
    std::signal(SIGPIPE, SIG_IGN);
}

void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            // The loop goes in order from 0 to 2, so every lower descriptor is already open. The
            // lowest free one is therefore fd itself.
            open("/dev/null", O_RDWR); // takes the lowest free descriptor: fd
            if (fd == STDOUT_FILENO)
                OutputClosed = true;
        }
    }
}

bool StandardOutputWasClosed() {
    return OutputClosed;
}

void StandardOutputError(int error) {
    Error(WithReason(Text(TextId::CliCannotWriteStandardOutput), std::strerror(error)));
}

// Each escaped byte becomes a backslash and three octal digits. For example, ESC (0x1B = 27) gives
// 0, 3, 3, which is "\033". Newline and tab pass unchanged.
std::string EscapeControls(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&shown](unsigned char byte) {
        shown += '\\';
        shown += static_cast<char>('0' + (byte >> 6));
        shown += static_cast<char>('0' + ((byte >> 3) & 7));
        shown += static_cast<char>('0' + (byte & 7));
    };
    for (size_t k = 0; k < text.size(); ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
            escape(byte);
        } else if (byte == 0xC2 && k + 1 < text.size() &&
                   static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[k + 1]) <= 0x9F) {
            // U+0080 to U+009F in UTF-8. A CP932 text never holds these two
            // bytes together as its characters: 0xC2 is a one-byte character
            // there, and a CP932 text converted to UTF-8 has no C1 controls.
            escape(byte);
            // Both bytes are escaped, and k skips the second. For example, C2 85 becomes
            // "\302\205".
            escape(static_cast<unsigned char>(text[++k]));
        } else {
            shown += text[k];
        }
    }
    return shown;
}

// Only a terminal gets escaped text. Redirected output, or any fd outside 0 to 2, keeps its bytes
// as they are.
std::string ForOutput(std::string_view text, int fd) {
    return IsTerminal(fd) ? EscapeControls(text) : std::string(text);
}

void Error(const std::string &message) {
    const std::string line = std::string(ProgramName) + ": " + message;
    std::fprintf(stderr, "%s\n", ForOutput(line, STDERR_FILENO).c_str());
}

void Error(const FileError &error) {
    Error(WithReason(error.what(), error.Reason));
}

// For example, a message "cannot open" with reason "No such file" gives "cannot open (No such
// file)".
std::string WithReason(const std::string &message, const std::string &reason) {
    return reason.empty() ? message : message + " (" + reason + ")";
}

int UsageError(const std::string &fault) {
    Error(fault + Text(TextId::CliSeeHelp));
    return ExitUsage;
}

// An exact match takes the following argument and advances i past it. Only names starting with
// "--" also accept "=value" in the same argument, and then i stays put. A bare name as the last
// argument gives Missing.
OptionValue TakeOptionValue(std::initializer_list<const char *> names, int argc, char **argv,
                            int &i, std::string &value) {
    const std::string arg = argv[i];
    for (const std::string name : names) {
        if (arg == name) {
            if (i + 1 >= argc)
                return OptionValue::Missing;
            value = argv[++i];
            return OptionValue::Taken;
        }
        if (name.starts_with("--") && arg.starts_with(name + "=")) {
            value = arg.substr(name.size() + 1);
            return OptionValue::Taken;
        }
    }
    return OptionValue::NotThis;
}

std::string StandardInputAsFile() {
    const char *tmp = std::getenv("TMPDIR");
    const std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    const auto fail = [](int error) {
        return FileError(WithPath(Text(TextId::CannotOpen), "-"), "-", std::strerror(error));
    };
    // Unnamed: nothing is left behind, whatever ends the program. A file
    // system without unnamed files gets a file in memory instead.
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR))
        fd = memfd_create("standard input", 0);
    if (fd < 0)
        throw fail(errno);
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            // EINTR is retried only while no stop signal has arrived. After one arrives, the read
            // fails instead, so stopping does not wait for more input.
            if (errno == EINTR && StopSignal == 0)
                continue;
            throw fail(errno);
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(fd, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR && StopSignal == 0)
                    continue;
                throw fail(errno);
            }
            done += put;
        }
    }
    // The descriptor is left open. The file has no name, so the /proc path is the only way to open
    // it again.
    return "/proc/self/fd/" + std::to_string(fd);
}

std::string VersionText() {
    return std::string(ProgramName) + " (Segmora) " + ProgramVersion +
           "\n"
           "Copyright (C) 2026 The Segmora developers\n"
           "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

int PrintToStandardOutput(const std::string &text) {
    if (OutputClosed) {
        StandardOutputError(EBADF);
        return ExitFailed;
    }
    // errno is cleared first, so a failure that sets no errno is reported as EIO.
    errno = 0;
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return ExitCompleted;
    StandardOutputError(errno != 0 ? errno : EIO);
    return ExitFailed;
}

std::string WhyNotText(const InputText &text) {
    // A NulPosition of 0 means no reason is given. Otherwise the text must hold both %1 and %2.
    if (text.NulPosition() == 0)
        return {};
    std::string reason = Text(TextId::CliWhyNotText);
    reason.replace(reason.find("%1"), 2, std::to_string(text.NulPosition()));
    reason.replace(reason.find("%2"), 2, std::to_string(text.BytesNotRead()));
    return reason;
}

// Checks run in order: stat, directory, not a regular file, then read permission. An empty result
// means the file is readable.
std::string WhyNotReadable(const std::string &input) {
    struct stat st {};
    if (stat(input.c_str(), &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode))
        return Text(TextId::ReasonNotRegularFile);
    if (access(input.c_str(), R_OK) != 0)
        return std::strerror(errno);
    return {};
}

} // namespace segmora
