#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RunRequest.h"
#include "engine/TextEncoding.h"

namespace segmora {

// A part of the request that must not be empty for a run to start.
enum class RunField {
    InputPath,    // RunRequest::InputPath
    OutputFolder, // RunRequest::OutputFolder
    LeadLetter,   // DivisionOptions::LeadLetter
};

// Where a run stands, for a host that lets a person start, abort and leave
// (Start, Abort and Exit in the window) and holds off the screen saver while
// a run works.
enum class RunState {
    // The run has begun and checks its request and output folder (it may
    // ask whether to create the folder): it can be aborted; Start and Exit
    // stay as they were; the screen saver is held off.
    Checking,
    // The checks passed and the run divides: Start and Exit are no longer
    // available, Abort is; the log and the input were emptied.
    Dividing,
    // An abort or a stop took effect at an abort check: Start and Exit are
    // available again, before the run has quite ended (the rest of the input
    // is still indexed for the view).
    Aborted,
    // Every program is written and the result is about to be handed over
    // (ShowResult): the screen saver is allowed again.
    Completed,
    // The run is over, however it ended (a thrown FileError aside): Start
    // and Exit available, Abort not, the screen saver allowed.
    Idle,
};

// The run's two questions, so that a host without a window can answer each
// by its own rule.
enum class Question {
    CreateFolder, // the output folder does not exist
    ReadNonText,  // the input holds no text read as a whole (it starts at a NUL
                  // byte, or is empty or unreadable): read it line by line?
};

enum class Answer { Yes, No, Other };

// What a division run tells and asks whatever runs it, while it runs. What
// the run is to do comes with the request (RunRequest), not from here. The
// window implements it with Qt, the command line with a terminal, tests with
// a fake; a host leaves out what it has no use for (the defaults do
// nothing).
//
// All texts meant for a person (questions, messages, status) are UTF-8; log
// lines are in the encoding given with them; paths are native (UTF-8)
// bytes. The run calls these on its own thread only; nothing here may be
// called from another thread.
class RunHost {
public:
    virtual ~RunHost() = default;

    // The run did not start because this part of the request was empty;
    // called for every empty part, in the order of RunField.
    virtual void FieldMissing(RunField field) { (void)field; }
    // The run did not start because the user would not have the missing
    // output folder created.
    virtual void FolderDeclined() {}

    // The run went on to state (see RunState for the order).
    virtual void RunStateChanged(RunState state) { (void)state; }

    // Ask puts a Yes/No warning (caption "警告") to the user; Tell shows an
    // OK message with the stop icon and returns when it is closed.
    virtual Answer Ask(Question question, const std::string &text) = 0;
    virtual void Tell(const std::string &text, const std::string &caption) {
        (void)text;
        (void)caption;
    }

    // Runs pending user input (Abort, menus, fields) and repaints.
    virtual void Pump() {}
    // Blocks for the given milliseconds without pumping (the pause after a
    // written file; only called when the options ask for one).
    virtual void Pause(int milliseconds) = 0;
    // Runs work to its end and passes on what it throws. work touches
    // nothing of the host's: a host with a window to keep answering runs it
    // on a thread of its own and serves the window meanwhile. By default it
    // runs here.
    virtual void RunAside(const std::function<void()> &work) { work(); }

    // Progress display: the bar runs from 0 to maximum.
    virtual void SetProgressMaximum(int maximum) { (void)maximum; }
    virtual void SetProgressPosition(int position) { (void)position; }
    virtual void SetStatusText(const std::string &text) { (void)text; }
    // Line i of the input is done: progress position i, the status text
    // StatusLineText(i), then a pump, in that order. A host may coalesce the
    // display and the pump as long as it serves them regularly.
    virtual void LineDone(int line) { (void)line; }
    // Lines first to last are done at once (lines that were only copied):
    // as LineDone for each of them, in order.
    virtual void LinesDone(int first, int last) {
        for (int line = first;; ++line) {
            LineDone(line);
            if (line >= last)
                break;
        }
    }

    // The log was emptied.
    virtual void LogCleared() {}
    // A log line, in encoding (the input's, once it is known; CP932 until
    // then, which ASCII and the fixed lines are either way).
    virtual void LogAppended(const std::string &line, TextEncoding encoding) {
        (void)line;
        (void)encoding;
    }
    // The loaded input was replaced or emptied (Division::Input holds it).
    // After a load the display shows the top of the text.
    virtual void InputChanged() {}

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
    virtual void FilesCreatedAgain(const std::vector<std::string> &paths) { (void)paths; }
    // The text of the input ended at a NUL byte (position from 1) while data
    // follows it: the bytesNotRead bytes after the NUL were not
    // divided. Called once per run, before the result, when it happened;
    // text is the message for a person (UTF-8).
    virtual void InputEndedAtNul(std::uint64_t position, std::uint64_t bytesNotRead,
                                 const std::string &text) {
        (void)position;
        (void)bytesNotRead;
        (void)text;
    }

    // A folder marker's path was refused (empty, or with an empty, "." or
    // ".." part): the programs after it go into the output folder. text is
    // the message for a person (UTF-8).
    virtual void FolderMarkerRefused(const std::string &text) { (void)text; }

    // UTF-8 byte-order marks stood at the head of count lines (the first of
    // them line firstLine, from 1) and were taken as no part of them; the
    // mark an editor puts at the head of a UTF-8 text is not counted.
    // Called once per run, before the result, when it happened; text is the
    // message for a person (UTF-8).
    virtual void ByteOrderMarksDropped(std::uint64_t firstLine, std::uint64_t count,
                                       const std::string &text) {
        (void)firstLine;
        (void)count;
        (void)text;
    }

    // Hand-off of a completed run: the whole log (lines in encoding, the
    // input's; header and closing line included). The window fills its
    // result viewer and shows it modally; this returns when the viewer is
    // closed.
    virtual void ShowResult(const std::vector<std::string> &log, TextEncoding encoding) {
        (void)log;
        (void)encoding;
    }
};

} // namespace segmora
