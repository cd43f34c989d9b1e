#include "engine/Division.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Calls.h"
#include "engine/Cp932.h"
#include "engine/FileError.h"
#include "engine/FolderPath.h"
#include "engine/ProgramWriter.h"
#include "engine/Text.h"
#include "engine/Texts.h"

namespace segmora {
namespace {

std::string_view WithoutLeadingControls(std::string_view line) {
    size_t k = 0;
    while (k < line.size() && static_cast<unsigned char>(line[k]) <= 0x20)
        ++k;
    return line.substr(k);
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where a program-number line glued to the end of the program before it
// begins ("M99O0810(Z_AXIS)", from a backup punched without a break between
// programs), or npos: right after an end code M30, M99 or M02 (the M in
// either case, not preceded by a letter, outside a "(...)" comment) come the
// lead letter and a digit.
size_t GluedProgramStart(std::string_view line, char lead) {
    if (IsDigit(lead))
        return std::string_view::npos; // M30 followed by a digit is another code
    bool inComment = false;
    for (size_t k = 0; k + 4 < line.size(); ++k) {
        const char c = line[k];
        if (c == '(') {
            inComment = true;
        } else if (c == ')') {
            inComment = false;
        } else if ((c == 'M' || c == 'm') && !inComment &&
                   (k == 0 || !IsAsciiLetter(line[k - 1]))) {
            const char tens = line[k + 1], ones = line[k + 2];
            const bool endCode = (tens == '3' && ones == '0') || (tens == '9' && ones == '9') ||
                                 (tens == '0' && ones == '2');
            if (endCode && line[k + 3] == lead && IsDigit(line[k + 4]))
                return k + 3;
        }
    }
    return std::string_view::npos;
}

// Whether the lead letter stands where a glued program could begin (after
// three bytes, with one after it); a line without it needs no closer look.
bool MayHoldGluedProgram(std::string_view line, char lead) {
    return line.size() > 4 && std::memchr(line.data() + 3, lead, line.size() - 4) != nullptr;
}

// The log's entry for a program-number line: the line, or when it is longer
// than LoggedLineBytes, its head, cut between characters of encoding.
std::string LogEntryOf(std::string_view line, TextEncoding encoding) {
    constexpr size_t LoggedLineBytes = 4096;
    if (line.size() <= LoggedLineBytes)
        return std::string(line);
    size_t cut = LoggedLineBytes;
    if (encoding == TextEncoding::Utf8) {
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
    } else {
        // The first byte of a CP932 character of two.
        const auto leadByte = [](unsigned char c) {
            return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        };
        size_t k = 0;
        while (k < LoggedLineBytes) {
            const size_t width = leadByte(static_cast<unsigned char>(line[k])) ? 2 : 1;
            if (k + width > LoggedLineBytes)
                break;
            k += width;
        }
        cut = k;
    }
    return std::string(line.substr(0, cut));
}

} // namespace

std::string StatusLineText(long long line) {
    char number[32];
    std::snprintf(number, sizeof number, "%04lld", line);
    return number + std::string(Text(TextId::StatusSuffix));
}

bool IsNamedProgram(std::string_view logEntry) {
    return !logEntry.empty() && logEntry.front() == '<' &&
           logEntry.find('>') != std::string_view::npos;
}

std::string ProgramFileName(std::string_view logEntry, TextEncoding encoding) {
    std::string_view name = logEntry;
    if (IsNamedProgram(name))
        name = name.substr(1, name.find('>') - 1);
    name = name.substr(0, name.find('('));
    std::string bytes;
    if (!name.empty() && name.front() == ':') {
        bytes = "O";
        bytes += name.substr(1);
    } else {
        bytes = name;
    }
    std::string utf8 = AsUtf8(bytes, encoding);
    std::replace(utf8.begin(), utf8.end(), '/', '_');
    std::replace(utf8.begin(), utf8.end(), '\0', '_');
    if (utf8.empty() || utf8 == "." || utf8 == "..")
        utf8 = "_";
    return utf8;
}

std::string OutputFileNameFor(std::string_view logEntry, TextEncoding encoding,
                              std::string_view suffix, std::string_view inputExtension) {
    std::string name = ProgramFileName(logEntry, encoding);
    std::string extension(inputExtension);
    // A named program may carry the extension in its name (<PART_A.NC>):
    // not added twice, in any letter case.
    const auto lower = [](std::string text) {
        for (char &c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    if (IsNamedProgram(logEntry) && !extension.empty() && name.size() > extension.size() &&
        lower(name.substr(name.size() - extension.size())) == lower(extension)) {
        extension = name.substr(name.size() - extension.size());
        name.resize(name.size() - extension.size());
    }
    return name + std::string(suffix) + extension;
}

std::vector<std::string> LogEntries(const std::vector<std::string> &log) {
    if (log.size() < 2)
        return {};
    return {log.begin() + 1, log.end() - 1};
}

void Division::AppendLog(std::string line) {
    if (!KeepsLog) {
        Host.LogAppended(line, LogEncoding);
        return;
    }
    Log.push_back(std::move(line));
    Host.LogAppended(Log.back(), LogEncoding);
}

void Division::UseEncoding(TextEncoding encoding) {
    if (encoding == LogEncoding)
        return;
    // The lines logged so far are ASCII or the fixed lines, in CP932.
    for (std::string &line : Log)
        line = AsUtf8(line, TextEncoding::Cp932);
    LogEncoding = encoding;
}

void Division::SettleEncoding(const LineCursor &cursor) {
    if (!Input.EncodingKnown()) {
        // Bytes read that are no UTF-8 decide at once. Otherwise the rest of
        // the text must be read: the index, while it is made, reads it anyway.
        if (Indexing && !cursor.ReadNoUtf8())
            TakeIndex(true);
        else
            Input.DecideEncoding(cursor);
        ThrowOnReadError(); // the rest could not be read: nothing is decided
    }
    if (Input.EncodingKnown())
        UseEncoding(Input.Encoding());
}

void Division::ClearLog() {
    Log.clear();
    Host.LogCleared();
}

RunEnd Division::End(RunEnd end) {
    Host.RunStateChanged(RunState::Idle);
    return end;
}

bool Division::CheckAbort() {
    if (!AbortRequested && !StopRequested)
        return false;
    // The files finished before the abort are named before it is told.
    if (Writer)
        Writer->Finish();
    if (!StopRequested) {
        Host.Tell(Text(TextId::AbortMessage), Text(TextId::AbortCaption));
        LastAnswer = Answer::Other;
    }
    Host.SetStatusText({});
    AppendLog(FixedText(texts::LogAborted, LogEncoding));
    Host.SetProgressPosition(0);
    Host.RunStateChanged(RunState::Aborted);
    return true;
}

RunEnd Division::EndAborted(const LineCursor *cursor) {
    TakeIndex(true); // the whole input stays in view
    if (cursor)
        Input.TakeEndFrom(*cursor);
    ReportAtEnd();
    return End(StopRequested ? RunEnd::Stopped : RunEnd::Aborted);
}

void Division::LoadInputFile(const std::string &fileName) {
    InputIdentity = IdentityOf(fileName);
    InputPathLoaded = fileName;
    // The host is served while a large input is indexed.
    LoadWhole(fileName, Input, [this] { Host.Pump(); });
    OfferLineByLine(fileName);
    Host.InputChanged();
}

void Division::OpenInputFile(const std::string &fileName) {
    InputIdentity = IdentityOf(fileName);
    InputPathLoaded = fileName;
    // Whether the file holds text is known from its first byte, before
    // anything is written.
    OpenWhole(fileName, Input);
    ThrowOnReadError();
    OfferLineByLine(fileName);
    if (!ReadOnce && !Input.Empty() && !Input.LinesCounted()) {
        // A small file is counted at once (in well under a millisecond),
        // so that it is in view before its first line is divided.
        constexpr std::uint64_t CountedAtOnce = std::uint64_t{4} << 20;
        if (Input.Size() <= CountedAtOnce) {
            Input.CountNow();
            ThrowOnReadError();
        } else {
            Indexing = std::make_unique<BackgroundIndex>(Input);
        }
    }
    Host.InputChanged();
}

void Division::ThrowOnReadError() const {
    if (Input.ReadError() != 0)
        throw CannotReadToEnd(std::strerror(Input.ReadError()));
    if (Input.ShrankWhileRead())
        throw CannotReadToEnd(Text(TextId::ReasonShrank));
}

FileError Division::CannotReadToEnd(const char *reason) const {
    return FileError(WithPath(Text(TextId::CannotReadToEnd), InputPathLoaded), InputPathLoaded,
                     reason);
}

FileError Division::CannotReadToEnd(const LineCursor &cursor) const {
    return CannotReadToEnd(cursor.ReadError() != 0 ? std::strerror(cursor.ReadError())
                                                   : Text(TextId::ReasonShrank));
}

void Division::OfferLineByLine(const std::string &fileName) {
    if (Input.Empty()) {
        LastAnswer = Host.Ask(Question::ReadNonText, Text(TextId::AskReadNonText));
        if (LastAnswer == Answer::Yes)
            LoadLineByLine(fileName, Input);
    }
}

void Division::TakeIndex(bool wait) {
    if (!Indexing || (!wait && !Indexing->Ready()))
        return;
    Indexing->MoveInto(Input);
    Indexing.reset();
    Host.SetProgressMaximum(static_cast<int>(std::min<size_t>(Input.LineCount(), INT_MAX)));
    Host.InputChanged();
}

void Division::CreateOutputFolder() {
    if (DryRun)
        return;
    int error = 0;
    CreateFolderPath(OutputFolder, &error);
    if (!FolderExists(OutputFolder))
        throw FileError(WithPath(Text(TextId::CannotCreateFolder), OutputFolder), OutputFolder,
                        std::strerror(error != 0 ? error : ENOENT));
}

void Division::HoldOutputFolder() {
    // The folder is opened once, its path resolved this once; every file of
    // the run, List.log and Calls.log included, is made relative to it.
    Folder = std::make_unique<HeldFolder>(OutputFolder);
    CaseFolding = false;
    CreatedNames.Clear(false);
    if (!Folder->Held())
        return; // told with the first file that cannot be made there
    const std::vector<std::string> names = RemoveLeftovers(*Folder);
    CaseFolding = FoldsCase(*Folder);
    CreatedNames.Clear(CaseFolding);
    for (const std::string &name : names)
        NamesBefore.insert(NameKey(name));
    if (WritesLogFiles) {
        CheckReplaceable(*Folder, texts::ListLogName, InputIdentity);
        if (CollectCalls)
            CheckReplaceable(*Folder, texts::CallsLogName, InputIdentity);
        if (CollectChanges)
            CheckReplaceable(*Folder, texts::ChangesLogName, InputIdentity);
    }
}

std::string Division::NameKey(std::string_view name) const {
    return CaseFolding ? CaseFolded(name) : std::string(name);
}

const HeldFolder *Division::FolderForFiles() {
    if (!CurrentFolder.Valid || !Folder)
        return Folder.get();
    std::unique_ptr<HeldFolder> &held = SubFolders[CurrentFolder.Relative()];
    if (!held) {
        held =
            std::make_unique<HeldFolder>(HeldFolder::Below(*Folder, CurrentFolder.Parts, !DryRun));
        if (!DryRun)
            for (const std::string &name : NamesIn(*held))
                NamesBefore.insert(NameKey(CurrentFolder.Relative() + PathSeparator + name));
    }
    return held.get();
}

void Division::TakeFolderMarker(std::string_view line) {
    const std::string entry = LogEntryOf(line, LogEncoding);
    if (entry.size() < line.size())
        AppendLog(entry + FixedText(texts::CutMark, LogEncoding));
    else
        AppendLog(entry);
    CurrentFolder = FolderOfMarker(line, LogEncoding);
    if (!CurrentFolder.Valid) {
        std::string text = Text(TextId::FolderMarkerRefused);
        text.replace(text.find("%1"), 2, AsUtf8(entry, LogEncoding));
        Host.FolderMarkerRefused(text);
    }
}

void Division::CreateOutputFile(const std::string &name, const std::string &relative) {
    // A name made before in its folder (relative: the name below the output
    // folder), or on a file system that folds letter case one that differs
    // only in case: the later program replaces the earlier; both names are
    // told.
    if (const std::string_view made = CreatedNames.Add(relative); !made.empty()) {
        const std::string firstPath = OutputFolder + PathSeparator + std::string(made);
        for (const std::string *path :
             {&firstPath, static_cast<const std::string *>(&OutputFileName)})
            if (CreatedAgainNames.insert(*path).second)
                CreatedAgain.push_back(*path);
    }
    // Nothing is seen under the name until the program is complete. A file
    // begun for the lines before the first program-number line is named in
    // the folder it was begun in.
    const HeldFolder *folder = FolderForFiles();
    if (!DryRun) {
        if (Output->Open())
            Output->Name(name, InputIdentity);
        else
            Output->Begin(*folder, name, InputIdentity);
    }
    FileFolder = folder;
    FileLeaf = name;
    FileRelative = relative;
    // A name taken before the run may be refused, or replaced: such a file
    // is written and named here, after the files handed over before it, so
    // that a refusal ends the run where it always did (between the log
    // lines of the two programs after it).
    ReplacesOldFile = NamesBefore.count(NameKey(relative)) != 0;
    if (Changes) {
        if (folder)
            Changes->Folder(CurrentFolder.Valid ? CurrentFolder.Relative() : std::string(), *folder,
                            !CaseFolding);
        if (DryRun)
            Changes->BeginDry(folder, name, NameKey(relative), relative);
    }
    Host.FileCreated(OutputFileName);
}

std::string Division::ListLogPath() const {
    return OutputFolder + PathSeparator + texts::ListLogName;
}

std::string Division::CallsLogPath() const {
    return OutputFolder + PathSeparator + texts::CallsLogName;
}

void Division::WriteBesideTheOutput(const char *name, std::string_view bytes) const {
    const std::string path = OutputFolder + PathSeparator + name;
    if (CreatedNames.Contains(name))
        throw FileError(WithPath(Text(TextId::CannotCreate), path) + Text(TextId::IsProgramFile),
                        path, "a program of this run was written there");
    // The folder the run held; a run that held none (a dry run) opens it now.
    std::optional<HeldFolder> opened;
    if (!Folder)
        opened.emplace(OutputFolder);
    WriteFileAtomically(Folder ? *Folder : *opened, name, bytes, IdentityOf(InputPathLoaded));
}

std::string Division::ChangesLogPath() const {
    return OutputFolder + PathSeparator + texts::ChangesLogName;
}

void Division::WriteChangesLog(std::string_view bytes) const {
    WriteBesideTheOutput(texts::ChangesLogName, bytes);
}

void Division::WriteListLog(std::string_view bytes) const {
    WriteBesideTheOutput(texts::ListLogName, bytes);
}

void Division::WriteCallsLog(std::string_view bytes) const {
    WriteBesideTheOutput(texts::CallsLogName, bytes);
}

void Division::ReportAtEnd() {
    if (Input.NulPosition() != 0) {
        std::string text = WithPath(Text(TextId::InputCutAtNul), InputPathLoaded);
        text.replace(text.find("%1"), 2, std::to_string(Input.NulPosition()));
        text.replace(text.find("%2"), 2, std::to_string(Input.BytesNotRead()));
        Host.InputEndedAtNul(Input.NulPosition(), Input.BytesNotRead(), text);
    }
    // A mark at the head of the first line is a UTF-8 text's own; anywhere
    // else, or in a text that is no UTF-8, it is worth a word.
    const bool firstOdd =
        FirstLineMark && Input.EncodingKnown() && Input.Encoding() != TextEncoding::Utf8;
    if (MarksInside > 0 || firstOdd) {
        const std::uint64_t count = MarksInside + (firstOdd ? 1 : 0);
        const std::uint64_t firstLine = firstOdd ? 1 : FirstMarkInside;
        std::string text = WithPath(Text(TextId::MarksDropped), InputPathLoaded);
        text.replace(text.find("%1"), 2, std::to_string(count));
        text.replace(text.find("%2"), 2, std::to_string(firstLine));
        Host.ByteOrderMarksDropped(firstLine, count, text);
    }
    if (!CreatedAgain.empty())
        Host.FilesCreatedAgain(CreatedAgain);
}

void Division::PauseAfterFile() {
    // PauseSeconds is whole seconds; a negative value means no pause, and the
    // milliseconds stay within what a 32-bit count holds.
    const long long ms = static_cast<long long>(Options->PauseSeconds) * 1000;
    if (ms <= 0)
        return;
    if (Writer)
        Writer->Finish(); // the file before the pause is named
    // While a large input is still being counted, the pause is taken in
    // slices, and the count is handed on between them, so that the input and
    // the progress come into view while the run pauses rather than only when
    // it next reads a piece of the input.
    constexpr long long Slice = 250;
    long long left = std::min<long long>(ms, INT_MAX);
    while (Indexing && left > Slice) {
        TakeIndex(false);
        if (!Indexing)
            break;
        Host.Pause(static_cast<int>(Slice));
        left -= Slice;
        if (AbortRequested || StopRequested)
            return;
    }
    TakeIndex(false);
    Host.Pause(static_cast<int>(left));
}

RunEnd Division::Run(const RunRequest &request) {
    IsRunning = true;
    Options = request.Options;
    StopRequested = false;
    ProgramCount = 0;
    CallLines.clear();
    ChangeLines.clear();
    Changes.reset();
    CurrentFolder = {};
    SubFolders.clear();
    FileFolder = nullptr;
    CreatedNames.Clear(CaseFolding);
    CreatedAgain.clear();
    CreatedAgainNames.clear();
    NamesBefore.clear();
    ReplacesOldFile = false;
    Folder.reset();
    // However the run ends, no output file is left begun and the run is over.
    struct Scope {
        Division &Run;
        ~Scope() {
            // A run that failed keeps its whole input in view, as one that
            // ended otherwise does, so that the lines around the failure can
            // be looked at.
            if (Run.Indexing && std::uncaught_exceptions() > 0) {
                try {
                    Run.TakeIndex(true);
                } catch (...) {
                    // The failure under way is the one to report.
                }
            }
            Run.Indexing.reset(); // its thread stopped
            // The files handed to the writer are done (named, or discarded
            // after a failure) before anything they use goes.
            Run.Writer.reset();
            Run.Input.CloseFile(); // the view opens it again when it is shown
            Run.Output->Discard();
            Run.Output->UsePool(nullptr);
            Run.Pool.reset();
            Run.Changes.reset();
            Run.FileFolder = nullptr;
            Run.SubFolders.clear();
            Run.IsRunning = false;
            Run.Options = nullptr;
        }
    } scope{*this};

    AbortRequested = false;
    Host.RunStateChanged(RunState::Checking);

    bool anyEmpty = false;
    for (const auto &[field, empty] :
         {std::pair{RunField::InputPath, request.InputPath.empty()},
          std::pair{RunField::OutputFolder, request.OutputFolder.empty()},
          std::pair{RunField::LeadLetter, Options->LeadLetter.empty()}}) {
        if (empty) {
            Host.FieldMissing(field);
            anyEmpty = true;
        }
    }
    if (anyEmpty)
        return End(RunEnd::FieldEmpty);

    // The root "/" becomes the empty folder, which is taken as existing.
    OutputFolder = WithoutTrailingSeparator(request.OutputFolder);
    InputPathLoaded.clear();
    if (!OutputFolder.empty() && !FolderExists(OutputFolder)) {
        // A file in the way is said to be one; offering to create the folder
        // would only end in a failure to create it.
        struct stat st {};
        if (stat(OutputFolder.c_str(), &st) == 0)
            throw FileError(WithPath(Text(TextId::NotAFolder), OutputFolder), OutputFolder,
                            std::strerror(ENOTDIR));
        LastAnswer = Host.Ask(Question::CreateFolder, Text(TextId::AskCreateFolder));
        if (LastAnswer == Answer::Yes) {
            CreateOutputFolder();
        } else if (LastAnswer == Answer::No) {
            Host.FolderDeclined();
            return End(RunEnd::FolderDeclined);
        }
    }

    Input.Clear();
    Host.InputChanged();
    ClearLog();
    Host.RunStateChanged(RunState::Dividing);

    LogEncoding = TextEncoding::Cp932;
    OpenInputFile(request.InputPath);
    if (Input.EncodingKnown())
        UseEncoding(Input.Encoding());
    AppendLog(FixedText(texts::LogHeader, LogEncoding));
    if (CheckAbort())
        return EndAborted();
    if (!DryRun)
        HoldOutputFolder();
    else if (CollectChanges && FolderExists(OutputFolder))
        Folder = std::make_unique<HeldFolder>(OutputFolder); // read only: the old files
    try {
        return Scan();
    } catch (const FileError &) {
        // A file handed to the writer that failed before this failure is
        // the one to report; the files handed over before either are named.
        if (Writer) {
            std::optional<FileError> earlier;
            try {
                Writer->Finish();
            } catch (const FileError &error) {
                earlier = error;
            }
            if (earlier)
                throw *earlier;
        }
        throw;
    }
}

RunEnd Division::Scan() {
    int filesBegun = 0;
    Host.SetProgressMaximum(static_cast<int>(std::min<size_t>(Input.LineCount(), INT_MAX)));
    BytesRead = 0;
    Host.SetProgressPosition(0);
    // The lead letter is read once, just before the scan, and compared as
    // CP932 bytes; the output files take the input's extension.
    const std::string lead = ToCp932(Options->LeadLetter);
    const std::string inputExtension = FileExtension(InputPathLoaded);

    // Each program goes into its file as it is read, piece by piece, so that
    // neither the input nor a program has to fit in memory. The writer holds
    // views into the cursor's buffer, so it writes them before that changes.
    // The output files are made ahead of need, while the one before is
    // written; with more than one processor, a thread of their own writes,
    // names and closes them while the scan goes on (Writer).
    if (!DryRun) {
        Pool = std::make_unique<UnnamedFilePool>(*Folder);
        Output->UsePool(Pool.get());
        if (WritesBehind)
            Writer = std::make_unique<FileWriter>();
    }
    if (CollectChanges) {
        Changes = std::make_unique<ChangeTracker>();
        if (Folder)
            Changes->Folder("", *Folder, !CaseFolding);
    }
    ProgramWriter writer =
        Writer ? ProgramWriter(Output, *Writer, &ReplacesOldFile) : ProgramWriter(*Output);
    if (DryRun)
        writer.DryRun = [this](std::string_view bytes) {
            Host.DryRunWrote(OutputFileName, bytes);
            if (Changes)
                Changes->AddDry(bytes);
        };
    LineCursor cursor(Input, 0, true); // a long line in pieces: memory stays bounded
    // With the writer on a thread of its own, the cursor reads into two
    // buffers in turn, and before it fills one again waits until the writer
    // has written the views into it, which were handed over at the refill
    // before the last one.
    std::uint64_t handedBeforeLast = 0, handedAtLast = 0;
    cursor.BeforeRefill = [&] {
        BytesRead = cursor.BytesRead();
        TakeIndex(false);
        writer.Flush();
        if (Writer) {
            handedBeforeLast = handedAtLast;
            handedAtLast = Writer->Handed();
        }
        Host.Pump(); // at least once a piece, whatever the lines' lengths
    };
    if (Writer)
        cursor.UseTwoBuffers([&] { Writer->WaitFor(handedBeforeLast); });
    // However the scan ends, the writer is done with the views into the
    // cursor's buffers before they go.
    struct ViewsDone {
        FileWriter *Writer;
        ~ViewsDone() {
            if (Writer)
                Writer->WaitFor(Writer->Handed());
        }
    } viewsDone{Writer.get()};
    const auto finishFile = [&] {
        if (Options->PercentAtEnd)
            writer.AddCopy("%\r\n");
        // A dry run's bytes go to the host now; a file's last bytes go with
        // its commit, or before, when the report below reads the file back.
        if (DryRun)
            writer.Flush();
        if (Changes) {
            if (DryRun) {
                Changes->EndDry();
            } else if (FileFolder) {
                // The report reads the file back only where a file of its name
                // may have been before the run (most often one written here,
                // as its name was taken): its bytes must be written by then.
                // A new name is only recorded, and the writer goes on.
                const std::string key = NameKey(FileRelative);
                if (Changes->ReadsWritten(*FileFolder, FileLeaf, key)) {
                    writer.Flush();
                    if (Writer && !ReplacesOldFile)
                        Writer->Finish();
                }
                Changes->Written(*FileFolder, FileLeaf, key, FileRelative, *Output);
            }
        }
        if (!DryRun)
            writer.Commit();
    };

    // No line holds a line-break byte, so the line-end repair has nothing to
    // do; only the leading blanks and controls go.
    const auto hasHighByte = [](std::string_view text) {
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    std::optional<CallCollector> calls;
    if (CollectCalls)
        calls.emplace();
    bool encodingSettled = Input.EncodingKnown();
    FirstLineMark = false;
    MarksInside = 0;
    FirstMarkInside = 0;

    // The lines before the first program-number line belong to the first
    // file, whose name comes with that line; with no such line there is no
    // file. They are held here, and only what does not fit goes to the
    // file begun for them, so that an input without a program line leaves
    // nothing in the output folder and never fills the disk. That file
    // failing is told only once a program line needs it.
    std::string leadIn;
    std::optional<FileError> leadInFailure;
    const auto spillLeadIn = [&] {
        if (!leadInFailure) {
            try {
                if (!Output->Open())
                    Output->Start(*FolderForFiles());
                Output->Append(leadIn);
            } catch (const FileError &error) {
                leadInFailure = error;
                Output->Discard();
            }
        }
        leadIn.clear();
    };
    // Bytes of the current program, or of the lines before the first one:
    // a view into the cursor's buffer, valid until it changes, or bytes to
    // copy now.
    const auto write = [&](std::string_view bytes, bool view = false) {
        if (filesBegun == 0 && !DryRun) {
            leadIn += bytes;
            if (leadIn.size() >= InputPiece)
                spillLeadIn();
        } else if (view) {
            writer.AddView(bytes.data(), bytes.size());
        } else {
            writer.AddCopy(bytes);
        }
    };
    const auto next = [&](std::string_view &line) {
        if (!cursor.Next(line))
            return false;
        if (cursor.CutShort())
            throw CannotReadToEnd(cursor);
        return true;
    };

    // Runs of lines that need nothing but to be copied are passed over at
    // once (while the sub-program calls are read, only lines without a
    // "P", which every call needs); none of them depends on an option, so
    // that the options are still read as each line that does comes.
    const bool passPlainLines = PassesPlainLines && lead.size() == 1;
    const auto lineNumber = [](size_t line) {
        return static_cast<int>(std::min<size_t>(line, INT_MAX));
    };
    std::string_view inputLine;
    for (size_t i = 0;; ++i) {
        std::string_view plain;
        if (passPlainLines) {
            if (const size_t lines = cursor.NextPlainLines(plain, lead.front(), calls.has_value());
                lines > 0) {
                write(plain, true);
                Host.LinesDone(lineNumber(i + 1), lineNumber(i + lines));
                i += lines - 1;
                continue;
            }
        }
        if (!next(inputLine))
            break;
        // A UTF-8 byte-order mark at the head of a line belongs to no line,
        // whatever the input's encoding: an editor put it at the head of a
        // file, which may have been joined to others.
        if (inputLine.substr(0, Utf8Bom.size()) == Utf8Bom) {
            inputLine.remove_prefix(Utf8Bom.size());
            if (i == 0)
                FirstLineMark = true;
            else if (MarksInside++ == 0)
                FirstMarkInside = i + 1;
        }
        // A line may hold more than one: a program-number line glued after
        // the end code of the program before it begins a line of its own.
        // Each piece goes through the same steps as a line; the last one
        // ends where the input's line ends. A line longer than the cursor's
        // buffer comes in pieces: its head is looked at (glued programs
        // within it only), the rest goes where the head went.
        std::string_view rest = WithoutLeadingControls(inputLine);
        while (rest.empty() && cursor.LineGoesOn() && next(inputLine))
            rest = WithoutLeadingControls(inputLine);
        bool copying = false; // whether the line's last part is written
        for (;;) {
            size_t glued = std::string_view::npos;
            if (lead.size() == 1 && Options->SplitGlued && MayHoldGluedProgram(rest, lead.front()))
                glued = GluedProgramStart(rest, lead.front());
            const std::string_view line = rest.substr(0, glued);
            const bool lastPiece = glued == std::string_view::npos;

            // A folder marker goes into no file; the programs after it go
            // into its folder.
            if (Options->Folders && IsFolderMarker(line)) {
                if (!encodingSettled && hasHighByte(line)) {
                    SettleEncoding(cursor);
                    encodingSettled = true;
                }
                TakeFolderMarker(line);
                if (lastPiece)
                    break;
                rest.remove_prefix(glued);
                continue;
            }
            // A program-number line: the lead letter, compared as one byte.
            if (!line.empty() && lead.size() == 1 && line.front() == lead.front()) {
                // Its name and its log line need the input's encoding when it
                // holds more than ASCII.
                if (!encodingSettled && hasHighByte(line)) {
                    try {
                        SettleEncoding(cursor);
                    } catch (const FileError &) {
                        // The input cannot be read to its end: the program
                        // before this line was read whole and keeps its file.
                        if (filesBegun > 0)
                            finishFile();
                        throw;
                    }
                    encodingSettled = true;
                }
                const std::string entry = LogEntryOf(line, LogEncoding);
                if (entry.size() < line.size())
                    AppendLog(entry + FixedText(texts::CutMark, LogEncoding));
                else
                    AppendLog(entry);
                if (calls)
                    calls->BeginProgram(entry,
                                        CurrentFolder.Valid ? CurrentFolder.Shown : std::string());
                if (filesBegun > 0) {
                    finishFile();
                    PauseAfterFile();
                    Host.Pump();
                    OutputFileName.clear();
                    if (CheckAbort())
                        return EndAborted(&cursor);
                } else if (leadInFailure) {
                    throw *leadInFailure; // the first file cannot be whole
                }
                char suffix[24] = "";
                if (Options->NumberNames)
                    std::snprintf(suffix, sizeof suffix, "_%03d", filesBegun + 1);
                const std::string name =
                    OutputFileNameFor(entry, LogEncoding, suffix, inputExtension);
                const std::string relative =
                    CurrentFolder.Valid ? CurrentFolder.Relative() + PathSeparator + name : name;
                OutputFileName = OutputFolder + PathSeparator + relative;
                CreateOutputFile(name, relative);
                if (filesBegun == 0 && !leadIn.empty()) {
                    writer.AddCopy(leadIn);
                    leadIn.clear();
                }
                if (Options->PercentAtHead)
                    writer.AddCopy("%\r\n");
                ++filesBegun;
                ProgramCount = static_cast<std::size_t>(filesBegun);
            }
            if (calls)
                calls->AddLine(line);
            // A "%" line is never copied; an empty line only while DropEmptyLines is off.
            if (line.empty() ? !Options->DropEmptyLines : line.front() != '%') {
                if (!lastPiece) {
                    write(line);
                    write("\r\n");
                } else if (!cursor.LineGoesOn() && cursor.Break() == "\r\n") {
                    // A line followed by CR LF goes out as it stands in the input.
                    write(std::string_view(line.data(), line.size() + 2), true);
                } else {
                    write(line);
                    copying = true;
                }
            }
            if (lastPiece)
                break;
            rest.remove_prefix(glued);
        }
        while (cursor.LineGoesOn() && next(inputLine)) {
            if (calls)
                calls->AddLine(inputLine);
            if (copying && !cursor.LineGoesOn() && cursor.Break() == "\r\n") {
                write(std::string_view(inputLine.data(), inputLine.size() + 2), true);
                copying = false;
            } else if (copying) {
                write(inputLine, true);
            }
        }
        if (copying)
            write("\r\n");
        Host.LineDone(lineNumber(i + 1));
    }
    // The cursor also stops early when the file could not be read on.
    if (cursor.CutShort())
        throw CannotReadToEnd(cursor);

    if (filesBegun > 0) {
        finishFile();
    } else {
        writer.Flush();    // in a dry run, to the host
        Output->Discard(); // no program-number line: no file
        leadIn.clear();
    }
    // Every file named before the run tells that it is complete.
    if (Writer)
        Writer->Finish();
    Host.SetProgressPosition(0);
    // The whole input is read: its encoding is known, and the log is in it.
    TakeIndex(true);
    Input.TakeEndFrom(cursor);
    if (Input.EncodingKnown())
        UseEncoding(Input.Encoding());
    AppendLog(FixedText(texts::LogCompleted, LogEncoding));
    Host.SetStatusText({});
    Host.Pump();
    ReportAtEnd();
    if (StopRequested)
        return End(RunEnd::Stopped);

    // The reports of a run of a million programs take a good part of a
    // second, which the window spends answering. What each is made from goes
    // as soon as it is made, before the next is begun and long before the
    // viewer is closed.
    Host.RunAside([&] {
        if (Changes) {
            ChangeLines = Changes->Lines(LogEncoding, inputExtension, CaseFolding);
            Changes.reset();
        }
        if (calls) {
            CallLines = CallReportLines(std::move(*calls).Report(), LogEncoding);
            calls.reset();
        }
    });
    Input.Clear();
    Host.InputChanged();
    Host.RunStateChanged(RunState::Completed);
    Host.ShowResult(Log, LogEncoding);
    return End(RunEnd::Completed);
}

} // namespace segmora
