// segmora-join as a user runs it: what it writes, what it refuses, and that
// a failure or a stop leaves OUTPUT as it was.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "RunProgram.h"

namespace segmora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::Result;
using test::StartProgram;
using test::TempFolder;
using test::WaitForProgram;
using test::WriteBytes;
using namespace std::string_literals;
using Files = std::map<std::string, std::string>;

class JoinCommandTest : public ::testing::Test {
protected:
    JoinCommandTest() { fs::create_directory(Work); }

    // Starts program with the arguments (standard error into errFd when
    // given); limits, when given, are set on the child before it starts.
    pid_t Start(const char *program, const std::vector<std::string> &args,
                const std::function<void()> &limits = {}, int errFd = -1) {
        return StartProgram(program, args, Folder.Path, [&] {
            if (errFd >= 0)
                dup2(errFd, 2);
            if (limits)
                limits();
        });
    }
    Result Wait(pid_t pid) { return WaitForProgram(pid, Folder.Path); }
    Result Join(const std::vector<std::string> &args, const std::function<void()> &limits = {}) {
        return Wait(Start(SEGMORA_JOIN, args, limits));
    }
    Result Split(const std::vector<std::string> &args) { return Wait(Start(SEGMORA_SPLIT, args)); }

    // A path in the work folder, where the inputs and outputs are.
    std::string Path(const std::string &name) const { return (Work / name).string(); }

    // Everything under a folder of the work folder (all of it by default),
    // hidden files included, by path: a file by its bytes, anything else by
    // its kind. Links are not followed.
    Files FilesIn(const std::string &folder = "") const {
        Files files;
        const fs::path top = Work / folder;
        for (const auto &entry : fs::recursive_directory_iterator(top)) {
            const std::string name = fs::relative(entry.path(), top).string();
            files[name] = entry.is_symlink()        ? "<link>"
                          : entry.is_directory()    ? "<folder>"
                          : entry.is_regular_file() ? ReadBytes(entry.path())
                                                    : "<not a file>";
        }
        return files;
    }

    TempFolder Folder;
    const fs::path Work = Folder.Path / "work";
};

// A usage error is one line naming the fault, and nothing is touched: above
// all no program file is taken for OUTPUT when -o is forgotten.
TEST_F(JoinCommandTest, BadUsageExitsTwoAndWritesNothing) {
    WriteBytes(Path("a.nc"), "O1\r\n");
    WriteBytes(Path("b.nc"), "O2\r\n");
    const Files before = FilesIn();
    struct Case {
        std::vector<std::string> Args;
        const char *Fault;
    };
    const std::vector<Case> cases = {
        {{}, "出力ファイルを -o OUTPUT で指定してください"},
        {{Path("a.nc"), Path("b.nc")}, "出力ファイルを -o OUTPUT で指定してください"},
        {{Path("a.nc"), "-o"}, "出力ファイルを -o OUTPUT で指定してください"},
        {{"-o", Path("out.nc")}, "入力ファイルを 1 つ以上指定してください"},
        {{"-o", Path("x.nc"), "--output=" + Path("y.nc"), Path("a.nc")},
         "-o OUTPUT は 1 つだけ指定してください"},
        {{"--bogus", "-o", Path("out.nc"), Path("a.nc")}, "不明なオプションです: --bogus"},
        {{"-p", "-o", Path("out.nc"), Path("a.nc")}, "不明なオプションです: -p"},
        {{"--percent-head=1", "-o", Path("out.nc"), Path("a.nc")},
         "不明なオプションです: --percent-head=1"},
        {{"-o", "", Path("a.nc")}, "空のパスは指定できません"},
        {{"--output=", Path("a.nc")}, "空のパスは指定できません"},
        {{"-o", Path("out.nc"), ""}, "空のパスは指定できません"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Fault);
        const Result result = Join(c.Args);
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Err, "segmora-join: " + std::string(c.Fault) + " (詳しくは --help)\n");
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(FilesIn(), before);
    }

    Result result = Join({"--help"});
    EXPECT_EQ(result.Status, 0);
    EXPECT_NE(result.Out.find("--percent-tail"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("-o, --output=OUTPUT"), std::string::npos) << result.Out;
    result = Join({"-V"});
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Out.substr(0, result.Out.find('\n')),
              "segmora-join (Segmora) " SEGMORA_VERSION);

    // After "--" a name that starts with "-" is a path.
    result = Join({"-o", Path("-out.nc"), "--", Path("-in.nc")});
    EXPECT_EQ(result.Status, 1) << "-in.nc is an input, and missing";
    EXPECT_NE(result.Err.find("-in.nc は開けません"), std::string::npos) << result.Err;
    WriteBytes(Path("-in.nc"), "O3\r\n");
    result = Join({"-o", Path("-out.nc"), "--", Path("-in.nc")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadBytes(Path("-out.nc")), "O3\r\n");
}

// Every way of giving OUTPUT names the same file; "-" is the standard
// output, which gets the joined text and leaves the folder as it was.
TEST_F(JoinCommandTest, OutputIsGivenByOption) {
    WriteBytes(Path("a.nc"), "O1\r\nA\r\n");
    WriteBytes(Path("b.nc"), "%\r\nO2\nB\n");
    const std::string joined = "%\r\nO1\r\nA\r\nO2\r\nB\r\n";
    const std::vector<std::vector<std::string>> forms = {
        {"-o", Path("OUT.NC")},
        {"--output", Path("OUT.NC")},
        {"--output=" + Path("OUT.NC")},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form[0]);
        fs::remove(Path("OUT.NC"));
        std::vector<std::string> args = {"--percent-head", Path("a.nc")};
        args.insert(args.end(), form.begin(), form.end()); // after an input, too
        args.push_back(Path("b.nc"));
        const Result result = Join(args);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(ReadBytes(Path("OUT.NC")), joined);
    }

    fs::remove(Path("OUT.NC"));
    const Files before = FilesIn();
    Result result = Join({"--percent-head", "-o", "-", Path("a.nc"), Path("b.nc")});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, joined);
    EXPECT_EQ(FilesIn(), before);

    // A full standard output is a failed run, said so.
    result = Wait(StartProgram(SEGMORA_JOIN, {"-o", "-", Path("a.nc")}, Folder.Path,
                               [] { dup2(open("/dev/full", O_WRONLY), 1); }));
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Err, "segmora-join: 標準出力に書き込めません (No space left on device)\n");
}

// The inputs, one after another, line by line: "%" lines left out, every
// other line as it stands followed by CR LF.
TEST_F(JoinCommandTest, LinesAreJoinedWithCrLfAndTapeMarksLeftOut) {
    struct Case {
        const char *Name;
        std::vector<std::string> Options;
        std::vector<std::string> Inputs; // their bytes
        std::string Joined;
        std::string Warning; // a part of standard error; none when empty
    };
    const std::vector<Case> cases = {
        {"CR LF lines as they stand", {}, {"O1\r\nG01 X1\r\n"}, "O1\r\nG01 X1\r\n", ""},
        {"LF, a lone CR and no break at the end become CR LF",
         {},
         {"O1\nG01\rG02\r\nM30"},
         "O1\r\nG01\r\nG02\r\nM30\r\n",
         ""},
        {"leading blanks and control bytes are kept",
         {},
         {" G01\r\n\t\tG02\n\x01X\r"},
         " G01\r\n\t\tG02\r\n\x01X\r\n",
         ""},
        {"a \"%\" after blanks and control bytes is a tape mark, one elsewhere is not",
         {},
         {"%\r\n O1\r\n\t %\r\n%rest\r\n\x1f%\nA%\r\n(%)\r\n!%\r\n\x7f%\r\n%"},
         " O1\r\nA%\r\n(%)\r\n!%\r\n\x7f%\r\n",
         ""},
        {"empty and blank lines are kept",
         {},
         {"A\r\n\r\n\n\r   \r\nB"},
         "A\r\n\r\n\r\n\r\n   \r\nB\r\n",
         ""},
        {"inputs follow in order; one without a last break is ended, empty ones add nothing",
         {},
         {"O1\r\nA", "O2\nB\n", "", "%\r\n%\r\n", "O3\r"},
         "O1\r\nA\r\nO2\r\nB\r\nO3\r\n",
         ""},
        {"LF CR CR ends one line, as the controls punch it",
         {},
         {"%\n\r\rO1\n\r\rG01\n\r\r"},
         "O1\r\nG01\r\n",
         ""},
        {"a UTF-8 byte-order mark heading an input is left out, bytes elsewhere are kept",
         {},
         {"\xEF\xBB\xBFO1(試作)\r\n", "\xEF\xBB\xBFO2\r\nA\xEF\xBB\xBF\r\n"},
         "O1(試作)\r\nO2\r\nA\xEF\xBB\xBF\r\n",
         ""},
        {"a CR ending one input and an LF heading the next are two breaks",
         {},
         {"A\r", "\nB"},
         "A\r\n\r\nB\r\n",
         ""},
        {"one \"%\" line at the head and one at the end of the whole output",
         {"--percent-head", "--percent-tail"},
         {"%\r\nO1\r\n%\r\n", "%\nO2\n%\n"},
         "%\r\nO1\r\nO2\r\n%\r\n",
         ""},
        {"a \"%\" line at the head only", {"--percent-head"}, {"O1\r\n", "%"}, "%\r\nO1\r\n", ""},
        {"a \"%\" line at the end only", {"--percent-tail"}, {"O1"}, "O1\r\n%\r\n", ""},
        {"nothing but tape marks: an empty output", {}, {"", "%\r\n"}, "", ""},
        {"NUL bytes padding an input's end are no data",
         {},
         {"O1\r\n\0\0\0"s, "O2"},
         "O1\r\nO2\r\n",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Work);
        fs::create_directory(Work);
        std::vector<std::string> args = c.Options;
        args.insert(args.end(), {"--output", Path("OUT.NC")});
        Files files;
        for (size_t k = 0; k < c.Inputs.size(); ++k) {
            const std::string name = "in" + std::to_string(k) + ".nc";
            WriteBytes(Path(name), c.Inputs[k]);
            files[name] = c.Inputs[k];
            args.push_back(Path(name));
        }
        const Result result = Join(args);
        EXPECT_EQ(result.Status, 0) << result.Err;
        if (c.Warning.empty()) {
            EXPECT_EQ(result.Err, "");
        } else {
            EXPECT_EQ(result.Err.rfind("segmora-join: 警告: 入力ファイル " + Path("in0.nc"), 0), 0u)
                << result.Err;
            EXPECT_NE(result.Err.find(c.Warning), std::string::npos) << result.Err;
        }
        EXPECT_EQ(result.Out, "");
        files["OUT.NC"] = c.Joined;
        EXPECT_EQ(FilesIn(), files) << "the inputs as they were, the output, nothing else";
    }
}

// What must not be joined or written over stops the run before anything is
// written: the work folder is as it was, the message names the path.
TEST_F(JoinCommandTest, RefusalsWriteNothing) {
    struct Case {
        const char *Name;
        std::function<void(const fs::path &work)> Prepare;
        std::vector<std::string> Args; // names in the work folder
        std::vector<std::string> Said; // parts of standard error
    };
    const auto link = [](const char *target, const char *name) {
        return [=](const fs::path &work) { fs::create_symlink(target, work / name); };
    };
    const auto fifo = [](const fs::path &work) { mkfifo((work / "fifo").c_str(), 0600); };
    const std::string sameFile = "\n(入力ファイルと同じファイルです。) (it is the input file)\n";
    std::vector<Case> cases = {
        {"OUTPUT is an input", {}, {"a.nc", "b.nc", "a.nc"}, {"a.nc を作成できません" + sameFile}},
        {"OUTPUT is an input through a symbolic link",
         link("OUT.NC", "in.nc"),
         {"OUT.NC", "a.nc", "in.nc"},
         {"OUT.NC を作成できません" + sameFile}},
        {"OUTPUT is an input through a hard link",
         [](const fs::path &work) { fs::create_hard_link(work / "a.nc", work / "HARD.NC"); },
         {"HARD.NC", "b.nc", "a.nc"},
         {"HARD.NC を作成できません" + sameFile}},
        {"OUTPUT is a symbolic link to an input",
         link("a.nc", "link.nc"),
         {"link.nc", "a.nc"},
         {"link.nc を作成できません\n(シンボリックリンクです。)"}},
        {"OUTPUT is a symbolic link to another file",
         link("outside/victim", "link.nc"),
         {"link.nc", "a.nc"},
         {"link.nc を作成できません\n(シンボリックリンクです。)"}},
        {"OUTPUT is a link to nothing",
         link("outside/new", "link.nc"),
         {"link.nc", "a.nc"},
         {"link.nc を作成できません\n(シンボリックリンクです。)"}},
        {"OUTPUT is a folder",
         {},
         {"outside", "a.nc"},
         {"outside を作成できません\n(通常のファイルではありません。)"}},
        {"OUTPUT is a FIFO",
         fifo,
         {"fifo", "a.nc"},
         {"fifo を作成できません\n(通常のファイルではありません。)"}},
        {"OUTPUT's folder is missing",
         {},
         {"none/OUT.NC", "a.nc"},
         {"none/OUT.NC を作成できません (No such file or directory)"}},
        {"an input is missing",
         {},
         {"OUT.NC", "a.nc", "missing.nc"},
         {"segmora-join: ファイル %/missing.nc は開けません (No such file or directory)\n"}},
        {"an input is a link to nothing",
         link("outside/new", "link.nc"),
         {"OUT.NC", "link.nc"},
         {"link.nc は開けません (No such file or directory)"}},
        {"an input is a folder",
         {},
         {"OUT.NC", "outside"},
         {"outside は開けません (Is a directory)"}},
        {"an input is a FIFO",
         fifo,
         {"OUT.NC", "a.nc", "fifo"},
         {"fifo は開けません (通常のファイルではありません)"}},
        // The text check of segmora-split: no text but up to a NUL byte,
        // with data after it.
        {"an input in UTF-16 with a byte-order mark",
         [](const fs::path &work) {
             WriteBytes(work / "u16.nc", "\xFF\xFEO\0"
                                         "1\0\r\0\n\0"s);
         },
         {"OUT.NC", "a.nc", "u16.nc"},
         {"segmora-join: ファイル %/u16.nc はテキストファイルではありません (4 バイト目の NUL "
          "(0x00) の後に 6 バイト: UTF-16 またはテキストではないファイルです)\n"}},
        {"an input in UTF-16 without a mark, big-endian",
         [](const fs::path &work) {
             WriteBytes(work / "u16.nc", "\0O\0"
                                         "1\0\r\0\n"s);
         },
         {"OUT.NC", "u16.nc", "b.nc"},
         {"u16.nc はテキストファイルではありません (1 バイト目の NUL (0x00) の後に "}},
        {"an input with data after a NUL byte",
         [](const fs::path &work) { WriteBytes(work / "nul.nc", "O3\r\nA\0B\r\nC\r\n"s); },
         {"OUT.NC", "a.nc", "nul.nc", "b.nc"},
         {"nul.nc はテキストファイルではありません (6 バイト目の NUL (0x00) の後に 6 バイト"}},
        {"every input that cannot be read is named",
         {},
         {"OUT.NC", "missing.nc", "a.nc", "outside"},
         {"missing.nc は開けません", "outside は開けません"}},
    };
    // Root reads any file whatever its permissions.
    if (geteuid() != 0)
        cases.push_back({"an input cannot be read",
                         [](const fs::path &work) { fs::permissions(work / "b.nc", {}); },
                         {"OUT.NC", "a.nc", "b.nc"},
                         {"b.nc は開けません (Permission denied)"}});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Work);
        fs::create_directories(Work / "outside");
        WriteBytes(Path("a.nc"), "O1\r\nA\r\n");
        WriteBytes(Path("b.nc"), "O2\r\nB\r\n");
        WriteBytes(Path("OUT.NC"), "the old output");
        WriteBytes(Path("outside/victim"), "victim");
        if (c.Prepare)
            c.Prepare(Work);
        const Files before = FilesIn();
        std::vector<std::string> args = {"-o"}; // the first name is OUTPUT
        for (const std::string &name : c.Args)
            args.push_back(Path(name));
        const Result result = Join(args);
        EXPECT_EQ(result.Status, 1);
        for (std::string said : c.Said) {
            if (const size_t at = said.find('%'); at != std::string::npos)
                said.replace(at, 1, Work.string());
            EXPECT_NE(result.Err.find(said), std::string::npos) << said << "\nin\n" << result.Err;
        }
        EXPECT_EQ(result.Err.rfind("segmora-join: ", 0), 0u) << result.Err;
        EXPECT_EQ(FilesIn(), before);
    }
}

// A write that fails midway (a full disk) leaves OUTPUT as it was, or
// absent when it was, and no temporary file.
TEST_F(JoinCommandTest, AFailedWriteKeepsTheOldOutput) {
    const std::string big = std::string(100 * 1024, 'X') + "\r\n";
    const auto check = [this](const std::string &folder, const Result &result,
                              const Files &before) {
        EXPECT_EQ(result.Status, 1);
        EXPECT_NE(result.Err.find("ストリームへの書き込みエラー: " + Path(folder + "/OUT.NC")),
                  std::string::npos)
            << result.Err;
        EXPECT_EQ(FilesIn(folder), before);
    };

    // A limit on the file size fails the write as a full disk does.
    fs::create_directory(Path("out"));
    WriteBytes(Path("a.nc"), "O1\r\n" + big);
    WriteBytes(Path("b.nc"), "O2\r\n" + big);
    const auto limited = [] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    check("out", Join({"-o", Path("out/OUT.NC"), Path("a.nc"), Path("b.nc")}, limited), {});
    WriteBytes(Path("out/OUT.NC"), "the old output");
    check("out", Join({"-o", Path("out/OUT.NC"), Path("a.nc"), Path("b.nc")}, limited),
          {{"OUT.NC", "the old output"}});

    // A file system that really is full.
    fs::create_directory(Path("small"));
    if (mount("tmpfs", Path("small").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno)
                     << "); only root can, and only where mounts are allowed";
    WriteBytes(Path("small/OUT.NC"), "the old output");
    check("small", Join({"-o", Path("small/OUT.NC"), Path("a.nc"), Path("b.nc")}),
          {{"OUT.NC", "the old output"}});
    umount(Path("small").c_str());
}

// Whether the process sleeps in a write to a full pipe.
// Each signal that ends a run stops the join midway: the output begun is
// dropped, OUTPUT stays as it was, and the status names the signal. The join
// is stopped (SIGSTOP) while its output holds less than half of the first,
// large input, so lines of it are still to come; the signal is then sent and
// the join let go on.
TEST_F(JoinCommandTest, SignalsStopTheJoinAndKeepTheOldOutput) {
    std::string large;
    while (large.size() < (std::size_t{32} << 20))
        large += "G01 X100.000 Y200.000 Z-5.000 F1200\r\n";
    WriteBytes(Path("a.nc"), large);
    WriteBytes(Path("b.nc"), "O2\r\nB\r\n");
    WriteBytes(Path("OUT.NC"), "the old output");
    const Files before = FilesIn();
    struct stat inputInfo {};
    ASSERT_EQ(stat(Path("a.nc").c_str(), &inputInfo), 0);
    // The bytes the join has written so far: the size of the file it has
    // open in the work folder that is none of its inputs (its output, still
    // without a name); -1 while there is none.
    const auto written = [&](pid_t pid) -> long long {
        const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(fds, error)) {
            struct stat info {};
            if (stat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                info.st_ino == inputInfo.st_ino || info.st_dev != inputInfo.st_dev)
                continue;
            const std::string target = fs::read_symlink(entry.path(), error).string();
            if (target.rfind(Work.string() + "/", 0) == 0 && target != Path("b.nc"))
                return info.st_size;
        }
        return -1;
    };
    const long long half = static_cast<long long>(large.size() / 2);
    for (const auto &[signal, status] :
         {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(strsignal(signal));
        bool held = false;
        Result result;
        // A fast machine may write half the input between two looks: tried
        // again then.
        for (int attempt = 0; attempt < 20 && !held; ++attempt) {
            const pid_t pid =
                Start(SEGMORA_JOIN, {"-o", Path("OUT.NC"), Path("a.nc"), Path("b.nc")});
            for (;;) {
                const long long bytes = written(pid);
                if (bytes > half)
                    break;
                if (bytes > 0) {
                    kill(pid, SIGSTOP);
                    const long long stopped = written(pid);
                    held = stopped > 0 && stopped < half;
                    break;
                }
                siginfo_t info{};
                if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
                        0 &&
                    info.si_pid != 0)
                    break;
            }
            kill(pid, held ? signal : SIGKILL);
            kill(pid, SIGCONT);
            result = Wait(pid);
        }
        ASSERT_TRUE(held) << "the join was never caught midway";
        EXPECT_EQ(result.Status, status);
        EXPECT_EQ(FilesIn(), before);
    }
}

// With standard output closed, what has something to print fails as
// coreutils do; a join prints nothing there and needs none.
TEST_F(JoinCommandTest, AClosedStandardOutputFailsOnlyWhatPrints) {
    const auto closed = [] { close(1); };
    for (const char *option : {"--version", "--help"}) {
        SCOPED_TRACE(option);
        const Result result = Join({option}, closed);
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Err, "segmora-join: 標準出力に書き込めません (Bad file descriptor)\n");
    }
    WriteBytes(Path("a.nc"), "O1\r\n");
    const Result result = Join({"-o", Path("OUT.NC"), Path("a.nc")}, closed);
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(ReadBytes(Path("OUT.NC")), "O1\r\n");
}

// A controller's backup split, the programs joined again and the result
// split once more gives the same files, byte for byte. The join takes its
// inputs one at a time: far more inputs than it may hold open.
TEST_F(JoinCommandTest, SplitJoinSplitGivesTheSameFiles) {
    std::string backup = "%\r\n(BACKUP)\r\n";
    for (int n = 1; n <= 300; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", n);
        backup += "O"s + number + (n % 3 == 0 ? "(PART)\n" : "\r\n");
        backup += "  G00 X" + std::to_string(n) + "\r\n";
        if (n % 5 == 0)
            backup += "\r\n\n";
        if (n % 7 == 0)
            backup += "\tG01 Y1\rM05\r";
        if (n % 11 == 0)
            backup += " %\r\n";
        backup += "M30\r\n";
    }
    backup += "%";
    WriteBytes(Path("BACKUP.NC"), backup);

    const auto fewDescriptors = [] {
        const rlimit limit{32, 32};
        setrlimit(RLIMIT_NOFILE, &limit);
    };
    struct Case {
        std::vector<std::string> SplitOptions, JoinOptions;
        std::string FirstFile; // how the first program's file begins
    };
    const std::vector<Case> cases = {
        {{}, {}, "(BACKUP)\r\nO0001\r\nG00 X1\r\n"},
        {{"--percent-head", "--percent-tail"},
         {"--percent-head", "--percent-tail"},
         "(BACKUP)\r\n%\r\nO0001\r\n"}, // the "%" comes with the program-number line
        {{"--number"}, {}, "(BACKUP)\r\nO0001\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.SplitOptions.empty() ? "no options" : c.SplitOptions[0]);
        fs::remove_all(Path("first"));
        fs::remove_all(Path("again"));
        fs::create_directory(Path("first"));
        fs::create_directory(Path("again"));
        std::vector<std::string> args = c.SplitOptions;
        args.insert(args.end(), {"--quiet", Path("BACKUP.NC"), Path("first")});
        ASSERT_EQ(Split(args).Status, 0);
        const Files programs = FilesIn("first");
        ASSERT_EQ(programs.size(), 300u);
        ASSERT_EQ(programs.begin()->second.rfind(c.FirstFile, 0), 0u)
            << "the lines before the first program go into its file";

        // The names sort as the programs came: the backup's order.
        args = c.JoinOptions;
        args.insert(args.end(), {"-o", Path("JOINED.NC")});
        for (const auto &[name, bytes] : programs)
            args.push_back(Path("first/" + name));
        const Result joined = Join(args, fewDescriptors);
        ASSERT_EQ(joined.Status, 0) << joined.Err;

        args = c.SplitOptions;
        args.insert(args.end(), {"--quiet", Path("JOINED.NC"), Path("again")});
        ASSERT_EQ(Split(args).Status, 0);
        EXPECT_EQ(FilesIn("again"), programs);
    }
}

// A split into the folders its markers name, its List.log joined again and
// the result split once more gives the same folders, byte for byte: each
// marker goes back before its programs, a refused one too, and one after
// the last program stays at the end.
TEST_F(JoinCommandTest, FoldersSplitJoinSplitGivesTheSameTree) {
    const std::string tape = "%\r\n(SHOP)\r\nO1\r\nG00\r\n&F=MILL/SIDE A\r\nO2\r\nG01\r\n"
                             "O3\r\nM30\r\n&F=/LATHE/\r\nO4\r\n&F=..\r\nO5\r\nM05\r\n"
                             "&F=MILL/SIDE A\r\nO6\r\nM30\r\n&F=\r\nO7\r\n&F=END\r\n%\r\n";
    WriteBytes(Path("tape.nc"), tape);
    for (const char *folder : {"first", "again"})
        fs::create_directory(Path(folder));
    Result result = Split({"--quiet", "--folders", "--list", Path("tape.nc"), Path("first")});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const Files first = FilesIn("first");
    for (const char *file : {"O1.nc", "MILL/SIDE A/O2.nc", "MILL/SIDE A/O3.nc", "LATHE/O4.nc",
                             "O5.nc", "MILL/SIDE A/O6.nc", "O7.nc"})
        EXPECT_EQ(first.count(file), 1u) << file;

    result = Join({"-o", Path("joined.nc"), "--from-list", Path("first/List.log")});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // The join gives back the programs and markers as they came; the lines
    // before the first program come with its file.
    EXPECT_EQ(ReadBytes(Path("joined.nc")), tape.substr(3, tape.size() - 6));

    result = Split({"--quiet", "--folders", "--list", Path("joined.nc"), Path("again")});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(FilesIn("again"), first);
}

// An input far larger than the memory the join may take passes through
// whole: lines of every ending across the pieces it is read in, and one
// line longer than a piece.
TEST_F(JoinCommandTest, LargeInputsPassWithLittleMemory) {
    std::string block, joinedBlock;
    for (int k = 0; block.size() < 1000003; ++k) {
        const std::string line = (k % 9 == 0 ? "  G02 X" : "N") + std::to_string(k);
        const char *const ends[] = {"\n", "\r\n", "\r"};
        block += line + ends[k % 3];
        joinedBlock += line + "\r\n";
        if (k % 101 == 0)
            block += "%\n";
    }
    const std::string longLine = std::string(3 << 19, 'L');
    std::string joined = longLine + "\r\n";
    {
        std::ofstream out(Path("LARGE.NC"), std::ios::binary);
        out << longLine << "\n";
        for (int k = 0; k < 100; ++k) {
            out << block;
            joined += joinedBlock;
        }
    }
    WriteBytes(Path("TAIL.NC"), "M30");
    joined += "M30\r\n";
    const auto limited = [] {
#if !defined(__SANITIZE_ADDRESS__) // which needs more address space than the limit leaves
        const rlimit limit{64 << 20, 64 << 20};
        setrlimit(RLIMIT_AS, &limit);
#endif
    };
    const Result result = Join({"-o", Path("OUT.NC"), Path("LARGE.NC"), Path("TAIL.NC")}, limited);
    EXPECT_EQ(result.Status, 0) << result.Err;
    const std::string written = ReadBytes(Path("OUT.NC"));
    EXPECT_EQ(written.size(), joined.size());
    EXPECT_TRUE(written == joined) << "the output differs from what was expected";
}

} // namespace
} // namespace segmora
