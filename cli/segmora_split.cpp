// segmora-split: the division run on the command line, for scripts and batch
// work. The same engine as the window; questions are answered by options.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/CommandLine.h"
#include "engine/Cp932.h"
#include "engine/Division.h"
#include "engine/FileError.h"
#include "engine/FolderPath.h"
#include "engine/SafeFile.h"
#include "engine/Text.h"
#include "engine/Texts.h"

const char *const segmora::ProgramName = "segmora-split";

namespace {

using namespace segmora;

constexpr int ExitNoProgram = 3;
constexpr int ExitDataLeft = 4;
constexpr int ExitBrokenPipe = 128 + SIGPIPE;

struct Options {
    DivisionOptions Division = [] {
        DivisionOptions division;
        division.LeadLetter = "O";
        return division;
    }();
    bool ForceText = false;
    bool CreateFolder = false;
    bool List = false;
    bool Calls = false;
    bool Changes = false;
    bool DryRun = false;
    bool Quiet = false;
    std::string Input;
    std::string OutputFolder;
};

// The number of UTF-8 characters in text.
size_t CharacterCount(const std::string &text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

// Parses the arguments; returns -1 to go on, or the exit status.
int ParseArguments(int argc, char **argv, Options &options) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            return PrintToStandardOutput(Text(TextId::SplitUsage));
        } else if (arg == "--version" || arg == "-V") {
            return PrintToStandardOutput(VersionText());
        } else if (const OptionValue lead = TakeOptionValue({"--lead"}, argc, argv, i, value);
                   lead != OptionValue::NotThis) {
            if (lead == OptionValue::Missing || CharacterCount(value) != 1)
                return UsageError(Text(TextId::SplitLeadOneCharacter));
            if (value.size() == 1 && value[0] >= 'a' && value[0] <= 'z')
                value[0] = static_cast<char>(value[0] - 'a' + 'A');
            options.Division.LeadLetter = value;
        } else if (const OptionValue pause = TakeOptionValue({"--pause"}, argc, argv, i, value);
                   pause != OptionValue::NotThis) {
            if (pause == OptionValue::Missing)
                return UsageError(Text(TextId::SplitPauseSeconds));
            char *end = nullptr;
            errno = 0;
            const long seconds = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || errno == ERANGE || seconds < INT32_MIN ||
                seconds > INT32_MAX)
                return UsageError(Text(TextId::SplitPauseSeconds));
            options.Division.PauseSeconds = static_cast<int>(seconds);
        } else if (arg == "--percent-head") {
            options.Division.PercentAtHead = true;
        } else if (arg == "--percent-tail") {
            options.Division.PercentAtEnd = true;
        } else if (arg == "--drop-empty") {
            options.Division.DropEmptyLines = true;
        } else if (arg == "--number") {
            options.Division.NumberNames = true;
        } else if (arg == "--split-glued") {
            options.Division.SplitGlued = true;
        } else if (arg == "--force-text") {
            options.ForceText = true;
        } else if (arg == "--create-folder") {
            options.CreateFolder = true;
        } else if (arg == "--list") {
            options.List = true;
        } else if (arg == "--calls") {
            options.Calls = true;
        } else if (arg == "--changes") {
            options.Changes = true;
        } else if (arg == "--folders") {
            options.Division.Folders = true;
        } else if (arg == "--dry-run") {
            options.DryRun = true;
        } else if (arg == "--quiet" || arg == "-q") {
            options.Quiet = true;
        } else {
            return UsageError(Text(TextId::CliUnknownOption) + arg);
        }
    }
    if (positional.size() != 2 || positional[0].empty() || positional[1].empty())
        return UsageError(Text(TextId::SplitInputAndFolder));
    options.Input = positional[0];
    options.OutputFolder = positional[1];
    return -1;
}

// Standard output with every write checked. The first failure is kept; a
// closed pipe (EPIPE) also stops the run, as a signal would.
class LogOutput {
public:
    // One line of text from the input or about it: escaped on a terminal.
    void Line(const std::string &text) {
        if (Failed)
            return;
        if (StandardOutputWasClosed()) {
            Fail(EBADF);
            return;
        }
        const std::string shown = ForOutput(text, STDOUT_FILENO);
        std::fwrite(shown.data(), 1, shown.size(), stdout);
        std::fputc('\n', stdout);
        Check();
    }
    void Flush() {
        if (!Failed && std::fflush(stdout) != 0)
            Fail(errno);
        Check();
    }
    // Flushes and closes standard output; false when anything written to it
    // was not delivered.
    bool Close() {
        Flush();
        if (std::fclose(stdout) != 0 && !Failed)
            Fail(errno);
        return !Failed;
    }
    bool BrokenPipe() const { return Failed && Errno == EPIPE; }
    int Error() const { return Errno; }

private:
    void Check() {
        if (!Failed && std::ferror(stdout))
            Fail(errno != 0 ? errno : EIO);
    }
    void Fail(int error) {
        Failed = true;
        Errno = error;
    }
    bool Failed = false;
    int Errno = 0;
};

class TerminalHost : public RunHost {
public:
    TerminalHost(const Options &options, LogOutput &log)
        : Opts(options), Out(log), ShowProgress(isatty(STDERR_FILENO) == 1),
          Start(std::chrono::steady_clock::now()) {}

    Division *Run = nullptr; // the run this host serves
    bool NonTextRefused = false;
    bool DataLeft = false; // the text ended at a NUL byte with data after it
    std::vector<std::string> WouldWrite;

    // The arguments are checked before the run: no part of the request is
    // ever missing, and a declined folder is told by Divide.
    Answer Ask(Question question, const std::string &) override {
        if (question == Question::CreateFolder)
            return Opts.CreateFolder ? Answer::Yes : Answer::No;
        if (!Opts.ForceText) {
            NonTextRefused = true;
            Run->RequestStop();
            return Answer::No;
        }
        return Answer::Yes;
    }
    void Tell(const std::string &text, const std::string &) override {
        ClearProgress();
        Error(text);
    }
    void Pump() override {
        TakeStopRequests();
        if (ShowProgress)
            DrawProgress(); // after every written file, which may follow a pause
    }
    // Sleeps, but wakes at once when a stop is asked for.
    void Pause(int milliseconds) override {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!StopAsked()) {
            const auto left = end - std::chrono::steady_clock::now();
            if (left <= std::chrono::nanoseconds(0))
                break;
            const auto step =
                std::min<std::chrono::nanoseconds>(left, std::chrono::milliseconds(100));
            timespec wait{static_cast<time_t>(step.count() / 1000000000),
                          static_cast<long>(step.count() % 1000000000)};
            nanosleep(&wait, nullptr); // a signal ends it early
        }
    }
    void SetProgressMaximum(int maximum) override { Maximum = maximum; }
    void LineDone(int line) override { LinesDone(line, line); }
    void LinesDone(int first, int last) override {
        LastLine = last;
        // The clock is read only when the lines pass a multiple of 4096: a
        // read per line would cost more than the line.
        if ((first - 1) >> 12 != last >> 12) {
            if (ShowProgress)
                DrawProgress();
            TakeStopRequests();
        }
    }
    void LogCleared() override {
        ListLog.clear();
        ListLogEncoding = TextEncoding::Cp932;
    }
    void LogAppended(const std::string &line, TextEncoding encoding) override {
        if (KeepListLog)
            KeepForListLog(line, encoding);
        if (Opts.Quiet)
            return;
        ClearProgress();
        Out.Line(AsUtf8(line, encoding));
        if (Out.BrokenPipe())
            TakeStopRequests();
    }
    void FileCreated(const std::string &path) override {
        if (Opts.DryRun)
            WouldWrite.push_back(path);
    }
    void FilesCreatedAgain(const std::vector<std::string> &paths) override {
        ClearProgress();
        std::fputs(("segmora-split: " + std::string(Text(TextId::SplitCreatedAgain))).c_str(),
                   stderr);
        for (const std::string &path : paths)
            std::fprintf(stderr, "  %s\n", ForOutput(MessagePath(path), STDERR_FILENO).c_str());
    }
    void InputEndedAtNul(std::uint64_t, std::uint64_t, const std::string &text) override {
        DataLeft = true;
        ClearProgress();
        Error(Text(TextId::CliWarning) + text);
    }
    void FolderMarkerRefused(const std::string &text) override {
        ClearProgress();
        Error(Text(TextId::CliWarning) + text);
    }
    void ByteOrderMarksDropped(std::uint64_t, std::uint64_t, const std::string &text) override {
        ClearProgress();
        Error(Text(TextId::CliWarning) + text);
    }
    void ShowResult(const std::vector<std::string> &, TextEncoding) override { ClearProgress(); }

    // The log as List.log holds it, each line followed by CR LF, when it is
    // to be written (the run keeps no log of its own then).
    bool KeepListLog = false;
    const std::string &ListLogBytes() const { return ListLog; }

    void ClearProgress() {
        if (ProgressShown) {
            std::fputs("\r\033[K", stderr);
            ProgressShown = false;
        }
    }

    bool StopAsked() const { return StopSignal != 0 || Out.BrokenPipe(); }

private:
    // The run logs in CP932 until it knows the input's encoding, then in
    // that: the lines kept before are then taken into it, as the run's own
    // log would be.
    void KeepForListLog(const std::string &line, TextEncoding encoding) {
        if (encoding != ListLogEncoding) {
            std::string converted; // CP932 before, UTF-8 now
            converted.reserve(ListLog.size());
            for (size_t start = 0; start < ListLog.size();) {
                const size_t end = ListLog.find("\r\n", start);
                converted += AsUtf8(ListLog.substr(start, end - start), ListLogEncoding);
                converted += "\r\n";
                start = end + 2;
            }
            ListLog = std::move(converted);
            ListLogEncoding = encoding;
        }
        ListLog += line;
        ListLog += "\r\n";
    }

    // A signal or a closed log pipe asks the run to stop at its next check.
    void TakeStopRequests() {
        if (StopAsked() && !Run->AbortRequested)
            Run->RequestAbort();
    }

    // The line reached, on one line of standard error, redrawn at most ten
    // times a second and only once the run has taken about a second.
    void DrawProgress() {
        const auto now = std::chrono::steady_clock::now();
        if (now - Start < std::chrono::seconds(1) ||
            now - LastDrawn < std::chrono::milliseconds(100))
            return;
        LastDrawn = now;
        Out.Flush();
        if (Maximum > 0) {
            std::fprintf(stderr, Text(TextId::SplitProgressOfLines), LastLine, Maximum);
        } else {
            // The input is read once, not counted first: how far in bytes.
            const std::uint64_t size = std::max<std::uint64_t>(Run->Input.Size(), 1);
            std::fprintf(
                stderr, Text(TextId::SplitProgressPercent), LastLine,
                static_cast<int>(std::min<std::uint64_t>(Run->InputBytesRead() * 100 / size, 100)));
        }
        std::fflush(stderr);
        ProgressShown = true;
    }

    const Options &Opts;
    LogOutput &Out;
    bool ShowProgress;
    bool ProgressShown = false;
    int Maximum = 0;
    int LastLine = 0;
    std::chrono::steady_clock::time_point Start;
    std::chrono::steady_clock::time_point LastDrawn;
    std::string ListLog;
    TextEncoding ListLogEncoding = TextEncoding::Cp932;
};

// The input must be a regular file that can be read; anything else is
// refused with its reason.
bool CheckInput(const std::string &input) {
    const std::string reason = WhyNotReadable(input);
    if (reason.empty())
        return true;
    Error(WithReason(WithPath(Text(TextId::CannotOpen), input), reason));
    return false;
}

// The status of a run that a signal or a closed log pipe stopped.
int StoppedStatus(const LogOutput &log) {
    if (StopSignal != 0)
        return 128 + StopSignal;
    return log.BrokenPipe() ? ExitBrokenPipe : ExitFailed;
}

int Divide(const Options &options, LogOutput &log) {
    TerminalHost host(options, log);
    Division division(host);
    host.Run = &division;
    division.DryRun = options.DryRun;
    division.ReadOnce = true; // no view of the input here: read it once
    division.CollectCalls = options.Calls;
    division.CollectChanges = options.Changes;
    // List.log is looked at before the first program is written.
    division.WritesLogFiles = options.List && !options.DryRun;
    // The log is printed as it goes; only List.log needs it whole, and the
    // host keeps it for that as the bytes to be written.
    division.KeepsLog = false;
    host.KeepListLog = division.WritesLogFiles;

    RunEnd end;
    try {
        end = division.Run(RunRequest{options.Input, options.OutputFolder, &options.Division});
    } catch (const FileError &error) {
        host.ClearProgress();
        log.Flush();
        Error(error);
        return ExitFailed;
    }
    host.ClearProgress();
    log.Flush();

    if (host.NonTextRefused) {
        Error(WithPath(Text(TextId::SplitNotText), options.Input));
        return ExitFailed;
    }
    if (end == RunEnd::FolderDeclined) {
        Error(WithPath(Text(TextId::SplitFolderMissing), options.OutputFolder));
        return ExitFailed;
    }
    if (end == RunEnd::Aborted || end == RunEnd::Stopped)
        return StoppedStatus(log);

    // The finishing steps stop at a signal (or a closed log pipe) too: the
    // log ends with its abort line and the status is an abort's. A file
    // being written when the signal came is whole before the run stops.
    const auto stopped = [&] {
        if (!host.StopAsked())
            return false;
        if (!options.Quiet)
            log.Line(texts::LogAborted);
        log.Flush();
        return true;
    };
    // The call table follows the log, also with --quiet: it was asked for.
    const bool calls = options.Calls && division.ProgramsFound() > 0;
    if (stopped())
        return StoppedStatus(log);
    if (calls)
        for (const std::string_view line : division.CallLines)
            log.Line(AsUtf8(line, division.LogEncoding));
    const bool changes = options.Changes && division.ProgramsFound() > 0;
    if (changes)
        for (const std::string_view line : division.ChangeLines)
            log.Line(AsUtf8(line, division.LogEncoding));
    for (const std::string &path : host.WouldWrite)
        log.Line(path);
    // List.log is the log of a run that wrote programs: a run without any
    // leaves the last one as it was.
    if (options.List && !options.DryRun && division.ProgramsFound() > 0) {
        const auto withCrLf = [](const TextLines &lines) {
            std::string bytes;
            for (const std::string_view line : lines) {
                bytes += line;
                bytes += "\r\n";
            }
            return bytes;
        };
        try {
            if (stopped())
                return StoppedStatus(log);
            division.WriteListLog(host.ListLogBytes());
            if (stopped())
                return StoppedStatus(log);
            if (calls)
                division.WriteCallsLog(withCrLf(division.CallLines));
            if (stopped())
                return StoppedStatus(log);
            if (changes)
                division.WriteChangesLog(withCrLf(division.ChangeLines));
        } catch (const FileError &error) {
            Error(error);
            return ExitFailed;
        }
    }
    if (stopped())
        return StoppedStatus(log);
    if (division.ProgramsFound() == 0) {
        Error(Text(TextId::CliWarning) +
              WithPath(Text(TextId::SplitNoProgramLine), options.Division.LeadLetter));
        return ExitNoProgram;
    }
    return host.DataLeft ? ExitDataLeft : ExitCompleted;
}

} // namespace

int main(int argc, char **argv) {
    OpenStandardDescriptors();
    CatchStopSignals();
    SetLanguage(CommandLineLanguage());
    Options options;
    if (const int status = ParseArguments(argc, argv, options); status >= 0)
        return status;
    // "-" is the standard input, copied into a file first: the run then
    // reads it as any other input (its extension is empty).
    if (options.Input == "-") {
        try {
            options.Input = StandardInputAsFile();
        } catch (const FileError &error) {
            if (StopSignal != 0)
                return 128 + StopSignal;
            Error(error);
            return ExitFailed;
        }
    }
    if (!CheckInput(options.Input))
        return ExitFailed;

    LogOutput log;
    int status;
    try {
        status = Divide(options, log);
    } catch (const std::bad_alloc &) {
        Error(Text(TextId::CliOutOfMemory));
        status = ExitFailed;
    } catch (const std::exception &error) {
        Error(error.what());
        status = ExitFailed;
    }
    // The log must have reached standard output, all of it.
    if (!log.Close()) {
        if (log.BrokenPipe())
            return status == ExitCompleted || status == ExitNoProgram || status == ExitDataLeft
                       ? ExitBrokenPipe
                       : status;
        StandardOutputError(log.Error());
        return status == ExitCompleted || status == ExitNoProgram || status == ExitDataLeft
                   ? ExitFailed
                   : status;
    }
    return status;
}
