// Divides arbitrary bytes twice: a dry run that says which files it would
// write with which bytes, then a real run into an empty scratch folder. Every
// name must stay inside the folder, every file found there must hold bytes
// the dry run predicted for its name (exactly the last ones when the run
// completed), and no hidden file in progress may be left behind.
#include <algorithm>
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

// The fuzzer's own folder, the same for every run so that nothing piles up:
// the input file and the empty output folder in it.
const std::string &Scratch() {
    static const std::string folder = [] {
        const std::string path = "/tmp/segmora-fuzz";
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
    unsigned Options = 0;
    // Every version each name was predicted to get, in order.
    std::map<std::string, std::vector<std::string>> Predicted;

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
    void LogAppended(const std::string &) override {}
    void InputChanged() override {}
    void FileCreated(const std::string &path) override {
        const std::string prefix = Folder() + "/";
        if (path.rfind(prefix, 0) != 0 || path.find('/', prefix.size()) != std::string::npos ||
            path.size() == prefix.size())
            std::abort();
    }
    void DryRunWrote(const std::string &path, std::string_view bytes) override {
        Predicted[path].emplace_back(bytes);
    }
    void FilesCreatedAgain(const std::vector<std::string> &) override {}
    void InputEndedAtNul(std::uint64_t, std::uint64_t, const std::string &) override {}
    void ShowResult(const std::vector<std::string> &) override {}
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

// The names in the scratch folder, which is emptied on the way.
std::vector<std::string> TakeFolder() {
    std::vector<std::string> names;
    if (DIR *dir = opendir(Folder().c_str())) {
        while (const dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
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
    bool completed = true;
    try {
        real.Run();
    } catch (const segmora::FileError &) {
        completed = false; // a name the file system refuses: the files before stay
    }

    size_t found = 0;
    for (const std::string &name : TakeFolder()) {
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
