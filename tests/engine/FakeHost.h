#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Division.h"

namespace segmora::test {

// A host that records what the run tells it and answers from a script. It
// holds the options its runs are given.
class FakeHost : public RunHost {
public:
    DivisionOptions Options;
    int FoldersDeclined = 0;
    std::vector<RunState> States;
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
    std::vector<NulEnd> MarksDropped; // first line, count, text
    std::map<std::string, std::string> DryRunBytes;
    std::string Unnamed; // dry-run bytes of a file not named yet
    std::vector<std::vector<std::string>> Viewed;
    TextEncoding ViewedEncoding = TextEncoding::Cp932;
    std::vector<std::string> Status;
    int ProgressMaximum = -1;
    int LastLine = 0;
    // Called after line i is done, to act as a user would during a pump.
    std::function<void(int)> OnLine;
    std::function<void()> OnAsk;
    // Called as the host is told of a pause, of an abort, and shown the result.
    std::function<void()> OnPause, OnTell, OnShowResult;

    void FieldMissing(RunField field) override { Missing.push_back(field); }
    void FolderDeclined() override { ++FoldersDeclined; }
    void RunStateChanged(RunState state) override { States.push_back(state); }
    Answer Ask(Question question, const std::string &) override {
        Asked.push_back(question);
        if (OnAsk)
            OnAsk();
        return Answers.count(question) ? Answers[question] : Answer::No;
    }
    void Tell(const std::string &text, const std::string &caption) override {
        Told.emplace_back(text, caption);
        if (OnTell)
            OnTell();
    }
    void Pause(int ms) override {
        Pauses.push_back(ms);
        if (OnPause)
            OnPause();
    }
    void SetProgressMaximum(int maximum) override { ProgressMaximum = maximum; }
    void SetStatusText(const std::string &text) override { Status.push_back(text); }
    void LineDone(int line) override {
        LastLine = line;
        if (OnLine)
            OnLine(line);
    }
    void LogCleared() override { Log.clear(); }
    void LogAppended(const std::string &line, TextEncoding) override { Log.push_back(line); }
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
    void ByteOrderMarksDropped(std::uint64_t firstLine, std::uint64_t count,
                               const std::string &text) override {
        MarksDropped.push_back({firstLine, count, text});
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
        if (OnShowResult)
            OnShowResult();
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
