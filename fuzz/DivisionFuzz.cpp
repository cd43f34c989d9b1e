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
    std::string Input;
    unsigned Options = 0; // bit n on: Option n on (from the first input byte)
    // Every version each name was predicted to get, in order.
    std::map<std::string, std::vector<std::string>> Predicted;
    std::string Unnamed;    // bytes of the first file before its name is known
    bool Predicting = true; // the dry run, as against the real one

    std::string InputPath() override { return Input; }
    std::string OutputFolder() override { return Folder(); }
    std::string LeadLetter() override { return "O"; }
    void FieldMissing(segmora::RunField) override {}
    void FolderDeclined() override {}
    void SetCommandEnabled(segmora::RunCommand, bool) override {}
    bool OptionOn(segmora::Option option) override {
        return (Options >> static_cast<unsigned>(option)) & 1u;
    }
    int PauseSeconds() override { return 0; }
    segmora::Answer Ask(segmora::Question, const std::string &) override {
        return segmora::Answer::Yes;
    }
    void Tell(const std::string &, const std::string &) override {}
    void Pump() override {}
    void Pause(int) override {}
    void SetScreenSaver(bool) override {}
    void SetProgressMaximum(int) override {}
    void SetProgressPosition(int) override {}
    void SetStatusText(const std::string &) override {}
    void LineDone(int) override {}
    void SetNameText(const std::string &) override {}
    void LogCleared() override {}
    void LogAppended(const std::string &, segmora::TextEncoding) override {}
    void InputChanged() override {}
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
    void FilesCreatedAgain(const std::vector<std::string> &) override {}
    void InputEndedAtNul(std::uint64_t, std::uint64_t, const std::string &) override {}
    void ShowResult(const std::vector<std::string> &, segmora::TextEncoding) override {}
};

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
    host.Input = path;
    host.Options = size > 0 ? data[0] : 0;
    segmora::Division dry(host);
    dry.DryRun = true;
    dry.Run();

    segmora::Division real(host);
    host.Predicting = false;
    bool completed = true;
    try {
        real.Run();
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
