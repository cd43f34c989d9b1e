// What segmora-split and segmora-join share as command-line programs: exit
// statuses, stop signals, the standard descriptors, messages, the version
// text and the check of an input file.
#pragma once

#include <csignal>
#include <initializer_list>
#include <string>

#include "engine/FileError.h"

namespace segmora {

// Exit statuses. A signal that stops the run gives 128 + its number, as a
// shell reports a process the signal ended.
constexpr int ExitCompleted = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// The first of SIGINT, SIGTERM and SIGHUP asks the run to stop at its next
// check (StopSignal is then that signal); a second one ends the program at
// once, taking the hidden file in progress (if any) with it, so no file is
// ever left cut short. A closed pipe shows as EPIPE at the write.
extern volatile std::sig_atomic_t StopSignal;
void CatchStopSignals();

// Opens descriptors 0, 1 and 2 on /dev/null where they are closed: a closed
// one would be taken by the first file opened, and messages or the log
// written into it. Called before anything else.
void OpenStandardDescriptors();

// The program's name, which heads its messages; each program defines it.
extern const char *const ProgramName;

// "<program>: message" on standard error; for a file error, its message
// and the system's reason.
void Error(const std::string &message);
void Error(const FileError &error);
std::string WithReason(const std::string &message, const std::string &reason);

// A usage error: "<program>: fault (詳しくは --help)" on one line of
// standard error; returns ExitUsage.
int UsageError(const std::string &fault);

// An option that takes a value, as one of names ("--lead", "-o") followed
// by the value in the next argument, or as "--name=VALUE" for a long name.
enum class OptionValue {
    NotThis, // arg is none of names
    Taken,   // value holds the value; i is on the last argument used
    Missing, // arg is one of names, and no value follows
};
OptionValue TakeOptionValue(std::initializer_list<const char *> names, int argc, char **argv,
                            int &i, std::string &value);

// The standard input, when an input is given as "-": its bytes are copied
// into an unnamed temporary file (in $TMPDIR, else /tmp) so that it is read
// as a regular file is, and the path that opens that file is returned
// ("/proc/self/fd/N", which has no extension). FileError when it cannot be
// made.
std::string StandardInputAsFile();

// What --version prints for the program.
std::string VersionText();

// Writes text (the help or the version) to standard output; the exit
// status: completed, or failed when it could not be written.
int PrintToStandardOutput(const std::string &text);

// Why a path cannot be read as an input, or "" when it is a regular file
// that can be read (a FIFO would otherwise block the open).
std::string WhyNotReadable(const std::string &input);

} // namespace segmora
