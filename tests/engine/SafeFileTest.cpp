#include "engine/SafeFile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FakeHost.h"
#include "engine/FileError.h"
#include "engine/Text.h"
#include "engine/Texts.h"

namespace segmora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// The names in a folder, hidden ones included: what a failure may leave.
std::vector<std::string> Names(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SafeFileTest : public ::testing::Test {
protected:
    std::string Path(const char *name) const { return (Folder.Path / name).string(); }
    TempFolder Folder;
};

// For the test below: two saves, the second begun while the first one's
// rename is under way, and the signal handler's removal called in the
// second one's rename, while both hidden files are pending.
std::string SecondSave;
std::vector<std::string> PendingSeen;
bool AllPendingGone = false;

int RemoveEveryPending(const char *from, const char *) {
    PendingSeen.emplace_back(from);
    RemovePendingOutput();
    AllPendingGone = std::none_of(PendingSeen.begin(), PendingSeen.end(),
                                  [](const std::string &path) { return fs::exists(path); });
    errno = EIO;
    return -1;
}

int SaveASecondFile(const char *from, const char *) {
    PendingSeen.emplace_back(from);
    try {
        WriteFileAtomically(SecondSave, "second", LinkPolicy::Refuse, {}, RemoveEveryPending);
    } catch (const FileError &) {
        // refused by RemoveEveryPending, as planned
    }
    errno = EIO;
    return -1;
}

// Files are named on more than one thread, so more than one hidden file may
// be pending when a second stop signal ends the process: the removal takes
// them all, not only the latest.
TEST_F(SafeFileTest, RemovePendingOutputRemovesEveryHiddenFileInProgress) {
    SecondSave = Path("second");
    EXPECT_THROW(
        WriteFileAtomically(Path("first"), "first", LinkPolicy::Refuse, {}, SaveASecondFile),
        FileError);
    EXPECT_EQ(PendingSeen.size(), 2u);
    EXPECT_TRUE(AllPendingGone);
    EXPECT_TRUE(Names(Folder.Path).empty());
}

TEST_F(SafeFileTest, NothingIsSeenUnderTheNameUntilTheCommit) {
    OutputFile file;
    file.Begin(Path("O1.NC"));
    file.Append("O1\r\n");
    EXPECT_TRUE(Names(Folder.Path).empty()) << "no name while the file is written";
    file.Append("A\r\n");
    file.Commit();
    EXPECT_EQ(ReadBytes(Path("O1.NC")), "O1\r\nA\r\n");
    EXPECT_EQ(Names(Folder.Path), std::vector<std::string>{"O1.NC"});
}

// Files made ahead of need are used in turn and leave nothing behind that
// was not committed; a folder that cannot take a file says so when a file is
// needed, and gets files once it can.
TEST_F(SafeFileTest, FilesMadeAheadLeaveNothingBehind) {
    std::vector<std::string> expected;
    {
        UnnamedFilePool pool(Folder.Path.string() + "/");
        OutputFile file;
        file.UsePool(&pool);
        for (int k = 0; k < 150; ++k) {
            const std::string name = "O" + std::to_string(1000 + k) + ".NC";
            file.Begin(Path(name.c_str()));
            file.Append(name + "\r\n");
            file.Commit();
            expected.push_back(name);
        }
        file.Begin(Path("X.NC"));
        file.Append("never finished");
        file.Discard();
    }
    EXPECT_EQ(Names(Folder.Path), expected);
    EXPECT_EQ(ReadBytes(Path("O1149.NC")), "O1149.NC\r\n");

    const std::string later = Folder.Path.string() + "/later/";
    UnnamedFilePool pool(later);
    OutputFile file;
    file.UsePool(&pool);
    EXPECT_THROW(file.Begin(later + "O1.NC"), FileError);
    fs::create_directory(Folder.Path / "later");
    file.Begin(later + "O1.NC");
    file.Append("O1\r\n");
    file.Commit();
    EXPECT_EQ(ReadBytes(later + "O1.NC"), "O1\r\n");
}

TEST_F(SafeFileTest, ADiscardedFileLeavesTheOldOneAsItWas) {
    WriteBytes(Path("O1.NC"), "old");
    {
        OutputFile file;
        file.Begin(Path("O1.NC"));
        file.Append("new, but never finished");
    } // discarded by going out of scope, as when the run fails
    EXPECT_EQ(ReadBytes(Path("O1.NC")), "old");
    EXPECT_EQ(Names(Folder.Path), std::vector<std::string>{"O1.NC"});
}

// A replaced file keeps its permission bits, never set-user-id, set-group-id
// or sticky, by either way of writing a file.
TEST_F(SafeFileTest, AReplacedFileKeepsOnlyItsPermissionBits) {
    const HeldFolder folder(Folder.Path.string());
    for (const auto &[old, kept] : {std::pair{0640u, 0640u}, std::pair{07777u, 0777u}}) {
        for (int way = 0; way < 2; ++way) {
            SCOPED_TRACE(std::to_string(old) + (way == 0 ? " program" : " log"));
            WriteBytes(Path("O1.NC"), "old");
            ASSERT_EQ(chmod(Path("O1.NC").c_str(), old), 0);
            if (way == 0) {
                OutputFile file;
                file.Begin(folder, "O1.NC");
                file.Append("new");
                file.Commit();
            } else {
                WriteFileAtomically(folder, "O1.NC", "new");
            }
            struct stat st {};
            ASSERT_EQ(stat(Path("O1.NC").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, kept);
            EXPECT_EQ(ReadBytes(Path("O1.NC")), "new");
        }
    }
}

// Switches to an ordinary user for its lifetime when the test runs as root
// (who may write anything), so that a file's write permission counts.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() {
        if (geteuid() == 0)
            Switched = setegid(65534) == 0 && seteuid(65534) == 0;
    }
    ~AsOrdinaryUser() {
        if (Switched) {
            EXPECT_EQ(seteuid(0), 0);
            EXPECT_EQ(setegid(0), 0);
        }
    }
    bool Ready() const { return Switched || geteuid() != 0; }

private:
    bool Switched = false;
};

// A file the user may not write is refused as cp would refuse it, by both
// ways of writing a file, and stays as it was.
TEST_F(SafeFileTest, AFileTheUserMayNotWriteIsNotReplaced) {
    ASSERT_EQ(chmod(Folder.Path.c_str(), 0777), 0);
    WriteBytes(Path("O1.NC"), "(APPROVED - DO NOT OVERWRITE)");
    ASSERT_EQ(chmod(Path("O1.NC").c_str(), 0444), 0);
    const HeldFolder folder(Folder.Path.string());
    AsOrdinaryUser user;
    ASSERT_TRUE(user.Ready());
    for (int way = 0; way < 3; ++way) {
        try {
            if (way == 0) {
                OutputFile file;
                file.Begin(folder, "O1.NC");
                file.Append("new");
                file.Commit();
            } else if (way == 1) {
                CheckReplaceable(folder, "O1.NC");
            } else {
                WriteFileAtomically(folder, "O1.NC", "new");
            }
            ADD_FAILURE() << "no refusal, way " << way;
        } catch (const FileError &error) {
            EXPECT_EQ(error.Path, Path("O1.NC"));
            EXPECT_EQ(error.Reason, std::strerror(EACCES));
        }
        EXPECT_EQ(ReadBytes(Path("O1.NC")), "(APPROVED - DO NOT OVERWRITE)");
        EXPECT_EQ(Names(Folder.Path), std::vector<std::string>{"O1.NC"});
    }
}

// A folder held is where the files go, whatever its path names later.
TEST_F(SafeFileTest, AHeldFolderIsNotFollowedToWhereItsPathLeadsLater) {
    fs::create_directory(Folder.Path / "out");
    fs::create_directory(Folder.Path / "elsewhere");
    const HeldFolder folder((Folder.Path / "out").string());
    fs::rename(Folder.Path / "out", Folder.Path / "moved");
    fs::create_directory_symlink("elsewhere", Folder.Path / "out");
    OutputFile file;
    file.Begin(folder, "O1.NC");
    file.Append("O1");
    file.Commit();
    WriteFileAtomically(folder, "List.log", "log");
    EXPECT_EQ(Names(Folder.Path / "moved"), (std::vector<std::string>{"List.log", "O1.NC"}));
    EXPECT_TRUE(Names(Folder.Path / "elsewhere").empty());
}

// Hidden files that a killed run left are removed, and nothing else: not
// those of a process that runs, nor what this program would never make.
TEST_F(SafeFileTest, LeftoversOfAKilledRunAreRemoved) {
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = ".segmora-" + std::to_string(gone);
    const std::string alive = ".segmora-" + std::to_string(getppid());
    for (const std::string &name :
         {dead + "-1.tmp", dead + "-r7.tmp", dead + "-2.tmp", alive + "-1.tmp", dead + "-3.NC",
          std::string("O1.NC"), std::string(".segmora-notes.tmp")})
        WriteBytes(Folder.Path / name, "x");
    fs::create_directory(Folder.Path / (dead + "-4.tmp"));
    fs::create_hard_link(Folder.Path / (dead + "-2.tmp"), Folder.Path / "kept");
    RemoveLeftovers(HeldFolder(Folder.Path.string()));
    std::vector<std::string> left = {
        dead + "-2.tmp",  dead + "-3.NC", dead + "-4.tmp", ".segmora-notes.tmp",
        alive + "-1.tmp", "O1.NC",        "kept"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Names(Folder.Path), left);
}

TEST_F(SafeFileTest, ACaseSensitiveFolderIsFoundSoAndKeepsNoProbe) {
    EXPECT_FALSE(FolderFoldsCase(HeldFolder(Folder.Path.string())));
    EXPECT_FALSE(FolderFoldsCase(HeldFolder((Folder.Path / "missing").string())));
    EXPECT_TRUE(Names(Folder.Path).empty());
    EXPECT_EQ(CaseFolded("Part_A.NC"), "part_a.nc");
    EXPECT_EQ(CaseFolded("O試作1.nc"), "o試作1.nc");
}

// What may stand at an output name and is never written through or over.
struct RefusedCase {
    const char *Name;
    const char *Why; // the line added to the message
    std::function<void(const fs::path &folder, const fs::path &at)> Make;
};

void PrintTo(const RefusedCase &c, std::ostream *os) {
    *os << c.Name;
}

class RefusedTest : public SafeFileTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, NamesThatAreNeverReplaced) {
    const fs::path outside = Folder.Path / "outside";
    fs::create_directory(outside);
    WriteBytes(outside / "victim", "victim");
    fs::create_directory(Folder.Path / "out");
    const fs::path at = Folder.Path / "out" / "O2.NC";
    GetParam().Make(Folder.Path, at);
    const FileIdentity input = IdentityOf((outside / "victim").string());
    const auto names = Names(Folder.Path / "out");

    for (int way = 0; way < 2; ++way) {
        try {
            if (way == 0) {
                OutputFile file;
                file.Begin(at.string(), input);
                file.Append("program");
                file.Commit();
            } else {
                WriteFileAtomically(at.string(), "log", LinkPolicy::Refuse, input);
            }
            ADD_FAILURE() << "no refusal, way " << way;
        } catch (const FileError &error) {
            std::string expected = Text(TextId::CannotCreate);
            expected.replace(expected.find("%s"), 2, at.string());
            EXPECT_EQ(error.what(), expected + GetParam().Why);
            EXPECT_EQ(error.Path, at.string());
        }
        EXPECT_EQ(ReadBytes(outside / "victim"), "victim") << "nothing outside is touched";
        EXPECT_EQ(Names(Folder.Path / "out"), names) << "nothing is left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedTest,
    ::testing::Values(RefusedCase{"LinkToAFile", Text(TextId::IsSymbolicLink),
                                  [](const fs::path &, const fs::path &at) {
                                      fs::create_symlink("../outside/victim", at);
                                  }},
                      RefusedCase{"LinkToNothingYet", Text(TextId::IsSymbolicLink),
                                  [](const fs::path &, const fs::path &at) {
                                      fs::create_symlink("../outside/new", at);
                                  }},
                      RefusedCase{
                          "Folder", Text(TextId::NotRegularFile),
                          [](const fs::path &, const fs::path &at) { fs::create_directory(at); }},
                      RefusedCase{"Fifo", Text(TextId::NotRegularFile),
                                  [](const fs::path &, const fs::path &at) {
                                      ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
                                  }},
                      RefusedCase{"TheInputByAHardLink", Text(TextId::IsInputFile),
                                  [](const fs::path &folder, const fs::path &at) {
                                      fs::create_hard_link(folder / "outside" / "victim", at);
                                  }}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(SafeFileTest, TheSettingsFileFollowsItsLink) {
    fs::create_directory(Folder.Path / "real");
    WriteBytes(Folder.Path / "real" / "app.INI", "old");
    fs::create_symlink("real/app.INI", Folder.Path / "app.INI");
    WriteFileAtomically(Path("app.INI"), "new", LinkPolicy::Follow);
    EXPECT_TRUE(fs::is_symlink(Folder.Path / "app.INI")) << "the link stays";
    EXPECT_EQ(ReadBytes(Folder.Path / "real" / "app.INI"), "new");
}

TEST(MessagePathTest, LongPathsKeepTheirStartAndTheirEnd) {
    EXPECT_EQ(MessagePath("/short/path.nc"), "/short/path.nc");
    const std::string exact(200, 'a');
    EXPECT_EQ(MessagePath(exact), exact);

    const std::string longName = "/out/" + std::string(10 * 1024 * 1024, 'A') + ".NC";
    const std::string shown = MessagePath(longName);
    EXPECT_LE(shown.size(), 200u);
    EXPECT_EQ(shown.rfind("/out/A", 0), 0u);
    EXPECT_NE(shown.find("…"), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - 4), "A.NC");

    // Cut between characters only: every "試" stays whole.
    std::string japanese;
    for (int i = 0; i < 100; ++i)
        japanese += "試";
    const std::string cut = MessagePath(japanese);
    EXPECT_LE(cut.size(), 200u);
    std::string rest = cut;
    rest.erase(rest.find("…"), std::string("…").size());
    EXPECT_EQ(rest.size() % 3, 0u);
    for (size_t k = 0; k < rest.size(); k += 3)
        EXPECT_EQ(rest.substr(k, 3), "試");
}

} // namespace
} // namespace segmora
