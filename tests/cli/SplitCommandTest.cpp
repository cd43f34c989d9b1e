// segmora-split as a user runs it: arguments, exit status, output streams.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <pty.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "RunProgram.h"
#include "engine/Cp932.h"

namespace segmora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::Result;
using test::StartProgram;
using test::TempFolder;
using test::WaitForProgram;
using test::WriteBytes;
using Files = std::map<std::string, std::string>;

// Where the child's standard output goes.
enum class Stdout {
    File,   // a file of the test's, read back afterwards
    Closed, // descriptor 1 closed, as with ">&-"
    Full,   // /dev/full, as a full disk
    Pipe,   // the write end of a pipe whose reader has gone (PipeWriter)
};

class SplitCommandTest : public ::testing::Test {
protected:
    // Starts segmora-split with the arguments, its output into files (or as
    // out says); limits, when given, are set on the child before it starts.
    pid_t Start(const std::vector<std::string> &args, Stdout out = Stdout::File,
                std::function<void()> limits = {}) {
        return StartProgram(SEGMORA_SPLIT, args, Folder.Path, [&] {
            switch (out) {
            case Stdout::File:
                break;
            case Stdout::Closed:
                close(1);
                break;
            case Stdout::Full:
                dup2(open("/dev/full", O_WRONLY), 1);
                break;
            case Stdout::Pipe:
                dup2(PipeWriter, 1);
                break;
            }
            if (limits)
                limits();
        });
    }
    Result Wait(pid_t pid) { return WaitForProgram(pid, Folder.Path); }
    Result Split(const std::vector<std::string> &args, Stdout out = Stdout::File,
                 std::function<void()> limits = {}) {
        return Wait(Start(args, out, std::move(limits)));
    }

    std::string Path(const char *name) const { return (Folder.Path / name).string(); }
    size_t FileCount(const char *folder) const {
        size_t count = 0;
        for ([[maybe_unused]] const auto &entry : fs::directory_iterator(Folder.Path / folder))
            ++count;
        return count;
    }
    // The files of a folder, hidden ones included, by name.
    std::map<std::string, std::string> FilesIn(const char *folder) const {
        std::map<std::string, std::string> files;
        for (const auto &entry : fs::directory_iterator(Folder.Path / folder))
            files[entry.path().filename().string()] = entry.is_symlink() ? "<link>"
                                                      : entry.is_regular_file()
                                                          ? ReadBytes(entry.path())
                                                          : "<not a file>";
        return files;
    }

    TempFolder Folder;
    int PipeWriter = -1;
};

// An input of count programs, "O<n>" and one line each, and the files they
// give.
std::string Programs(int count, std::map<std::string, std::string> *files = nullptr) {
    std::string input;
    for (int n = 1; n <= count; ++n) {
        const std::string program =
            "O" + std::to_string(n) + "\r\nG01 X" + std::to_string(n) + "\r\n";
        input += program;
        if (files)
            (*files)["O" + std::to_string(n) + ".NC"] = program;
    }
    return input;
}

const std::string Example = "%\r\nO1000\r\nG00 X0\r\nM30\r\nO2000\r\nM30\r\n%\r\n";

// A usage error is one line naming the fault and where to read more.
TEST_F(SplitCommandTest, BadUsageExitsTwo) {
    const std::string lead = "--lead には 1 文字を指定してください";
    const std::string pause = "--pause には秒数を整数で指定してください";
    const std::string arguments = "INPUT と OUTPUT_FOLDER を指定してください";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, arguments},
        {{"only-one"}, arguments},
        {{"a", "b", "c"}, arguments},
        {{"", "out"}, arguments},
        {{"--bogus", "a", "b"}, "不明なオプションです: --bogus"},
        {{"--quiet=yes", "a", "b"}, "不明なオプションです: --quiet=yes"},
        {{"--lead", "OX", "a", "b"}, lead},
        {{"--lead", "", "a", "b"}, lead},
        {{"--lead=", "a", "b"}, lead},
        {{"--lead=OX", "a", "b"}, lead},
        {{"a", "--lead"}, lead},
        {{"--pause", "1s", "a", "b"}, pause},
        {{"--pause=", "a", "b"}, pause},
        {{"a", "b", "--pause"}, pause},
    };
    for (const auto &[args, fault] : cases) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        const Result result = Split(args);
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Err, "segmora-split: " + fault + " (詳しくは --help)\n");
        EXPECT_EQ(result.Out, "");
    }
    const Result help = Split({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("--percent-head"), std::string::npos);
}

// The help and the errors speak the locale's language: Japanese in a Japanese
// locale, English in any other. (The other tests run with SEGMORA_LANGUAGE=ja,
// see CMakeLists.txt; here the child's locale alone decides.)
TEST_F(SplitCommandTest, HelpAndErrorsFollowTheLocale) {
    struct Case {
        const char *lang;
        std::string helpStart, unknownOption, missingFolder;
    };
    const std::vector<Case> cases = {
        {"en_US.UTF-8", "Usage: segmora-split [OPTIONS] INPUT OUTPUT_FOLDER\n",
         "segmora-split: unknown option: --bogus (see --help)\n",
         "The folder %s does not exist (--create-folder creates it)"},
        {"ja_JP.UTF-8", "使い方: segmora-split [オプション] INPUT OUTPUT_FOLDER\n",
         "segmora-split: 不明なオプションです: --bogus (詳しくは --help)\n",
         "ディレクトリ %s が見つかりません (--create-folder で作成できます)"},
    };
    WriteBytes(Folder.Path / "JOB.NC", Example);
    const std::string input = (Folder.Path / "JOB.NC").string();
    const std::string missing = (Folder.Path / "missing").string();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lang);
        const auto inLocale = [&](const std::vector<std::string> &args) {
            return WaitForProgram(StartProgram(SEGMORA_SPLIT, args, Folder.Path,
                                               [&] {
                                                   unsetenv("SEGMORA_LANGUAGE");
                                                   unsetenv("LC_ALL");
                                                   unsetenv("LC_MESSAGES");
                                                   setenv("LANG", c.lang, 1);
                                               }),
                                  Folder.Path);
        };
        const Result help = inLocale({"--help"});
        EXPECT_EQ(help.Status, 0);
        EXPECT_TRUE(help.Out.starts_with(c.helpStart)) << help.Out;
        EXPECT_NE(help.Out.find("--percent-head"), std::string::npos);
        const Result bad = inLocale({"--bogus", "a", "b"});
        EXPECT_EQ(bad.Status, 2);
        EXPECT_EQ(bad.Err, c.unknownOption);
        const Result noFolder = inLocale({input, missing});
        EXPECT_EQ(noFolder.Status, 1);
        std::string expected = c.missingFolder;
        expected.replace(expected.find("%s"), 2, missing);
        EXPECT_EQ(noFolder.Err, "segmora-split: " + expected + "\n");
    }
}

// An option's value follows it as the next argument or after "=", alike.
TEST_F(SplitCommandTest, OptionValuesTakeBothForms) {
    WriteBytes(Path("JOB.NC"), "N1\r\nA\r\nN2\r\nB\r\n");
    for (const std::vector<std::string> &form :
         {std::vector<std::string>{"--lead", "n", "--pause", "0"},
          std::vector<std::string>{"--lead=n", "--pause=0"}}) {
        SCOPED_TRACE(form[0]);
        fs::remove_all(Path("out"));
        std::vector<std::string> args = form;
        args.insert(args.end(), {"--quiet", "--create-folder", Path("JOB.NC"), Path("out")});
        const Result result = Split(args);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(FilesIn("out"), (std::map<std::string, std::string>{{"N1.NC", "N1\r\nA\r\n"},
                                                                      {"N2.NC", "N2\r\nB\r\n"}}));
    }
}

// "-" is the standard input: divided as a file would be, its program files
// without an extension, nothing left in $TMPDIR.
TEST_F(SplitCommandTest, DashReadsTheStandardInput) {
    fs::create_directories(Path("tmp"));
    WriteBytes(Path("input"), Example);
    fs::create_directory(Path("out"));
    const pid_t pid = Start({"--list", "-", Path("out")}, Stdout::File, [this] {
        dup2(open(Path("input").c_str(), O_RDONLY), 0);
        setenv("TMPDIR", Path("tmp").c_str(), 1);
    });
    const Result result = Wait(pid);
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "----- ﾛｸﾞ 標準（分割順）-----\nO1000\nO2000\n--- 分割 完了 ---\n");
    const auto files = FilesIn("out");
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files.count("List.log"), 1u);
    EXPECT_EQ(files.at("O1000"), "O1000\r\nG00 X0\r\nM30\r\n");
    EXPECT_EQ(files.at("O2000"), "O2000\r\nM30\r\n");
    EXPECT_EQ(FileCount("tmp"), 0u);

    // A pipe, which cannot be read twice, is read once into the file.
    const Result piped = Wait(Start({"--quiet", "--dry-run", "-", Path("out")}, Stdout::File, [] {
        int ends[2];
        if (pipe(ends) != 0)
            _exit(99);
        const char text[] = "O7\r\nX\r\n";
        if (write(ends[1], text, sizeof text - 1) < 0)
            _exit(99);
        close(ends[1]);
        dup2(ends[0], 0);
    }));
    EXPECT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_EQ(piped.Out, Path("out") + "/O7\n");
}

TEST_F(SplitCommandTest, SplitsPrintsTheLogAndWritesListLog) {
    WriteBytes(Path("JOB.NC"), Example);
    fs::create_directory(Path("out"));
    const Result result = Split({"--list", Path("JOB.NC"), Path("out")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "----- ﾛｸﾞ 標準（分割順）-----\nO1000\nO2000\n--- 分割 完了 ---\n");
    EXPECT_EQ(ReadBytes(Path("out/O1000.NC")), "O1000\r\nG00 X0\r\nM30\r\n");
    EXPECT_EQ(ReadBytes(Path("out/O2000.NC")), "O2000\r\nM30\r\n");
    EXPECT_EQ(ReadBytes(Path("out/List.log")),
              "----- \xDB\xB8\xDE \x95W\x8F\x80\x81i\x95\xAA\x8A\x84\x8F\x87\x81j-----\r\n"
              "O1000\r\nO2000\r\n--- \x95\xAA\x8A\x84 \x8A\xAE\x97\xB9 ---\r\n");
    EXPECT_EQ(FileCount("out"), 3u) << "no temporary file is left behind";
}

TEST_F(SplitCommandTest, OptionsReachTheRun) {
    WriteBytes(Path("JOB.nc"), "o1\r\n\r\nA\r\no1\r\nB\r\n");
    fs::create_directory(Path("out"));
    const Result result = Split({"--quiet", "--lead", "o", "--percent-head", "--percent-tail",
                                 "--drop-empty", "--number", Path("JOB.nc"), Path("out")});
    // "o" is taken as "O", so no line matches and no file is written.
    EXPECT_EQ(result.Status, 3) << result.Err;
    EXPECT_EQ(result.Err, "segmora-split: 警告: プログラム番号の行がありません (先頭文字 O)\n");
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(FileCount("out"), 0u);

    WriteBytes(Path("JOB.nc"), "O1\r\n\r\nA\r\nO1\r\nB\r\n");
    EXPECT_EQ(Split({"--quiet", "--lead", "o", "--percent-head", "--percent-tail", "--drop-empty",
                     "--number", Path("JOB.nc"), Path("out")})
                  .Status,
              0);
    EXPECT_EQ(ReadBytes(Path("out/O1_001.nc")), "%\r\nO1\r\nA\r\n%\r\n");
    EXPECT_EQ(ReadBytes(Path("out/O1_002.nc")), "%\r\nO1\r\nB\r\n%\r\n");
}

TEST_F(SplitCommandTest, SplitGluedDividesAfterTheEndCode) {
    WriteBytes(Path("JOB.nc"), "O0800\r\nG00\r\nM99O0810(Z_AXIS)\r\nM30\r\n");
    for (const bool glued : {false, true}) {
        SCOPED_TRACE(glued ? "--split-glued" : "without --split-glued");
        fs::remove_all(Path("out"));
        fs::create_directory(Path("out"));
        std::vector<std::string> args = {Path("JOB.nc"), Path("out")};
        if (glued)
            args.insert(args.begin(), "--split-glued");
        const Result result = Split(args);
        EXPECT_EQ(result.Status, 0) << result.Err;
        if (glued) {
            EXPECT_EQ(result.Out, "----- ﾛｸﾞ 標準（分割順）-----\nO0800\nO0810(Z_AXIS)\n"
                                  "--- 分割 完了 ---\n");
            EXPECT_EQ(FilesIn("out"), (std::map<std::string, std::string>{
                                          {"O0800.nc", "O0800\r\nG00\r\nM99\r\n"},
                                          {"O0810.nc", "O0810(Z_AXIS)\r\nM30\r\n"}}));
        } else {
            EXPECT_EQ(FilesIn("out"), (std::map<std::string, std::string>{
                                          {"O0800.nc", ReadBytes(Path("JOB.nc"))}}));
        }
    }
}

TEST_F(SplitCommandTest, ControllerAndEditorFilesComeOutAsWritten) {
    // The log's head and end in CP932, for List.log of a CP932 input.
    const std::string cp932Head =
        "----- \xDB\xB8\xDE \x95W\x8F\x80\x81i\x95\xAA\x8A\x84\x8F\x87\x81j-----\r\n";
    const std::string cp932End = "--- \x95\xAA\x8A\x84 \x8A\xAE\x97\xB9 ---\r\n";
    const std::string utf8Input = "O1(加工)\r\nG00\r\nO試作1(テスト)\r\nM30\r\n";
    const std::map<std::string, std::string> utf8Files = {
        {"O1.nc", "O1(加工)\r\nG00\r\n"},
        {"O試作1.nc", "O試作1(テスト)\r\nM30\r\n"},
        {"List.log", "----- ﾛｸﾞ 標準（分割順）-----\r\nO1(加工)\r\nO試作1(テスト)\r\n"
                     "--- 分割 完了 ---\r\n"}};
    const std::string utf8Log =
        "----- ﾛｸﾞ 標準（分割順）-----\nO1(加工)\nO試作1(テスト)\n--- 分割 完了 ---\n";
    struct Case {
        const char *Name;
        std::string Input;
        std::vector<std::string> Options;
        std::map<std::string, std::string> Files;
        std::string Log; // standard output
    };
    const std::vector<Case> cases = {
        {"blocks punched LF CR CR",
         "%\n\r\rO1000(A)\n\r\rG00 X0\n\r\rM30\n\r\rO2000\n\r\rM30\n\r\r%\n\r\r",
         {},
         {{"O1000.nc", "O1000(A)\r\nG00 X0\r\nM30\r\n"},
          {"O2000.nc", "O2000\r\nM30\r\n"},
          {"List.log", cp932Head + "O1000(A)\r\nO2000\r\n" + cp932End}},
         "----- ﾛｸﾞ 標準（分割順）-----\nO1000(A)\nO2000\n--- 分割 完了 ---\n"},
        {"UTF-8", utf8Input, {}, utf8Files, utf8Log},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8Input, {}, utf8Files, utf8Log},
        {"CP932 with kana and kanji: names and List.log in CP932, the log printed in UTF-8",
         ToCp932("O1(ﾌﾗﾝｼﾞ 加工)\r\nG00\r\nO表2\r\nM30\r\n"),
         {},
         {{"O1.nc", ToCp932("O1(ﾌﾗﾝｼﾞ 加工)\r\nG00\r\n")},
          {"O表2.nc", ToCp932("O表2\r\nM30\r\n")},
          {"List.log", cp932Head + ToCp932("O1(ﾌﾗﾝｼﾞ 加工)\r\nO表2\r\n") + cp932End}},
         "----- ﾛｸﾞ 標準（分割順）-----\nO1(ﾌﾗﾝｼﾞ 加工)\nO表2\n--- 分割 完了 ---\n"},
        {"plain ASCII stays CP932",
         "O1\nG00\n",
         {},
         {{"O1.nc", "O1\r\nG00\r\n"}, {"List.log", cp932Head + "O1\r\n" + cp932End}},
         "----- ﾛｸﾞ 標準（分割順）-----\nO1\n--- 分割 完了 ---\n"},
        {"named programs, the extension inside the name or not",
         "<PART_A.NC>\r\nG00\r\n<PART_B>(X)\r\nM30\r\n",
         {"--lead", "<"},
         {{"PART_A.NC", "<PART_A.NC>\r\nG00\r\n"},
          {"PART_B.nc", "<PART_B>(X)\r\nM30\r\n"},
          {"List.log", cp932Head + "<PART_A.NC>\r\n<PART_B>(X)\r\n" + cp932End}},
         "----- ﾛｸﾞ 標準（分割順）-----\n<PART_A.NC>\n<PART_B>(X)\n--- 分割 完了 ---\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Path("out"));
        fs::create_directory(Path("out"));
        WriteBytes(Path("JOB.nc"), c.Input);
        std::vector<std::string> args = c.Options;
        args.insert(args.end(), {"--list", Path("JOB.nc"), Path("out")});
        const Result result = Split(args);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(result.Out, c.Log);
        EXPECT_EQ(FilesIn("out"), c.Files);
    }
}

TEST_F(SplitCommandTest, CallsFollowTheLogAndGoToCallsLog) {
    WriteBytes(Path("JOB.NC"), "%\r\nO1000(MAIN)\r\nM98 P2000\r\nG65 P9010 A1.\r\n"
                               "(M98 P4444)\r\nM30\r\nO2000\r\nM99\r\n%\r\n");
    fs::create_directory(Path("out"));
    const std::string table = "----- 呼出し -----\nO1000 → O2000 O9010(なし)\nO2000\n"
                              "----- 呼ばれないプログラム -----\nO1000\n";
    const std::string log =
        "----- ﾛｸﾞ 標準（分割順）-----\nO1000(MAIN)\nO2000\n--- 分割 完了 ---\n";
    Result result = Split({"--calls", "--list", Path("JOB.NC"), Path("out")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, log + table);
    // Calls.log beside List.log, in the input's encoding (CP932 here).
    std::string callsLog = table;
    for (size_t at = 0; (at = callsLog.find('\n', at)) != std::string::npos; at += 2)
        callsLog.insert(at, "\r");
    EXPECT_EQ(ReadBytes(Path("out/Calls.log")), ToCp932(callsLog));

    // --quiet leaves the log out, not the table asked for; without --calls
    // there is neither table nor Calls.log.
    fs::remove(Path("out/Calls.log"));
    EXPECT_EQ(Split({"--quiet", "--calls", Path("JOB.NC"), Path("out")}).Out, table);
    result = Split({"--list", Path("JOB.NC"), Path("out")});
    EXPECT_EQ(result.Out, log);
    EXPECT_FALSE(fs::exists(Path("out/Calls.log")));
}

// The changes report follows the log (and the call table), also with
// --quiet, and with --list goes to Changes.log in the log's encoding: new
// files first, then changed, then the same, then the program files of the
// folder the run did not write (List.log and other files left out). A dry
// run reports what it would do and leaves the folder as it was.
TEST_F(SplitCommandTest, ChangesFollowTheLogAndGoToChangesLog) {
    WriteBytes(Path("JOB.nc"), "%\r\nO1\r\nG00\r\nO2\r\nG01\r\nO3\r\nM30\r\n%\r\n");
    const std::string log = "----- ﾛｸﾞ 標準（分割順）-----\nO1\nO2\nO3\n--- 分割 完了 ---\n";
    const std::string report = "----- 変更 -----\n新規 O3.nc\n変更 O2.nc\n同一 O1.nc\n"
                               "----- この分割にないファイル -----\nOLD.NC\nold.nc\n";
    const Files before = {
        {"O1.nc", "O1\r\nG00\r\n"},
        {"O2.nc", "O2\r\nG00\r\n"}, // as long as the new file, other
                                    // bytes
        {"OLD.NC", "O9\r\n"},
        {"old.nc", "O8\r\n"},
        {"notes.txt", "not a program"},
        {".hidden.nc", "O7\r\n"},
        {"List.log", "an earlier log"},
    };
    struct Case {
        std::vector<std::string> Options;
        bool Log, List, DryRun;
    };
    const std::vector<Case> cases = {
        {{"--changes"}, true, false, false},
        {{"--changes", "--quiet"}, false, false, false},
        {{"--changes", "--list"}, true, true, false},
        {{"--changes", "--list", "--quiet"}, false, true, false},
        {{"--changes", "--dry-run"}, true, false, true},
        {{"--changes", "--dry-run", "--list"}, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Options.back());
        fs::remove_all(Path("out"));
        fs::create_directory(Path("out"));
        for (const auto &[name, bytes] : before)
            WriteBytes(Path("out") + "/" + name, bytes);
        std::vector<std::string> args = c.Options;
        args.insert(args.end(), {Path("JOB.nc"), Path("out")});
        const Result result = Split(args);
        EXPECT_EQ(result.Status, 0) << result.Err;
        const std::string wouldWrite = c.DryRun ? Path("out") + "/O1.nc\n" + Path("out") +
                                                      "/O2.nc\n" + Path("out") + "/O3.nc\n"
                                                : "";
        EXPECT_EQ(result.Out, (c.Log ? log : "") + report + wouldWrite);
        const Files after = FilesIn("out");
        if (c.DryRun) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(after.at("O2.nc"), "O2\r\nG01\r\n");
        EXPECT_EQ(after.count("Changes.log"), c.List ? 1u : 0u);
        if (c.List) {
            std::string changesLog = report;
            for (size_t at = 0; (at = changesLog.find('\n', at)) != std::string::npos; at += 2)
                changesLog.insert(at, "\r");
            EXPECT_EQ(after.at("Changes.log"), ToCp932(changesLog));
        }
    }
}

TEST_F(SplitCommandTest, RefusedQuestionsAreErrorsThatWriteNothing) {
    WriteBytes(Path("bin.nc"), std::string("\0junk\nO1\nA\n", 11));
    fs::create_directory(Path("out"));
    Result result = Split({"--list", Path("bin.nc"), Path("out")});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find(Path("bin.nc")), std::string::npos);
    EXPECT_EQ(FileCount("out"), 0u);

    result = Split({"--force-text", Path("bin.nc"), Path("out")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadBytes(Path("out/O1.nc")), "O1\r\nA\r\n");

    WriteBytes(Path("JOB.NC"), Example);
    result = Split({Path("JOB.NC"), Path("new/deeper")});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find(Path("new/deeper")), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("new")));
    EXPECT_EQ(Split({"--create-folder", Path("JOB.NC"), Path("new/deeper")}).Status, 0);
    EXPECT_TRUE(fs::exists(Path("new/deeper/O2000.NC")));

    ASSERT_EQ(mkfifo(Path("fifo.nc").c_str(), 0600), 0);
    for (const char *name : {"missing.nc", "fifo.nc", "out"}) {
        result = Split({Path(name), Path("out")});
        EXPECT_EQ(result.Status, 1) << name;
        EXPECT_NE(result.Err.find(Path(name)), std::string::npos) << name;
    }
}

TEST_F(SplitCommandTest, FailedFileEndsWithItsPath) {
    WriteBytes(Path("JOB.NC"), Example);
    fs::create_directories(Path("out/O2000.NC")); // a folder where a file must go
    const Result result = Split({Path("JOB.NC"), Path("out")});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find(Path("out/O2000.NC")), std::string::npos) << result.Err;
    EXPECT_EQ(ReadBytes(Path("out/O1000.NC")), "O1000\r\nG00 X0\r\nM30\r\n");
}

TEST_F(SplitCommandTest, DryRunWritesNothing) {
    WriteBytes(Path("JOB.NC"), Example);
    fs::create_directory(Path("out"));
    const Result result = Split({"--dry-run", "--list", Path("JOB.NC"), Path("out")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find(Path("out/O1000.NC") + "\n"), std::string::npos);
    EXPECT_NE(result.Out.find(Path("out/O2000.NC") + "\n"), std::string::npos);
    EXPECT_EQ(FileCount("out"), 0u);
}

TEST_F(SplitCommandTest, RepeatedNamesAreWarnedAbout) {
    WriteBytes(Path("JOB.NC"), "O1\r\nA\r\nO1\r\nB\r\n");
    fs::create_directory(Path("out"));
    const Result result = Split({"--quiet", Path("JOB.NC"), Path("out")});
    EXPECT_EQ(result.Status, 0);
    EXPECT_NE(result.Err.find(Path("out/O1.NC")), std::string::npos);
    EXPECT_NE(result.Err.find("--number"), std::string::npos);
}

// Each signal that ends a run stops it at the next program change, as Ctrl-C
// does, also in the middle of a pause; the log says so and the status names
// the signal.
TEST_F(SplitCommandTest, SignalsStopTheRunAtTheNextProgram) {
    for (const auto &[signal, status] :
         {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(Path("out"));
        fs::create_directory(Path("out"));
        WriteBytes(Path("JOB.NC"), "O1\r\nA\r\nO2\r\nB\r\nO3\r\nC\r\n");
        // A pause far longer than the test waits: the signal must cut it short.
        const pid_t pid = Start({"--pause", "600", Path("JOB.NC"), Path("out")});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(Path("out/O1.NC")) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, signal);
        int waited = 0;
        while (waitpid(pid, nullptr, WNOHANG | WNOWAIT) == 0 && waited++ < 400)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waited > 400)
            kill(pid, SIGKILL); // the pause went on: fail below, do not hang
        const Result result = Wait(pid);
        EXPECT_EQ(result.Status, status) << result.Err;
        EXPECT_NE(result.Out.find("O2\n -- 中止 --\n"), std::string::npos) << result.Out;
        EXPECT_EQ(FilesIn("out"), (std::map<std::string, std::string>{{"O1.NC", "O1\r\nA\r\n"}}))
            << "the first file whole, nothing begun for the second";
    }
}

// A run killed outright (SIGKILL: no handler runs) while it replaces a file,
// between giving the new file its hidden name and renaming it over the old
// one: the old file stays whole, and the next run into the folder removes
// the hidden file the killed one left.
TEST_F(SplitCommandTest, AKillDuringAReplacementLosesNothingAndTheNextRunClearsUp) {
    fs::create_directory(Path("out"));
    WriteBytes(Path("out/O1.NC"), "old first\r\n");
    WriteBytes(Path("out/O2.NC"), "old second\r\n");
    WriteBytes(Path("out/O3.NC"), "old third\r\n");
    WriteBytes(Path("JOB.NC"), "O1\r\nA\r\nO2\r\nB\r\nO3\r\nC\r\n");
    const Result killed = Wait(Start({"--quiet", Path("JOB.NC"), Path("out")}, Stdout::File, [] {
        setenv("LD_PRELOAD", KILL_AT_RENAME, 1);
        setenv("SEGMORA_KILL_AT_RENAME", "2", 1); // at the second file
        // Under the address sanitizer its runtime would have to come first.
        const char *asan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS",
               (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
    }));
    ASSERT_EQ(killed.Status, 128 + SIGKILL) << killed.Err;
    std::map<std::string, std::string> left = FilesIn("out");
    std::string hidden;
    for (const auto &[name, bytes] : left)
        if (name.rfind(".segmora-", 0) == 0)
            hidden = name;
    ASSERT_FALSE(hidden.empty()) << "the kill came before the rename";
    EXPECT_EQ(left[hidden], "O2\r\nB\r\n");
    left.erase(hidden);
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"O1.NC", "O1\r\nA\r\n"},
                                                        {"O2.NC", "old second\r\n"},
                                                        {"O3.NC", "old third\r\n"}}));

    const Result next = Split({"--quiet", Path("JOB.NC"), Path("out")});
    EXPECT_EQ(next.Status, 0) << next.Err;
    EXPECT_EQ(FilesIn("out"),
              (std::map<std::string, std::string>{
                  {"O1.NC", "O1\r\nA\r\n"}, {"O2.NC", "O2\r\nB\r\n"}, {"O3.NC", "O3\r\nC\r\n"}}));
}

TEST_F(SplitCommandTest, AClosedLogPipeStopsTheRun) {
    std::map<std::string, std::string> expected;
    WriteBytes(Path("JOB.NC"), Programs(3000, &expected));
    fs::create_directory(Path("out"));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]); // the reader is gone, as with "| head -1"
    PipeWriter = ends[1];
    const Result result = Split({Path("JOB.NC"), Path("out")}, Stdout::Pipe);
    close(ends[1]);
    EXPECT_EQ(result.Status, 141) << result.Err;
    const auto files = FilesIn("out");
    EXPECT_GT(files.size(), 0u);
    EXPECT_LT(files.size(), 3000u) << "the run stopped early";
    for (const auto &[name, bytes] : files)
        EXPECT_EQ(bytes, expected[name]) << name << " is whole";
}

TEST_F(SplitCommandTest, TheLogReachesStandardOutputOrTheRunFails) {
    std::map<std::string, std::string> expected;
    WriteBytes(Path("JOB.NC"), Programs(600, &expected));
    fs::create_directory(Path("out"));

    // Closed: the log goes nowhere rather than into an output file, and that
    // is an error; with --quiet nothing is printed, so nothing is lost.
    Result result = Split({Path("JOB.NC"), Path("out")}, Stdout::Closed);
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "segmora-split: 標準出力に書き込めません (Bad file descriptor)\n");
    EXPECT_EQ(FilesIn("out"), expected);
    fs::remove_all(Path("out"));
    fs::create_directory(Path("out"));
    result = Split({"--quiet", Path("JOB.NC"), Path("out")}, Stdout::Closed);
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(FilesIn("out"), expected);
    // The file names of a dry run are printed also with --quiet.
    result = Split({"--quiet", "--dry-run", Path("JOB.NC"), Path("out2")}, Stdout::Closed);
    EXPECT_EQ(result.Status, 1);
    EXPECT_FALSE(fs::exists(Path("out2")));

    // On a full device: the files are written, the lost log is an error.
    fs::remove_all(Path("out"));
    fs::create_directory(Path("out"));
    result = Split({Path("JOB.NC"), Path("out")}, Stdout::Full);
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("標準出力に書き込めません"), std::string::npos) << result.Err;
    EXPECT_EQ(FilesIn("out"), expected);
}

// Text from the input reaches a terminal with its control characters
// escaped, so a program line cannot retitle or clear the terminal; a file
// or a pipe gets the bytes as they are.
TEST_F(SplitCommandTest, ControlCharactersReachATerminalEscaped) {
    const std::string hostile = "O\x1b]0;PWNED\x07\x1b[2J(X)";
    WriteBytes(Path("JOB.NC"), hostile + "\r\nM30\r\nO試作\xC2\x9B"
                                         "1\r\nM30\r\n");
    fs::create_directory(Path("out"));
    const std::vector<std::string> args = {"--dry-run", Path("JOB.NC"), Path("out")};

    int terminal = -1;
    int device = -1;
    ASSERT_EQ(openpty(&terminal, &device, nullptr, nullptr, nullptr), 0);
    const pid_t pid = StartProgram(SEGMORA_SPLIT, args, Folder.Path, [&] {
        dup2(device, 1);
        dup2(device, 2);
    });
    close(device);
    std::string shown;
    char buffer[4096];
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<size_t>(got));
    close(terminal);
    const Result onTerminal = WaitForProgram(pid, Folder.Path);
    EXPECT_EQ(onTerminal.Status, 0) << shown;
    EXPECT_NE(shown.find("O\\033]0;PWNED\\007\\033[2J(X)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("O試作\\302\\2331"), std::string::npos) << shown;
    for (const char *control : {"\x1b", "\x07", "\xC2\x9B"})
        EXPECT_EQ(shown.find(control), std::string::npos) << shown;

    const Result inFiles = Split(args);
    EXPECT_EQ(inFiles.Status, 0) << inFiles.Err;
    EXPECT_NE(inFiles.Out.find(hostile + "\n"), std::string::npos) << inFiles.Out;
    EXPECT_NE(inFiles.Out.find("O試作\xC2\x9B"
                               "1\n"),
              std::string::npos)
        << inFiles.Out;
}

// Names in the output folder that the run must not write through or over.
TEST_F(SplitCommandTest, NothingIsWrittenThroughALinkOrOverTheInput) {
    struct Case {
        const char *Name;
        std::vector<std::string> Extra; // options
        std::string Input;              // file name of the input, under the test folder
        std::string InputBytes;
        const char *Lead;
        std::function<void(const fs::path &out)> Prepare;
        std::map<std::string, std::string> Left; // the output folder afterwards
    };
    const std::string example = "O1000\r\nG00 X0\r\nM30\r\nO2000\r\nM30\r\n";
    const std::vector<Case> cases = {
        {"a link at a program's name",
         {},
         "JOB.NC",
         example,
         "O",
         [](const fs::path &out) { fs::create_symlink("../outside/victim", out / "O2000.NC"); },
         {{"O1000.NC", "O1000\r\nG00 X0\r\nM30\r\n"}, {"O2000.NC", "<link>"}}},
        {"a link at List.log",
         {"--list"},
         "JOB.NC",
         example,
         "O",
         [](const fs::path &out) { fs::create_symlink("../outside/victim", out / "List.log"); },
         {{"List.log", "<link>"}}}, // refused before the first program
        {"the input is List.log",
         {"--list"},
         "out/List.log",
         example,
         "O",
         {},
         {{"List.log", example}}},
        {"a program's own file is List.log",
         {"--list"},
         "x.log",
         "List\r\nA\r\n",
         "L",
         {},
         {{"List.log", "List\r\nA\r\n"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Path("out"));
        fs::remove_all(Path("outside"));
        fs::create_directory(Path("out"));
        fs::create_directory(Path("outside"));
        WriteBytes(Path("outside/victim"), "victim");
        WriteBytes(Folder.Path / c.Input, c.InputBytes);
        if (c.Prepare)
            c.Prepare(Folder.Path / "out");
        std::vector<std::string> args = c.Extra;
        args.insert(args.end(),
                    {"--quiet", "--lead", c.Lead, (Folder.Path / c.Input).string(), Path("out")});
        const Result result = Split(args);
        EXPECT_EQ(result.Status, 1);
        EXPECT_NE(result.Err.find("を作成できません"), std::string::npos) << result.Err;
        EXPECT_EQ(FilesIn("out"), c.Left);
        EXPECT_EQ(ReadBytes(Path("outside/victim")), "victim");
        EXPECT_FALSE(fs::exists(Path("outside/new")));
    }
}

// A read-only program file or List.log is not replaced (as cp would not),
// run as an ordinary user; List.log is looked at before any program.
TEST_F(SplitCommandTest, FilesTheUserMayNotWriteAreNotReplaced) {
    const std::string approved = "(APPROVED - DO NOT OVERWRITE)";
    struct Case {
        const char *Name;
        std::vector<std::string> Extra;
        const char *ReadOnly;
        std::map<std::string, std::string> Left;
    };
    const std::vector<Case> cases = {
        {"a program file",
         {},
         "O2000.NC",
         {{"O1000.NC", "O1000\r\nG00 X0\r\nM30\r\n"}, {"O2000.NC", approved}}},
        {"List.log", {"--list"}, "List.log", {{"List.log", approved}}},
    };
    ASSERT_EQ(chmod(Folder.Path.c_str(), 0755), 0);
    WriteBytes(Path("JOB.NC"), Example);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Path("out"));
        fs::create_directory(Path("out"));
        ASSERT_EQ(chmod(Path("out").c_str(), 0777), 0);
        WriteBytes(Path("out") + "/" + c.ReadOnly, approved);
        ASSERT_EQ(chmod((Path("out") + "/" + c.ReadOnly).c_str(), 0444), 0);
        std::vector<std::string> args = c.Extra;
        args.insert(args.end(), {"--quiet", Path("JOB.NC"), Path("out")});
        const Result result = Split(args, Stdout::File, [] {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(99); // root may write anything: run as nobody
        });
        EXPECT_EQ(result.Status, 1) << result.Err;
        EXPECT_EQ(result.Err, "segmora-split: ファイル " + Path("out") + "/" + c.ReadOnly +
                                  " を作成できません (Permission denied)\n");
        EXPECT_EQ(FilesIn("out"), c.Left);
    }
}

// A run that finds no program leaves the last List.log as it was.
TEST_F(SplitCommandTest, ARunWithoutProgramsKeepsTheLastListLog) {
    fs::create_directory(Path("out"));
    WriteBytes(Path("out/List.log"), "the last run's log");
    WriteBytes(Path("JOB.NC"), "G00 X0\r\nM30\r\n");
    const Result result = Split({"--list", "--quiet", Path("JOB.NC"), Path("out")});
    EXPECT_EQ(result.Status, 3) << result.Err;
    EXPECT_EQ(FilesIn("out"),
              (std::map<std::string, std::string>{{"List.log", "the last run's log"}}));
}

// The output folder, or a folder above it, renamed and replaced by a link
// while the run pauses between files: the rest of the files (and List.log)
// still go to the folder the run began in, never through the link.
TEST_F(SplitCommandTest, AFolderSwappedDuringTheRunIsNotFollowed) {
    for (const char *swapped : {"top/out", "top"}) {
        SCOPED_TRACE(swapped);
        fs::remove_all(Path("top"));
        fs::remove_all(Path("moved"));
        fs::remove_all(Path("elsewhere"));
        fs::create_directories(Path("top/out"));
        fs::create_directories(Path("elsewhere/out"));
        WriteBytes(Path("JOB.NC"), Example);
        const pid_t pid =
            Start({"--list", "--quiet", "--pause", "1", Path("JOB.NC"), Path("top/out")});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(Path("top/out/O1000.NC")) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fs::rename(Path(swapped), Path("moved"));
        fs::create_directory_symlink(
            std::string(swapped) == "top" ? "elsewhere" : "../elsewhere/out", Path(swapped));
        const Result result = Wait(pid);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_TRUE(fs::is_empty(Path("elsewhere/out")));
        const std::string moved = std::string(swapped) == "top" ? "moved/out" : "moved";
        EXPECT_EQ(FilesIn(moved.c_str()).size(), 3u);
        EXPECT_EQ(ReadBytes(Path(moved.c_str()) + "/O2000.NC"), "O2000\r\nM30\r\n");
    }
}

// A signal after the last program change stops the steps after the
// division: no call table, List.log as it was, the abort line, 130.
TEST_F(SplitCommandTest, ASignalStopsTheFinishingStepsToo) {
    {
        std::ofstream out(Path("JOB.NC"), std::ios::binary);
        out << "O1\r\nM98 P2\r\nO2\r\n";
        const std::string line = std::string(1 << 20, 'X') + "\r\n";
        for (int k = 0; k < 150; ++k)
            out << line;
    }
    fs::create_directory(Path("out"));
    WriteBytes(Path("out/List.log"), "the last run's log");
    const pid_t pid = Start({"--list", "--calls", Path("JOB.NC"), Path("out")});
    // The signal comes once the run has read 8 MiB of the input: well into
    // the last program, past its program change, where a signal used to be
    // noticed. (O1.NC appearing is too early a sign: it is named at that
    // program change, just before the run looks for a signal.)
    const auto bytesRead = [pid] {
        std::ifstream io("/proc/" + std::to_string(pid) + "/io");
        std::string key;
        unsigned long long value = 0;
        while (io >> key >> value)
            if (key == "rchar:")
                return value;
        return 0ull;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (bytesRead() < (8u << 20) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(pid, SIGINT);
    const Result result = Wait(pid);
    EXPECT_EQ(result.Status, 130) << result.Err;
    EXPECT_EQ(result.Out,
              "----- ﾛｸﾞ 標準（分割順）-----\nO1\nO2\n--- 分割 完了 ---\n -- 中止 --\n");
    EXPECT_EQ(ReadBytes(Path("out/List.log")), "the last run's log");
    EXPECT_FALSE(fs::exists(Path("out/Calls.log")));
    EXPECT_EQ(fs::file_size(Path("out/O2.NC")), 4 + 150 * ((1u << 20) + 2)) << "whole";
    EXPECT_EQ(FileCount("out"), 3u) << "nothing hidden left";
}

// On a FAT stick names that differ only in letter case are one file: the
// warning names both, List.log is not written over a program's LIST.log,
// and no hidden file is left (FAT has no files without a name).
TEST_F(SplitCommandTest, OnFatNamesDifferingInCaseAreOne) {
    const std::string image = Path("fat.img");
    fs::create_directory(Path("fat"));
    WriteBytes(image, "");
    ASSERT_EQ(truncate(image.c_str(), 8 << 20), 0);
    if (std::system(("mkfs.vfat " + image + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "mkfs.vfat (dosfstools) is not installed";
    // The kernel's own FAT driver when it may be used (root, a loop device,
    // the vfat module), otherwise FAT in user space through FUSE.
    const std::string mounted = Path("fat");
    if (std::system(("mount -o loop " + image + " " + mounted + " 2>/dev/null").c_str()) != 0 &&
        std::system(("fusefat -o rw+ " + image + " " + mounted + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "a FAT image cannot be mounted here (neither the kernel's vfat with a "
                        "loop device nor fusefat with /dev/fuse)";
    struct Unmount {
        std::string Folder;
        ~Unmount() {
            if (umount(Folder.c_str()) != 0 &&
                std::system(("fusermount -u " + Folder + " 2>/dev/null").c_str()) != 0)
                ADD_FAILURE() << Folder << " stays mounted";
        }
    } unmount{mounted};
    WriteBytes(Path("JOB.NC"), "<Part_A>\r\nA\r\n<PART_A>\r\nB\r\n");
    Result result = Split({"--quiet", "--lead", "<", "--list", Path("JOB.NC"), Path("fat")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Err.find(Path("fat/Part_A.NC")), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find(Path("fat/PART_A.NC")), std::string::npos) << result.Err;
    auto files = FilesIn("fat");
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(ReadBytes(Path("fat/part_a.nc")), "<PART_A>\r\nB\r\n");

    WriteBytes(Path("x.log"), "LIST\r\nA\r\n");
    result = Split({"--quiet", "--lead", "L", "--list", Path("x.log"), Path("fat")});
    EXPECT_EQ(result.Status, 1) << result.Err;
    EXPECT_EQ(ReadBytes(Path("fat/list.log")), "LIST\r\nA\r\n");
    files = FilesIn("fat");
    EXPECT_EQ(files.size(), 2u) << "no hidden file left";
}

// A full disk mid-file: the file being written goes, the ones before stay,
// an older file of the same name stays as it was.
TEST_F(SplitCommandTest, AFullDiskLeavesNoFileCutShort) {
    const std::string big = "O2\r\n" + std::string(100 * 1024, 'X') + "\r\n";
    WriteBytes(Path("JOB.NC"), "O1\r\nA\r\n" + big + "O3\r\nC\r\n");
    const auto check = [this](const char *folder, const Result &result) {
        EXPECT_EQ(result.Status, 1);
        EXPECT_NE(result.Err.find("O2.NC"), std::string::npos) << result.Err;
        EXPECT_EQ(FilesIn(folder), (std::map<std::string, std::string>{{"O1.NC", "O1\r\nA\r\n"},
                                                                       {"O2.NC", "an older O2"}}));
    };

    // A limit on the file size fails the write as a full disk does.
    fs::create_directory(Path("out"));
    WriteBytes(Path("out/O2.NC"), "an older O2");
    check("out", Split({"--quiet", Path("JOB.NC"), Path("out")}, Stdout::File, [] {
              signal(SIGXFSZ, SIG_IGN);
              const rlimit limit{64 * 1024, 64 * 1024};
              setrlimit(RLIMIT_FSIZE, &limit);
          }));

    // A file system that really is full.
    fs::create_directory(Path("small"));
    if (mount("tmpfs", Path("small").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno)
                     << "); only root can, and only where mounts are allowed";
    WriteBytes(Path("small/O2.NC"), "an older O2");
    const Result result = Split({"--quiet", Path("JOB.NC"), Path("small")});
    check("small", result);
    umount(Path("small").c_str());
}

TEST_F(SplitCommandTest, MessagesSayWhatIsWrong) {
    WriteBytes(Path("JOB.NC"), "O1\r\nA\r\n");
    WriteBytes(Path("file"), "x");
    fs::create_directory(Path("out"));

    Result result = Split({"--quiet", Path("JOB.NC"), Path("file")});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "segmora-split: " + Path("file") +
                              " はディレクトリではありません (Not a directory)\n");

    result = Split({"--quiet", "--create-folder", Path("JOB.NC"), Path("file/sub")});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "segmora-split: ディレクトリ " + Path("file/sub") +
                              " を作成できません (Not a directory)\n");

    // A name far too long for the file system is named, but not whole.
    WriteBytes(Path("LONG.NC"), "O" + std::string(10 * 1024 * 1024, 'A') + "\r\n");
    result = Split({"--quiet", Path("LONG.NC"), Path("out")});
    EXPECT_EQ(result.Status, 1);
    EXPECT_LT(result.Err.size(), 400u);
    EXPECT_NE(result.Err.find("A…A"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("A.NC を作成できません (File name too long)"), std::string::npos)
        << result.Err;

    // Data after a NUL byte is not divided: that is said, in a dry run too,
    // and the status tells a script.
    WriteBytes(Path("NUL.NC"), std::string("O1\r\nA\r\n\0O2\r\nB\r\n", 15));
    for (const bool dryRun : {false, true}) {
        SCOPED_TRACE(dryRun ? "dry run" : "run");
        result = dryRun ? Split({"--quiet", "--dry-run", Path("NUL.NC"), Path("out")})
                        : Split({"--quiet", Path("NUL.NC"), Path("out")});
        EXPECT_EQ(result.Status, 4);
        EXPECT_NE(result.Err.find("8 バイト目の NUL"), std::string::npos) << result.Err;
        EXPECT_NE(result.Err.find("その後の 7 バイト"), std::string::npos) << result.Err;
        EXPECT_FALSE(fs::exists(Path("out/O2.NC")));
    }
}

// An input that becomes shorter while it is divided (here during a pause)
// fails the run: the program being read is not written, nor those after it.
TEST_F(SplitCommandTest, AnInputThatShrinksFailsTheRun) {
    std::string input = "O1\r\nA\r\nO2\r\n";
    while (input.size() < (size_t{3} << 20))
        input += "G01 X1.000 Y2.000 F300\r\n";
    input += "M30\r\nO3\r\nM30\r\n";
    WriteBytes(Path("JOB.NC"), input);
    fs::create_directory(Path("out"));
    const pid_t pid = Start({"--quiet", "--pause", "2", Path("JOB.NC"), Path("out")});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(Path("out/O1.NC")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(truncate(Path("JOB.NC").c_str(), off_t{2} << 20), 0);
    const Result result = Wait(pid);
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "segmora-split: ファイル " + Path("JOB.NC") +
                              " を最後まで読み込めません (読み込み中にファイルが短くなりました)\n");
    EXPECT_EQ(FilesIn("out"), (std::map<std::string, std::string>{{"O1.NC", "O1\r\nA\r\n"}}));
}

// An input without a program-number line ends with the warning and status 3
// and leaves nothing behind, also when the disk could not hold its lines.
TEST_F(SplitCommandTest, NoProgramLineIsTheWarningWhateverTheSpace) {
    std::string lines;
    while (lines.size() < (size_t{4} << 20))
        lines += "X1.0 Y2.0\r\n";
    WriteBytes(Path("JOB.NC"), lines);
    WriteBytes(Path("LAST.NC"), lines + "O1\r\n");
    fs::create_directory(Path("out"));
    // Writes beyond 256 KiB fail (EFBIG), as on a disk that is full.
    const auto small = [] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 << 10, 256 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "small disk" : "room enough");
        Result result = Split({"--quiet", Path("JOB.NC"), Path("out")}, Stdout::File,
                              limited ? std::function<void()>(small) : nullptr);
        EXPECT_EQ(result.Status, 3) << result.Err;
        EXPECT_EQ(result.Err, "segmora-split: 警告: プログラム番号の行がありません (先頭文字 O)\n");
        EXPECT_TRUE(FilesIn("out").empty());
    }
    // A program line after them needs them in its file: that fails on the
    // small disk.
    Result result = Split({"--quiet", Path("LAST.NC"), Path("out")}, Stdout::File, small);
    EXPECT_EQ(result.Status, 1) << result.Err;
    EXPECT_NE(result.Err.find("ストリームへの書き込みエラー"), std::string::npos) << result.Err;
    EXPECT_TRUE(FilesIn("out").empty());
}

// The input never has to fit in memory: a sparse 2 GiB file divides under a
// memory limit far below its size, and so does a line far longer than it.
TEST_F(SplitCommandTest, MemoryDoesNotGrowWithTheInput) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    const auto limited = [] {
        const rlimit limit{96 << 20, 96 << 20};
        setrlimit(RLIMIT_AS, &limit);
    };
    WriteBytes(Path("HUGE.NC"), "O1\r\nA\r\n");
    ASSERT_EQ(truncate(Path("HUGE.NC").c_str(), off_t{2} << 30), 0); // NUL bytes to 2 GiB
    fs::create_directory(Path("out"));
    Result result = Split({"--quiet", Path("HUGE.NC"), Path("out")}, Stdout::File, limited);
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadBytes(Path("out/O1.NC")), "O1\r\nA\r\n");

    // A program line and a line of 200 MiB (blocks ended by ";", no line
    // break), each more than the limit allows: written through in pieces,
    // the program line logged cut.
    const std::string programLine = "O2(" + std::string(300 << 10, 'C') + ")";
    const std::string block = [] {
        std::string bytes;
        while (bytes.size() < (size_t{1} << 20))
            bytes += "G01X1.;";
        return bytes;
    }();
    {
        std::ofstream out(Path("LONG.NC"), std::ios::binary);
        out << programLine << "\r\n";
        for (int k = 0; k < 200; ++k)
            out << block;
        out << "\r\nM30\r\n";
    }
    result = Split({Path("LONG.NC"), Path("out")}, Stdout::File, limited);
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(fs::file_size(Path("out/O2.NC")), fs::file_size(Path("LONG.NC")));
    EXPECT_EQ(result.Out, "----- ﾛｸﾞ 標準（分割順）-----\n" + programLine.substr(0, 4096) +
                              "…\n--- 分割 完了 ---\n");
    std::ifstream written(Path("out/O2.NC"), std::ios::binary);
    std::string head(programLine.size() + 2 + block.size(), '\0');
    written.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_TRUE(head == programLine + "\r\n" + block);
    written.seekg(-static_cast<std::streamoff>(block.size() + 7), std::ios::end);
    std::string tail(block.size() + 7, '\0');
    written.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_TRUE(tail == block + "\r\nM30\r\n");
}

} // namespace
} // namespace segmora
