#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TextEncoding.h"

namespace segmora {

// What a run must be given before it can start.
enum class RunField {
    InputPath,    // the file to divide (native path bytes)
    OutputFolder, // where the program files go (native path bytes)
    LeadLetter,   // the first byte of a program-number line (CP932 bytes)
};

// The commands whose availability follows the run.
enum class RunCommand {
    Start, // start a run
    Abort, // ask the run to stop at its next abort check
    Exit,  // end the program
};

// The division options, read afresh at every use.
enum class Option {
    PercentAtHead,  // a "%" line at the head of every output file
    PercentAtEnd,   // a "%" line at the end of every output file
    DropEmptyLines, // leave empty lines out
    NumberNames,    // add the file's sequence number to its name
    SplitGlued,     // a program-number line glued after M30/M99/M02 ends the line there
};

// The run's two questions, so that a host without a window can answer each
// by its own rule.
enum class Question {
    CreateFolder, // the output folder does not exist
    ReadNonText,  // the input gave no text when read as text
};

enum class Answer { Yes, No, Other };

// Everything a division run needs from its surroundings. The window
// implements it with Qt, the command line with a terminal, tests with a fake.
// All texts meant for a person (questions, messages, status) are UTF-8; log
// lines are CP932 bytes; paths are native (UTF-8) bytes.
//
// The run calls these on its own thread only; nothing here may be called
// from another thread.
class RunHost {
public:
    virtual ~RunHost() = default;

    // What to divide. Each is read once at the start of a run; the input
    // path is read again at every program change, since its extension ends
    // the names of the files begun after it.
    virtual std::string InputPath() = 0;
    virtual std::string OutputFolder() = 0;
    virtual std::string LeadLetter() = 0;

    // The run did not start because this field was empty; called for every
    // empty field, in the order above.
    virtual void FieldMissing(RunField field) = 0;
    // The run did not start because the user would not have the missing
    // output folder created.
    virtual void FolderDeclined() = 0;

    // Which commands a person may give at this point of the run.
    virtual void SetCommandEnabled(RunCommand command, bool enabled) = 0;

    // Settings the run reads at each use.
    virtual bool OptionOn(Option option) = 0;
    virtual int PauseSeconds() = 0; // pause after each written file

    // Modal boxes. Ask shows the Yes/No warning box (caption "警告"); Tell
    // shows an OK box with the stop icon and returns when it is closed.
    virtual Answer Ask(Question question, const std::string &text) = 0;
    virtual void Tell(const std::string &text, const std::string &caption) = 0;

    // Runs pending user input (Abort, menus, fields) and repaints.
    virtual void Pump() = 0;
    // Blocks for the given milliseconds without pumping.
    virtual void Pause(int milliseconds) = 0;
    // Screen saver allowed (true) or held off (false).
    virtual void SetScreenSaver(bool active) = 0;

    // Progress display: the bar runs from 0 to maximum.
    virtual void SetProgressMaximum(int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetStatusText(const std::string &text) = 0;
    // Line i of the input is done: progress position i, the status text
    // StatusLineText(i), then a pump, in that order. A host may coalesce the
    // display and the pump as long as it serves them regularly.
    virtual void LineDone(int line) = 0;

    // The name text shown above the input.
    virtual void SetNameText(const std::string &text) = 0;

    // Log and input changes, for display.
    virtual void LogCleared() = 0;
    // A log line, in encoding (the input's, once it is known; CP932 until
    // then, which ASCII and the fixed lines are either way).
    virtual void LogAppended(const std::string &line, TextEncoding encoding) = 0;
    // The loaded input was replaced or emptied (Division::Input holds it).
    // After a load the display shows the top of the text.
    virtual void InputChanged() = 0;

    // An output file was begun (or, in a dry run, would have been).
    virtual void FileCreated(const std::string &path) { (void)path; }
    // In a dry run: bytes that would be appended to the file begun last, in
    // order; an empty path for bytes of the first file before its name is
    // known (the lines before the first program-number line), which belong
    // to the file FileCreated names next.
    virtual void DryRunWrote(const std::string &path, std::string_view bytes) {
        (void)path;
        (void)bytes;
    }
    // Output files that one run created twice: the earlier program in each was
    // replaced by the later one. Called once per run, before the result, only
    // when the list is not empty.
    virtual void FilesCreatedAgain(const std::vector<std::string> &paths) = 0;
    // The text of the input ended at a NUL byte (position from 1) while data
    // follows it: bytesNotRead bytes from the NUL to the end were not
    // divided. Called once per run, before the result, when it happened;
    // text is the message for a person (UTF-8).
    virtual void InputEndedAtNul(std::uint64_t position, std::uint64_t bytesNotRead,
                                 const std::string &text) = 0;

    // Hand-off of a completed run: the whole log (lines in encoding, the
    // input's; header and closing line included). The window fills its
    // result viewer and shows it modally; this returns when the viewer is
    // closed.
    virtual void ShowResult(const std::vector<std::string> &log, TextEncoding encoding) = 0;
};

} // namespace segmora
