#include "engine/ProgramWriter.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FakeHost.h"
#include "engine/FileError.h"
#include "engine/SafeFile.h"

namespace segmora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;
using Files = std::map<std::string, std::string>;

// Every name in the folder, hidden ones included, with its bytes.
Files FilesIn(const fs::path &folder) {
    Files files;
    for (const auto &entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadBytes(entry.path());
    return files;
}

// Programs written through a writer on its own thread, the way a run writes
// them: one file after another, named as each is committed.
struct Programs {
    explicit Programs(const fs::path &folder) : Held(folder.string()), Pool(Held) {
        File->UsePool(&Pool);
    }
    HeldFolder Held;
    UnnamedFilePool Pool;
    FileWriter Behind;
    std::unique_ptr<OutputFile> File = std::make_unique<OutputFile>();
    ProgramWriter Writer{File, Behind};
};

// Whichever thread writes a file, it comes out whole under its name, and of
// two files of one name the later one stays. With BusyAt 0 the writer counts
// as busy while anything waits for it; as an idle writer is woken only once
// several hand-overs wait, files soon find the one before them waiting, and
// are written here. With the largest BusyAt every file goes to the writer.
TEST(ProgramWriterTest, FilesComeOutWholeWhicheverThreadWritesThem) {
    const std::string input = "G01 X1.\r\nG01 Y2.\r\nM30\r\n";
    for (const size_t busyAt : {size_t{0}, SIZE_MAX}) {
        SCOPED_TRACE(busyAt);
        TempFolder folder;
        Files expected;
        {
            Programs programs(folder.Path);
            programs.Behind.BusyAt = busyAt;
            for (int k = 0; k < 300; ++k) {
                const std::string name = "O" + std::to_string(k % 250);
                const std::string head = name + "\r\n";
                programs.File->Begin(programs.Held, name);
                programs.Writer.AddCopy(head);
                programs.Writer.AddView(input.data(), input.size());
                std::string bytes = head + input;
                if (k % 7 == 0) {
                    // Some bytes handed over before the last ones.
                    programs.Writer.Flush();
                    programs.Writer.AddView(input.data(), 9);
                    bytes += input.substr(0, 9);
                }
                programs.Writer.Commit();
                expected[name] = bytes;
            }
            programs.Behind.Finish();
            if (busyAt == 0)
                EXPECT_GT(programs.Writer.WrittenHere, 0u);
            else
                EXPECT_EQ(programs.Writer.WrittenHere, 0u);
        }
        EXPECT_EQ(FilesIn(folder.Path), expected);
    }
}

// A file written here that cannot be written whole is never named, nor left
// behind under a hidden name, while the files handed over before it are still
// named. Run in a child process under a file-size limit.
TEST(ProgramWriterTest, AFileThatFailsHereLeavesTheOnesBeforeItNamed) {
    TempFolder folder;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 11;
        {
            Programs programs(folder.Path);
            programs.Behind.BusyAt = 0;
            const auto commit = [&](const std::string &name, const std::string &bytes) {
                programs.File->Begin(programs.Held, name);
                programs.Writer.AddCopy(bytes);
                programs.Writer.Commit();
            };
            // Once the first file is done, the writer is idle, and stays so
            // while fewer hand-overs wait than wake it: the second file
            // waits for it when the third comes.
            commit("O1", "O1\r\nM30\r\n");
            programs.Behind.WaitFor(programs.Behind.Handed());
            commit("O2", "O2\r\nM30\r\n");
            try {
                commit("O3", std::string(2000, 'X'));
            } catch (const FileError &) {
                // Handed over, the file would fail only later, on the
                // writer's thread: failing at its commit, it failed here.
                code = 10;
            }
        } // the writer names what was handed over before it goes
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);
    EXPECT_EQ(FilesIn(folder.Path), (Files{{"O1", "O1\r\nM30\r\n"}, {"O2", "O2\r\nM30\r\n"}}));
}

// The scheduling policy of each of this process's threads but the calling
// one (the policy field of /proc/self/task/ID/stat).
std::vector<int> OtherThreadsPolicies() {
    std::vector<int> policies;
    const std::string self = std::to_string(::gettid());
    for (const auto &task : fs::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self)
            continue;
        std::string stat = ReadBytes(task.path() / "stat");
        // The fields after the command's closing parenthesis, the state
        // (field 3) first; the policy is field 41.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int k = 3; k <= 41 && fields >> field; ++k)
            if (k == 41)
                policies.push_back(std::stoi(field));
    }
    return policies;
}

// The writer's and the file maker's threads, which the scanning thread wakes
// again and again, run at the batch policy, so that a wake-up never takes the
// scanning thread's processor away at once; the scanning thread keeps its own.
TEST(ProgramWriterTest, TheHelperThreadsGiveWayToTheScanningThread) {
    TempFolder folder;
    Programs programs(folder.Path);
    for (int k = 0; k < 40; ++k) // enough files that the maker starts
        ::close(programs.Pool.Take());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<int> policies = OtherThreadsPolicies();
    while (std::count(policies.begin(), policies.end(), SCHED_BATCH) < 2 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        policies = OtherThreadsPolicies();
    }
    EXPECT_EQ(std::count(policies.begin(), policies.end(), SCHED_BATCH), 2);
    EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
}

} // namespace
} // namespace segmora
