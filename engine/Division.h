#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/Changes.h"
#include "engine/FileError.h"
#include "engine/FolderMarker.h"
#include "engine/InputText.h"
#include "engine/NameSet.h"
#include "engine/ProgramWriter.h"
#include "engine/RunHost.h"
#include "engine/SafeFile.h"
#include "engine/TextLines.h"

namespace segmora {

// How a run ended. A failed file operation ends it with a FileError instead,
// memory running out with a MemoryError.
enum class RunEnd {
    FieldEmpty,     // a field was empty; the focus is on the last empty one
    FolderDeclined, // the user would not have the missing folder created
    Aborted,        // the Abort request took effect at an abort check
    Stopped,        // RequestStop took effect (a close request)
    Completed,      // every program written, the viewer shown and closed
};

// "0012行目 :ﾃﾞｰﾀ読み込み中": the status text for input line i.
std::string StatusLineText(long long line);

// The file-name part for a program-number line (bytes in encoding, as
// logged): cut before the first "(", a leading ":" becomes "O"; a named
// program, "<" NAME ">", gives its NAME (cut before a "(" too). Then as
// UTF-8 (a UTF-8 input's name is taken as it stands). So that no name can
// leave the output folder or name no ordinary file, every "/" and NUL
// becomes "_", and an empty name, "." or ".." becomes "_".
std::string ProgramFileName(std::string_view logEntry, TextEncoding encoding = TextEncoding::Cp932);
// Whether a program-number line names its program: "<" NAME ">".
bool IsNamedProgram(std::string_view logEntry);
// The output file's name for a program: its file-name part, the numbering
// suffix ("_001", or none), and the input's extension, which a named
// program's name may hold already (then the suffix goes before it, and the
// extension is not added again).
std::string OutputFileNameFor(std::string_view logEntry, TextEncoding encoding,
                              std::string_view suffix, std::string_view inputExtension);

// The log's entries: every line but the header and the closing line.
std::vector<std::string> LogEntries(const std::vector<std::string> &log);

// The division run and the state it keeps between runs. The window owns one;
// its Start button calls Run, its Abort button RequestAbort.
class Division {
public:
    explicit Division(RunHost &host) : Host(host) {}

    // The whole run: checks, loading, line scan, hand-off. request.Options
    // must stay alive until Run returns. Returns how it ended; throws
    // FileError when the output folder or an output file cannot be made or
    // written (the files written before stay, the file being written is
    // never left behind cut short; the host puts its controls back itself).
    RunEnd Run(const RunRequest &request);

    // Loads the file into Input outside a run (counted and indexed at once,
    // serving the host's pump meanwhile), asking whether to read a file
    // without text line by line; for a view of an input without dividing
    // it. A run opens its input itself.
    void LoadInputFile(const std::string &fileName);

    // The Abort command: the run stops at its next abort check.
    void RequestAbort() { AbortRequested = true; }
    // A close request: like an abort, but silent, and no viewer is shown.
    void RequestStop() { StopRequested = true; }
    bool Running() const { return IsRunning; }

    // Empties the log (the viewer's Back button).
    void ClearLog();

    // Writes bytes (the log as it is to be saved) as List.log into the last
    // run's output folder, atomically, keeping an existing List.log's
    // permissions. Refuses (FileError) a List.log that is a symbolic link or
    // no regular file, the input file itself, or a file a program of the
    // last run was written to.
    void WriteListLog(std::string_view bytes) const;
    // List.log's full path for the last run.
    std::string ListLogPath() const;
    // The call report (CallLines, as they are to be saved) as Calls.log
    // beside List.log, with List.log's care.
    void WriteCallsLog(std::string_view bytes) const;
    std::string CallsLogPath() const;
    // The changes report (ChangeLines) as Changes.log, with List.log's care.
    void WriteChangesLog(std::string_view bytes) const;
    std::string ChangesLogPath() const;

    // The program-number lines the last run found (0: none).
    std::size_t ProgramsFound() const { return ProgramCount; }

    // When set, the run names and logs every file but creates no folder and
    // writes no file.
    bool DryRun = false;
    // The input is always read once, as the scan goes (OpenWhole). Unless
    // ReadOnce is set, it is also counted and indexed meanwhile, on a thread
    // of its own, for the host's view of it and the progress maximum, which
    // is given once known (0 until then). When set (for a caller that shows
    // no view of the input), the progress maximum stays 0, and
    // InputBytesRead and Input.Size() tell how far the scan is.
    bool ReadOnce = false;
    std::uint64_t InputBytesRead() const { return BytesRead; }
    // When set, the run reads the sub-program calls of every program it
    // divides, and a completed run leaves its report in CallLines (lines in
    // LogEncoding) before it hands the log over; otherwise, and after any
    // other end of a run, CallLines is empty.
    bool CollectCalls = false;
    TextLines CallLines;
    // When set, the run compares every program file it writes with the file
    // of that name before the run, and a completed run leaves the report
    // (ChangeTracker::Lines, in LogEncoding) in ChangeLines before it hands
    // the log over; otherwise, and after any other end, it is empty.
    bool CollectChanges = false;
    TextLines ChangeLines;
    // When set, List.log (and, with CollectCalls, Calls.log, with
    // CollectChanges, Changes.log) is to be
    // written after the run: the run looks at them before it writes its
    // first program, and a log that would be refused then ends it (FileError)
    // with nothing written.
    bool WritesLogFiles = false;
    // Whether the output files are written, named and closed on a thread of
    // their own while the scan goes on (FileWriter): by default when there is
    // more than one processor to run on. Cleared, they are written as the
    // scan goes.
    bool WritesBehind = FileWriter::Overlaps();
    // Whether runs of lines that need nothing but to be copied are passed
    // over at once; cleared (for tests), every line is looked at on its own.
    bool PassesPlainLines = true;
    // Whether the output folder's file system takes names that differ only
    // in letter case for one; asked once a run (replaceable for tests).
    bool (*FoldsCase)(const HeldFolder &folder) = &FolderFoldsCase;

    std::string OutputFolder;          // the last run's folder, less one trailing "/"
    std::string OutputFileName;        // the file of the program being collected
    bool AbortRequested = false;       // set by RequestAbort, cleared at each start
    Answer LastAnswer = Answer::Other; // the answer to the run's last question

    InputText Input;              // the loaded input
    std::vector<std::string> Log; // the log, lines in LogEncoding
    // When cleared, the log is only handed to the host line by line
    // (LogAppended), and Log stays empty: for a host that keeps what it needs
    // of it, so that the log costs no memory a program.
    bool KeepsLog = true;
    // The log's encoding: the input's once it is known (CP932 until then).
    TextEncoding LogEncoding = TextEncoding::Cp932;

private:
    // When an abort or a stop was requested: tells the abort notice (not
    // for a stop), logs the abort mark and goes to RunState::Aborted; true
    // then.
    bool CheckAbort();
    void AppendLog(std::string line);
    // Writes bytes as the file name into the last run's output folder,
    // atomically, refusing what WriteListLog refuses.
    void WriteBesideTheOutput(const char *name, std::string_view bytes) const;
    // The run is over: RunState::Idle, and how it ended.
    RunEnd End(RunEnd end);
    void CreateOutputFolder();
    // Opens the output folder for the run, clears what a killed run left
    // there and asks how it takes letter case.
    void HoldOutputFolder();
    // Begins the file name in the current folder; relative is its name from
    // the output folder.
    void CreateOutputFile(const std::string &name, const std::string &relative);
    // A folder marker line (the folders option on): logged, and the folder
    // of the programs after it.
    void TakeFolderMarker(std::string_view line);
    // A name as the changes report keys it: folded when the folder folds case.
    std::string NameKey(std::string_view name) const;
    // The folder the next file goes into, opened (and made, unless a dry
    // run) when first needed; nullptr in a dry run that holds no folder.
    const HeldFolder *FolderForFiles();
    void PauseAfterFile();
    void ReportAtEnd();
    RunEnd Scan();
    // After an abort check took effect: the whole input indexed for the
    // view (with what the scan's cursor learnt of its end, when it began),
    // the end reported.
    RunEnd EndAborted(const LineCursor *cursor = nullptr);
    // Opens the file into Input for the run: to be read once, and counted
    // and indexed meanwhile on a thread of its own (unless ReadOnce).
    void OpenInputFile(const std::string &fileName);
    // The input could not be read to the end of its text (FileError naming
    // it): a read that failed while it was opened or counted, as Input
    // tells, or as the cursor that read it tells.
    void ThrowOnReadError() const;
    FileError CannotReadToEnd(const char *reason) const;
    FileError CannotReadToEnd(const LineCursor &cursor) const;
    // Asks whether to read a file without text line by line, and does.
    void OfferLineByLine(const std::string &fileName);
    // Gives Input its index once the thread has it (wait: waits for it),
    // and tells the host of the line count.
    void TakeIndex(bool wait);
    // Settles the input's encoding, which a line about to be logged or the
    // byte-order mark needs, and writes the log in it from now on.
    void SettleEncoding(const LineCursor &cursor);
    void UseEncoding(TextEncoding encoding);

    RunHost &Host;
    const DivisionOptions *Options = nullptr; // the running request's
    bool StopRequested = false;
    bool IsRunning = false;
    // The file of the program being collected; the files before it go to
    // Writer, which writes, names and closes them on a thread of its own
    // (during a scan that is no dry run).
    std::unique_ptr<OutputFile> Output = std::make_unique<OutputFile>();
    std::unique_ptr<FileWriter> Writer;
    std::unique_ptr<HeldFolder> Folder;    // the output folder, held from the run on
    std::unique_ptr<UnnamedFilePool> Pool; // the output folder's, during a scan
    // The folder of the last folder marker (none: the output folder), and
    // every folder below the output folder the run opened, by its path.
    MarkerFolder CurrentFolder;
    std::map<std::string, std::unique_ptr<HeldFolder>> SubFolders;
    std::unique_ptr<ChangeTracker> Changes; // while CollectChanges
    // The file being collected: its folder, its name there, its name from
    // the output folder.
    const HeldFolder *FileFolder = nullptr;
    std::string FileLeaf;
    std::string FileRelative;
    FileIdentity InputIdentity;  // the input file, never written over
    std::string InputPathLoaded; // the input file as the run loaded it
    std::size_t ProgramCount = 0;
    // UTF-8 byte-order marks the scan took from the heads of lines: one at
    // the head of the first line, and those of the lines after it (the first
    // of them on line FirstMarkInside, counted from 1).
    bool FirstLineMark = false;
    std::uint64_t MarksInside = 0;
    std::uint64_t FirstMarkInside = 0;
    std::uint64_t BytesRead = 0;
    std::unique_ptr<BackgroundIndex> Indexing; // Input's, while it is made
    bool CaseFolding = false;                  // the output folder's, for this run
    // The name of every file this run made, as first made; compared with
    // letter case folded on a file system that folds it.
    NameSet CreatedNames;
    std::vector<std::string> CreatedAgain; // made twice, in order, once each
    // The names in the output folder, and in each folder below it that the
    // run opened, as they were before the run wrote there (NameKey of the
    // name from the output folder); and whether the file being collected
    // has one of them.
    std::unordered_set<std::string> NamesBefore;
    bool ReplacesOldFile = false;
    std::unordered_set<std::string> CreatedAgainNames;
};

} // namespace segmora
