// segmora-join: program files written back into one tape file, in the order
// given, for loading into a controller after they were split and edited.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/CommandLine.h"
#include "engine/Division.h"
#include "engine/FileError.h"
#include "engine/FolderMarker.h"
#include "engine/FolderPath.h"
#include "engine/InputText.h"
#include "engine/ProgramWriter.h"
#include "engine/SafeFile.h"
#include "engine/Text.h"
#include "engine/Texts.h"

const char *const segmora::ProgramName = "segmora-join";

namespace {

using namespace segmora;

struct Options {
    bool PercentAtHead = false;
    bool PercentAtEnd = false;
    std::string Output;
    std::string FromList; // a List.log whose files are joined
    std::vector<std::string> Inputs;
    // With FromList: before each input (by its index), the folder marker
    // lines of the list, as they stand.
    std::vector<std::vector<std::string>> MarkersBefore;
    std::vector<std::string> MarkersAtEnd;
};

// Parses the arguments; returns -1 to go on, or the exit status.
int ParseArguments(int argc, char **argv, Options &options) {
    bool optionsEnded = false;
    bool outputGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.Inputs.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            return PrintToStandardOutput(Text(TextId::JoinUsage));
        } else if (arg == "--version" || arg == "-V") {
            return PrintToStandardOutput(VersionText());
        } else if (const OptionValue output =
                       TakeOptionValue({"-o", "--output"}, argc, argv, i, value);
                   output != OptionValue::NotThis) {
            if (output == OptionValue::Missing)
                return UsageError(Text(TextId::JoinNoOutput));
            if (outputGiven)
                return UsageError(Text(TextId::JoinOutputTwice));
            outputGiven = true;
            options.Output = value;
        } else if (const OptionValue list = TakeOptionValue({"--from-list"}, argc, argv, i, value);
                   list != OptionValue::NotThis) {
            if (list == OptionValue::Missing || value.empty())
                return UsageError(Text(TextId::JoinEmptyPath));
            options.FromList = value;
        } else if (arg == "--percent-head") {
            options.PercentAtHead = true;
        } else if (arg == "--percent-tail") {
            options.PercentAtEnd = true;
        } else {
            return UsageError(Text(TextId::CliUnknownOption) + arg);
        }
    }
    if (!outputGiven)
        return UsageError(Text(TextId::JoinNoOutput));
    if (!options.FromList.empty() && !options.Inputs.empty())
        return UsageError(Text(TextId::JoinListAndInputs));
    if (options.Inputs.empty() && options.FromList.empty())
        return UsageError(Text(TextId::JoinNoInput));
    if (options.Output.empty())
        return UsageError(Text(TextId::JoinEmptyPath));
    for (const std::string &path : options.Inputs)
        if (path.empty())
            return UsageError(Text(TextId::JoinEmptyPath));
    return -1;
}

// The file a program of the list was written to, in folder (ending in "/"
// or empty): the program's name part, perhaps its sequence number
// ("_003"), and an extension ("." and no other "."), as segmora-split names
// files; a named program's name may hold the extension already. Throws
// FileError when no file, or more than one, fits.
std::string FileOfProgram(const std::string &folder, const std::string &entry,
                          TextEncoding encoding, int sequence) {
    const std::string name = ProgramFileName(entry, encoding);
    char number[24];
    std::snprintf(number, sizeof number, "_%03d", sequence);
    std::vector<std::string> stems{name, name + number};
    if (IsNamedProgram(entry) && name.rfind('.') != std::string::npos) {
        const std::string bare = name.substr(0, name.rfind('.'));
        stems.push_back(bare + number + name.substr(name.rfind('.')));
    }
    const auto fits = [&stems](std::string_view file) {
        for (const std::string &stem : stems) {
            if (file.substr(0, stem.size()) != stem)
                continue;
            const std::string_view rest = file.substr(stem.size());
            if (rest.empty() || (rest.front() == '.' && rest.find('.', 1) == std::string::npos))
                return true;
        }
        return false;
    };
    const std::string where = folder.empty() ? "." : folder;
    std::vector<std::string> found;
    if (DIR *dir = ::opendir(where.c_str())) {
        while (const dirent *item = ::readdir(dir)) {
            const std::string file = item->d_name;
            struct stat st {};
            if (!file.empty() && file.front() != '.' && file != texts::ListLogName &&
                file != texts::CallsLogName && file != texts::ChangesLogName && fits(file) &&
                ::fstatat(::dirfd(dir), file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode))
                found.push_back(file);
        }
        ::closedir(dir);
    }
    // An exact name wins over one that has a number or an extension added.
    for (const std::string &file : found)
        if (file == name)
            return folder + file;
    if (found.size() == 1)
        return folder + found.front();
    std::string message = WithPath(found.empty() ? Text(TextId::JoinListFileMissing)
                                                 : Text(TextId::JoinListFileAmbiguous),
                                   WithoutTrailingSeparator(where));
    message.replace(message.find("%1"), 2, AsUtf8(entry, encoding));
    throw FileError(message, folder + name, found.empty() ? std::strerror(ENOENT) : "ambiguous");
}

// Reads the list (a List.log of segmora-split) into the inputs and the
// folder markers between them. Its first and last lines are the log's
// heading and closing line; every line between is a program-number line or
// a folder marker, whose folder holds the programs after it.
void ReadList(Options &options) {
    InputText text;
    OpenWhole(options.FromList, text);
    if (!text.FromFile())
        throw FileError(WithPath(Text(TextId::CannotOpen), options.FromList), options.FromList,
                        WhyNotReadable(options.FromList));
    std::string bytes;
    LineCursor cursor(text);
    std::string_view line;
    std::vector<std::string> lines;
    while (cursor.Next(line))
        lines.emplace_back(line);
    for (const std::string &entry : lines)
        bytes += entry + "\n";
    const TextEncoding encoding = EncodingOf(bytes);
    const std::string base = FolderPartWithSeparator(options.FromList);
    std::string folder;
    std::vector<std::string> markers;
    int sequence = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string &entry = lines[i];
        if (IsFolderMarker(entry)) {
            const MarkerFolder marker = FolderOfMarker(entry, encoding);
            folder = marker.Valid ? marker.Relative() + PathSeparator : std::string();
            markers.push_back(entry);
            continue;
        }
        options.Inputs.push_back(FileOfProgram(base + folder, entry, encoding, ++sequence));
        options.MarkersBefore.push_back(std::move(markers));
        markers.clear();
    }
    options.MarkersAtEnd = std::move(markers);
}

// Every input is looked at before anything is written; each one that cannot
// be read is named with its reason.
bool CheckInputs(const std::vector<std::string> &inputs) {
    bool readable = true;
    for (const std::string &input : inputs) {
        const std::string reason = WhyNotReadable(input);
        if (!reason.empty()) {
            Error(WithReason(WithPath(Text(TextId::CannotOpen), input), reason));
            readable = false;
        }
    }
    return readable;
}

// The output's name refused because it is one of the inputs: the identity
// of the input OUTPUT names (links followed), for OutputFile to refuse;
// unknown when it names none.
FileIdentity InputAtOutput(const Options &options) {
    const FileIdentity output = IdentityOf(options.Output);
    for (const std::string &input : options.Inputs)
        if (IdentityOf(input) == output)
            return output;
    return {};
}

// A "%" line: its first byte after the leading blanks and control bytes
// (bytes up to 0x20) is "%".
bool IsTapeMark(std::string_view line) {
    size_t k = 0;
    while (k < line.size() && static_cast<unsigned char>(line[k]) <= 0x20)
        ++k;
    return k < line.size() && line[k] == '%';
}

// How the lines of one input ended.
enum class InputEnd {
    Read,    // all of its text was added
    Stopped, // a stop signal came first
};

// Adds the lines of one input to writer, each followed by CR LF, "%" lines
// left out. The input is read a piece at a time, and the lines are written
// before the piece they are in is replaced. FileError when it cannot be read
// to the end of its text.
InputEnd AddInput(const std::string &path, ProgramWriter &writer) {
    InputText text;
    OpenWhole(path, text);
    if (!text.FromFile()) {
        const std::string reason = WhyNotReadable(path); // changed since it was checked
        throw FileError(WithPath(Text(TextId::CannotOpen), path), path,
                        reason.empty() ? std::strerror(EIO) : reason);
    }
    LineCursor cursor(text);
    cursor.BeforeRefill = [&writer] { writer.Flush(); };
    std::string_view line;
    for (bool first = true; cursor.Next(line); first = false) {
        if (StopSignal != 0)
            return InputEnd::Stopped;
        // A UTF-8 byte-order mark an editor put first is no part of the
        // program: inside the tape it would hide the program-number line
        // after it.
        if (first && line.substr(0, Utf8Bom.size()) == Utf8Bom)
            line.remove_prefix(Utf8Bom.size());
        if (IsTapeMark(line))
            continue;
        // A line followed by CR LF goes out as it stands in the input.
        if (cursor.Break() == "\r\n") {
            writer.AddView(line.data(), line.size() + 2);
        } else {
            writer.AddView(line.data(), line.size());
            writer.AddCopy("\r\n");
        }
    }
    writer.Flush(); // the views go with the cursor

    // The cursor stops early, without a NUL byte, only when the file could
    // not be read on or shrank meanwhile: its text was not all there.
    if (!cursor.EndedAtNul() && cursor.TextEndFound() < text.Size())
        throw FileError(WithPath(Text(TextId::CannotReadToEnd), path), path,
                        Text(TextId::ReasonReadErrorOrShrank));
    text.TakeEndFrom(cursor);
    if (const std::string reason = WhyNotText(text); !reason.empty())
        throw FileError(WithPath(Text(TextId::JoinNotText), path), path, reason);
    return InputEnd::Read;
}

// OUTPUT "-": the joined text goes to the standard output as it comes; a
// failed write is a FileError, a closed pipe one whose Reason is EPIPE's.
void WriteToStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR && StopSignal == 0)
                continue;
            throw FileError(Text(TextId::CliCannotWriteStandardOutput), "-", std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<size_t>(put));
    }
}

int Join(Options &options) {
    if (!options.FromList.empty()) {
        try {
            ReadList(options);
        } catch (const FileError &error) {
            Error(error);
            return ExitFailed;
        }
    }
    if (!CheckInputs(options.Inputs))
        return ExitFailed;
    // Nothing is seen under OUTPUT's name until the file is complete; a
    // failure or a stop leaves the name as it was.
    const bool toStandardOutput = options.Output == "-";
    OutputFile output;
    try {
        ProgramWriter writer(output);
        if (toStandardOutput)
            writer.DryRun = WriteToStandardOutput;
        else
            output.Begin(options.Output, InputAtOutput(options));
        if (options.PercentAtHead)
            writer.AddCopy("%\r\n");
        bool stopped = false;
        for (size_t i = 0; i < options.Inputs.size() && !stopped; ++i) {
            if (i < options.MarkersBefore.size())
                for (const std::string &marker : options.MarkersBefore[i])
                    writer.AddCopy(marker + "\r\n");
            stopped = AddInput(options.Inputs[i], writer) == InputEnd::Stopped;
        }
        if (!stopped)
            for (const std::string &marker : options.MarkersAtEnd)
                writer.AddCopy(marker + "\r\n");
        // After a stop the writer may still point into a cursor that is
        // gone: it is not flushed again.
        if (StopSignal == 0) {
            if (options.PercentAtEnd)
                writer.AddCopy("%\r\n");
            writer.Flush();
            // The joined file is one file a shop loads into a machine: its
            // bytes are on the disk before it gets its name.
            if (!toStandardOutput)
                output.Sync();
        }
    } catch (const FileError &error) {
        output.Discard();
        if (StopSignal != 0)
            return 128 + StopSignal;
        // A reader that went away ends the run as the pipe's signal would.
        if (toStandardOutput && error.Reason == std::strerror(EPIPE))
            return 128 + SIGPIPE;
        Error(error);
        return ExitFailed;
    }
    if (StopSignal != 0) {
        output.Discard();
        return 128 + StopSignal;
    }
    if (toStandardOutput)
        return ExitCompleted;
    try {
        output.Commit();
    } catch (const FileError &error) {
        Error(error);
        return ExitFailed;
    }
    return ExitCompleted;
}

} // namespace

int main(int argc, char **argv) {
    OpenStandardDescriptors();
    CatchStopSignals();
    SetLanguage(CommandLineLanguage());
    Options options;
    if (const int status = ParseArguments(argc, argv, options); status >= 0)
        return status;
    try {
        return Join(options);
    } catch (const std::bad_alloc &) {
        Error(Text(TextId::CliOutOfMemory));
    } catch (const std::exception &error) {
        Error(error.what());
    }
    return ExitFailed;
}
