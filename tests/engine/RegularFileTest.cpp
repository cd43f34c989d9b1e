/*
 * Tests RegularFile and ReadWholeFile on real files in a temporary folder. They cover whole reads,
 * and positioned reads that return fewer bytes at the end and none past it. They check that
 * anything but a regular file is refused with a specific errno, both from the constructor's
 * Error() and from ReadWholeFile's errno, and that a failed read returns -1 with errno set.
 */
#include "engine/RegularFile.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "FakeHost.h"

namespace segmora {
namespace {

using test::TempFolder;
using test::WriteBytes;
using namespace std::string_literals;

TEST(RegularFileTest, ReadsTheWholeFileAndPiecesAtAnyOffset) {
    TempFolder folder;
    const std::string path = (folder.Path / "file").string();
    // The NUL and 0xFF bytes near the start check that reading stops at neither a 0 byte nor a
    // non-text byte, and the 70000 filler bytes put the tail far from the start.
    const std::string bytes = "O1000\r\n\0\xFF"s + std::string(70000, 'x') + "END";
    WriteBytes(path, bytes);
    EXPECT_EQ(ReadWholeFile(path), bytes);

    const RegularFile file(path);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Error(), 0);
    EXPECT_EQ(file.Size(), bytes.size());
    char piece[8];
    EXPECT_EQ(file.ReadAt(piece, 4, 5), 4);
    EXPECT_EQ(std::string(piece, 4), "\r\n\0\xFF"s);
    // A read of 8 bytes starting 3 before the end returns only the 3 left, "END"; one starting
    // past the end returns 0 rather than failing.
    EXPECT_EQ(file.ReadAt(piece, sizeof piece, bytes.size() - 3), 3) << "fewer at the end";
    EXPECT_EQ(std::string(piece, 3), "END");
    EXPECT_EQ(file.ReadAt(piece, sizeof piece, bytes.size() + 10), 0);

    WriteBytes(path, "");
    EXPECT_EQ(ReadWholeFile(path), "") << "an empty file is read, not refused";
}

// Anything but a regular file is refused before it is read, and a FIFO
// without a writer does not hang the open.
TEST(RegularFileTest, RefusesWhatIsNoRegularFileWithTheReason) {
    TempFolder folder;
    const std::string fifo = (folder.Path / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = (folder.Path / "file").string();
    WriteBytes(file, "x");
    // Each path is paired with the errno it must give. The FIFO and /dev/null exist but are not
    // regular files, and the expected reason for both is ENODEV.
    const struct {
        std::string Path;
        int Error;
    } cases[] = {
        {(folder.Path / "missing").string(), ENOENT},
        {file + "/below", ENOTDIR},
        {"", ENOENT},
        {folder.Path.string(), EISDIR},
        {fifo, ENODEV},
        {"/dev/null", ENODEV},
    };
    for (const auto &[path, error] : cases) {
        const RegularFile opened(path);
        EXPECT_FALSE(opened.IsOpen()) << path;
        EXPECT_EQ(opened.Error(), error) << path;
        errno = 0;
        EXPECT_EQ(ReadWholeFile(path), std::nullopt) << path;
        EXPECT_EQ(errno, error) << path;
    }
    // Root may read a file of mode 0, so the EACCES case is checked only for another user.
    if (::geteuid() != 0) {
        ::chmod(file.c_str(), 0);
        EXPECT_EQ(RegularFile(file).Error(), EACCES);
        EXPECT_EQ(ReadWholeFile(file), std::nullopt);
    }
}

TEST(RegularFileTest, ReportsAReadErrorWithErrno) {
    // A regular file of the process's memory: reading where nothing is
    // mapped (address 0) fails.
    const RegularFile memory("/proc/self/mem");
    if (!memory.IsOpen())
        GTEST_SKIP() << "no /proc here";
    char byte;
    errno = 0;
    // ReadAt signals the failure by -1 and leaves the cause in errno, here EIO.
    EXPECT_EQ(memory.ReadAt(&byte, 1, 0), -1);
    EXPECT_EQ(errno, EIO);
}

} // namespace
} // namespace segmora
