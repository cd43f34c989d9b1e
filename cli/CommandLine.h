// What segmora-split and segmora-join share as command-line programs: exit
// statuses, stop signals, the standard descriptors, messages, the version
// text and the check of an input file.
#pragma once

#include <csignal>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/FileError.h"
#include "engine/InputText.h"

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
// written into it. Called before anything else. A standard output found
// closed stays unusable: whatever is printed to it fails (EBADF), as it
// would have without the stand-in.
void OpenStandardDescriptors();
bool StandardOutputWasClosed();

// "<program>: 標準出力に書き込めません (<reason>)" on standard error.
void StandardOutputError(int error);

// Text as a terminal is to show it: every control character that could
// change the terminal's state (C0 controls but line feed and tab, DEL, and the
// C1 controls U+0080 to U+009F written in UTF-8) becomes a backslash and the
// byte's three octal digits, as "ls -b" shows them (ESC is "\033"). Every
// other byte is kept, so UTF-8 and CP932 characters stay whole.
std::string EscapeControls(std::string_view text);

// text as it is to be written to descriptor fd (1 or 2): escaped when fd is a
// terminal, the bytes as they are when it is a pipe or a file.
std::string ForOutput(std::string_view text, int fd);

// The program's name, which heads its messages; each program defines it.
extern const char *const ProgramName;

// "<program>: message" on standard error (through ForOutput); for a file
// error, its message and the system's reason.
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
// status: completed, or failed (with a message) when it could not be written.
int PrintToStandardOutput(const std::string &text);

// Why a path cannot be read as an input, or "" when it is a regular file
// that can be read (a FIFO would otherwise block the open).
std::string WhyNotReadable(const std::string &input);

// Why an input read to its end (InputText::TakeEndFrom done) is no text to
// take whole, or "" when it is: its text ended at a NUL byte that other data
// follows, as in a UTF-16 file (with a byte-order mark or without: every
// ASCII character and line break holds a NUL byte) or a binary file. The
// NUL is found by the engine's reading of the text, the same that
// segmora-split's run uses; NUL bytes padding the end are no data.
std::string WhyNotText(const InputText &text);

} // namespace segmora
