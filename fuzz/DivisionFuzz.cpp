// Divides arbitrary bytes twice: a dry run that says which files it would
// write with which bytes, then a real run into an empty scratch folder. Every
// name must stay inside the folder, every file found there must hold bytes
// the dry run predicted for its name (exactly the last ones when the run
// completed), and no hidden file in progress may be left behind.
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
        for (const std::string &name : Names("/tmp", false)) {
            const std::string prefix = "segmora-fuzz-";
            if (name.rfind(prefix, 0) != 0)
                continue;
            const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                RemoveScratch("/tmp/" + name);
        }
        const std::string path = "/tmp/segmora-fuzz-" + std::to_string(getpid());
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
// PercentAtEnd, 2 DropEmptyLines, 3 NumberNames, 4 SplitGlued.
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
    dry.Run(request);

    segmora::Division real(host);
    host.Predicting = false;
    bool completed = true;
    try {
        real.Run(request);
    } catch (const segmora::FileError &) {
        completed = false; // a name the file system refuses: the files before stay
    }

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
