#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Division.h"

namespace segmora::test {

// A host that records what the run asks of it and answers from a script.
class FakeHost : public RunHost {
public:
    std::map<RunField, std::string> Fields;
    std::map<RunCommand, bool> Enabled;
    bool Options[5] = {false, false, false, false, false};
    int Seconds = 0;
    int FoldersDeclined = 0;
    std::map<Question, Answer> Answers;
    std::vector<Question> Asked;
    std::vector<std::pair<std::string, std::string>> Told;
    std::vector<RunField> Missing;
    std::vector<int> Pauses;
    std::vector<std::string> Log;
    std::vector<std::string> Created;
    std::vector<std::vector<std::string>> CreatedAgain;
    struct NulEnd {
        std::uint64_t Position, BytesNotRead;
        std::string Text;
    };
    std::vector<NulEnd> EndedAtNul;
    std::map<std::string, std::string> DryRunBytes;
    std::string Unnamed; // dry-run bytes of a file not named yet
    std::vector<std::vector<std::string>> Viewed;
    TextEncoding ViewedEncoding = TextEncoding::Cp932;
    std::vector<std::string> Status;
    std::vector<bool> ScreenSaver;
    int ProgressMaximum = -1;
    int LastLine = 0;
    // Called after line i is done, to act as a user would during a pump.
    std::function<void(int)> OnLine;
    std::function<void()> OnAsk;

    std::string InputPath() override { return Fields[RunField::InputPath]; }
    std::string OutputFolder() override { return Fields[RunField::OutputFolder]; }
    std::string LeadLetter() override { return Fields[RunField::LeadLetter]; }
    void FieldMissing(RunField field) override { Missing.push_back(field); }
    void FolderDeclined() override { ++FoldersDeclined; }
    void SetCommandEnabled(RunCommand command, bool enabled) override {
        Enabled[command] = enabled;
    }
    bool OptionOn(Option option) override { return Options[static_cast<int>(option)]; }
    int PauseSeconds() override { return Seconds; }
    Answer Ask(Question question, const std::string &) override {
        Asked.push_back(question);
        if (OnAsk)
            OnAsk();
        return Answers.count(question) ? Answers[question] : Answer::No;
    }
    void Tell(const std::string &text, const std::string &caption) override {
        Told.emplace_back(text, caption);
    }
    void Pump() override {}
    void Pause(int ms) override { Pauses.push_back(ms); }
    void SetScreenSaver(bool active) override { ScreenSaver.push_back(active); }
    void SetProgressMaximum(int maximum) override { ProgressMaximum = maximum; }
    void SetProgressPosition(int) override {}
    void SetStatusText(const std::string &text) override { Status.push_back(text); }
    void LineDone(int line) override {
        LastLine = line;
        if (OnLine)
            OnLine(line);
    }
    void SetNameText(const std::string &) override {}
    void LogCleared() override { Log.clear(); }
    void LogAppended(const std::string &line, TextEncoding) override { Log.push_back(line); }
    void InputChanged() override {}
    void FileCreated(const std::string &path) override {
        Created.push_back(path);
        DryRunBytes[path] = Unnamed; // a name begun again starts afresh
        Unnamed.clear();
    }
    void FilesCreatedAgain(const std::vector<std::string> &paths) override {
        CreatedAgain.push_back(paths);
    }
    void InputEndedAtNul(std::uint64_t position, std::uint64_t bytesNotRead,
                         const std::string &text) override {
        EndedAtNul.push_back({position, bytesNotRead, text});
    }
    void DryRunWrote(const std::string &path, std::string_view bytes) override {
        if (path.empty())
            Unnamed += bytes;
        else
            DryRunBytes[path] += bytes;
    }
    void ShowResult(const std::vector<std::string> &log, TextEncoding encoding) override {
        Viewed.push_back(log);
        ViewedEncoding = encoding;
    }
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "segmora-XXXXXX").string();
        Path = mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(Path); }
    std::filesystem::path Path;
};

inline void WriteBytes(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace segmora::test
