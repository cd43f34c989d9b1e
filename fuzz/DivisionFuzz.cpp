// Divides arbitrary bytes twice: a dry run that says which files it would
// write with which bytes (looking at every line), then a real run into an empty scratch folder (in
// memory where /dev/shm is at hand, so that writing costs little). Every
// name must stay inside the folder, every file found there must hold bytes
// the dry run predicted for its name (exactly the last ones when the run
// completed), and no hidden file in progress may be left behind. Some real
// runs find their input cut short (a read fails, or the file ends early):
// those must fail, never complete.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/Division.h"
#include "engine/RegularFile.h"

namespace {

// The names in a folder; with remove, the files go too.
std::vector<std::string> Names(const std::string &folder, bool remove) {
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            names.push_back(name);
            if (remove)
                std::remove((folder + "/" + name).c_str());
        }
        closedir(dir);
    }
    return names;
}

// Removes a scratch folder and what is in it.
void RemoveScratch(const std::string &folder) {
    Names(folder + "/out", true);
    rmdir((folder + "/out").c_str());
    Names(folder, true);
    rmdir(folder.c_str());
}

// The fuzzer's own folder, one per process (fuzzers may run side by side):
// the input file and the output folder in it. A fuzzer ends without cleaning
// up (also on a finding), so the folders of processes that are gone are
// removed first and nothing piles up.
const std::string &Scratch() {
    static const std::string folder = [] {
        const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        for (const std::string &name : Names(base, false)) {
            const std::string prefix = "segmora-fuzz-";
            if (name.rfind(prefix, 0) != 0)
                continue;
            const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                RemoveScratch(base + "/" + name);
        }
        const std::string path = base + "/segmora-fuzz-" + std::to_string(getpid());
        mkdir(path.c_str(), 0700);
        mkdir((path + "/out").c_str(), 0700);
        return path;
    }();
    return folder;
}

const std::string &Folder() {
    static const std::string folder = Scratch() + "/out";
    return folder;
}

class FuzzHost : public segmora::RunHost {
public:
    // Every version each name was predicted to get, in order.
    std::map<std::string, std::vector<std::string>> Predicted;
    std::string Unnamed;    // bytes of the first file before its name is known
    bool Predicting = true; // the dry run, as against the real one

    segmora::Answer Ask(segmora::Question, const std::string &) override {
        return segmora::Answer::Yes;
    }
    void Pause(int) override {} // the options ask for no pause
    void FileCreated(const std::string &path) override {
        const std::string prefix = Folder() + "/";
        if (path.rfind(prefix, 0) != 0 || path.find('/', prefix.size()) != std::string::npos ||
            path.size() == prefix.size())
            std::abort();
        // A new version of the file, with the bytes that came before its name.
        if (Predicting) {
            Predicted[path].push_back(Unnamed);
            Unnamed.clear();
        }
    }
    void DryRunWrote(const std::string &path, std::string_view bytes) override {
        if (path.empty())
            Unnamed += bytes;
        else
            Predicted[path].back() += bytes;
    }
};

// The options from the first input byte: bit 0 PercentAtHead, 1
// PercentAtEnd, 2 DropEmptyLines, 3 NumberNames, 4 SplitGlued (bits 5 and 6
// choose a fault, bit 7 reading once, for the real run).
segmora::DivisionOptions OptionsFrom(unsigned bits) {
    segmora::DivisionOptions options;
    options.PercentAtHead = (bits & 1u) != 0;
    options.PercentAtEnd = (bits & 2u) != 0;
    options.DropEmptyLines = (bits & 4u) != 0;
    options.NumberNames = (bits & 8u) != 0;
    options.SplitGlued = (bits & 16u) != 0;
    options.LeadLetter = "O";
    return options;
}

// How the real run finds its input, from bits 5 and 6 of the first byte,
// the offset from the second: whole, or cut short there (the reads from
// there on find the file's end at first, then fail with EIO or find the end
// again, as on a failing disk or a file cut short meanwhile).
enum class Fault { None, ReadError, Shrink };
Fault FaultNow = Fault::None;
off_t FaultAt = 0;
bool FaultMet = false; // a read came to FaultAt

ssize_t FaultyPread(int fd, void *into, size_t length, off_t offset) {
    if (offset >= FaultAt) {
        const bool again = FaultMet;
        FaultMet = true;
        if (again && FaultNow == Fault::ReadError) {
            errno = EIO;
            return -1;
        }
        return 0;
    }
    return ::pread(fd, into, std::min<size_t>(length, static_cast<size_t>(FaultAt - offset)),
                   offset);
}

std::string ReadFile(const std::string &path) {
    std::string bytes;
    if (FILE *file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = Scratch() + "/in.nc";
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    FuzzHost host;
    const segmora::DivisionOptions options = OptionsFrom(size > 0 ? data[0] : 0);
    const segmora::RunRequest request{path, Folder(), &options};
    segmora::Division dry(host);
    dry.DryRun = true;
    // The dry run looks at every line; the real run passes over runs of
    // plain lines at once, and must write what the dry run predicted all
    // the same.
    dry.PassesPlainLines = false;
    dry.Run(request);

    segmora::Division real(host);
    real.ReadOnce = size > 0 && (data[0] & 0x80u) != 0; // as the command line reads
    host.Predicting = false;
    const unsigned faultBits = size > 1 ? (data[0] >> 5) & 3u : 0u;
    FaultNow = faultBits == 2 ? Fault::ReadError : faultBits == 3 ? Fault::Shrink : Fault::None;
    FaultAt = size > 1 ? data[1] : 0;
    FaultMet = false;
    if (FaultNow != Fault::None)
        segmora::PreadForTests = FaultyPread;
    bool completed = true;
    try {
        real.Run(request);
    } catch (const segmora::FileError &) {
        completed = false; // a name the file system refuses: the files before stay
    }
    segmora::PreadForTests = ::pread;
    // The text ends at the first NUL byte; a fault within it must fail the run.
    const size_t textEnd = std::find(data, data + size, 0) - data;
    if (FaultNow != Fault::None && static_cast<size_t>(FaultAt) < textEnd && completed)
        std::abort();

    size_t found = 0;
    for (const std::string &name : Names(Folder(), false)) {
        const std::string full = Folder() + "/" + name;
        const auto versions = host.Predicted.find(full);
        if (versions == host.Predicted.end())
            std::abort(); // a file nobody predicted, or a file in progress left behind
        const std::string bytes = ReadFile(full);
        const std::vector<std::string> &known = versions->second;
        const bool matches = completed
                                 ? bytes == known.back()
                                 : std::find(known.begin(), known.end(), bytes) != known.end();
        if (!matches)
            std::abort();
        std::remove(full.c_str());
        ++found;
    }
    if (completed && found != host.Predicted.size())
        std::abort();
    return 0;
}
