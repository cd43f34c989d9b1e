/*
 * Tests the folder-path helpers. CreateFolderPath makes each missing level of an absolute or
 * relative path, creates nothing for empty or root paths, and still returns true when a level
 * cannot be made. The path-splitting helpers are checked against a table of paths. Each test that
 * touches the disk works inside its own TempFolder.
 */
#include "engine/FolderPath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "FakeHost.h"

namespace segmora {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

TEST(CreateFolderPathTest, CreatesEveryMissingLevel) {
    TempFolder folder;
    fs::create_directory(folder.Path / "A");
    EXPECT_TRUE(CreateFolderPath((folder.Path / "A/B/C/").string()));
    EXPECT_TRUE(fs::is_directory(folder.Path / "A/B/C"));
}

TEST(CreateFolderPathTest, RelativePathIsCreatedInTheCurrentFolder) {
    TempFolder folder;
    const fs::path before = fs::current_path();
    // The working folder is put back before the TempFolder is removed, so later tests do not run
    // in a deleted folder.
    fs::current_path(folder.Path);
    EXPECT_TRUE(CreateFolderPath("A/B"));
    fs::current_path(before);
    EXPECT_TRUE(fs::is_directory(folder.Path / "A/B"));
}

TEST(CreateFolderPathTest, RootAndEmptyCreateNothing) {
    for (const char *path : {"", "/", "//"})
        EXPECT_FALSE(CreateFolderPath(path)) << path;
}

TEST(CreateFolderPathTest, FailuresAreSilent) {
    TempFolder folder;
    const fs::path file = folder.Path / "file";
    test::WriteBytes(file, "x");
    // A plain file stands where a folder is needed: the call still reports true, yet nothing is
    // made below it.
    EXPECT_TRUE(CreateFolderPath((file / "sub/deeper").string()));
    EXPECT_FALSE(FolderExists((file / "sub").string()));
}

TEST(PathPartsTest, ExtensionFolderAndTrailingSeparator) {
    struct Case {
        const char *Path, *Ext, *Dir, *FilePath;
    };
    // In every row, the folder part with its separator plus the file name gives the path back. For
    // example, "/a//JOB" keeps both slashes as "/a//" before "JOB".
    const Case cases[] = {
        {"/nc/JOB.NC", ".NC", "/nc", "/nc/"},
        {"/nc/job.tar.gz", ".gz", "/nc", "/nc/"},
        {"/n.c/JOB", "", "/n.c", "/n.c/"},
        {"/JOB.nc", ".nc", "/", "/"},
        {"JOB.nc", ".nc", "", ""},
        {"/nc/.hidden", ".hidden", "/nc", "/nc/"},
        {"/a//JOB", "", "/a//", "/a//"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FileExtension(c.Path), c.Ext) << c.Path;
        EXPECT_EQ(FolderPart(c.Path), c.Dir) << c.Path;
        EXPECT_EQ(FolderPartWithSeparator(c.Path), c.FilePath) << c.Path;
        EXPECT_EQ(FolderPartWithSeparator(c.Path) + FileNamePart(c.Path), c.Path) << c.Path;
    }
    // Only one trailing separator is dropped, and a lone root becomes empty.
    EXPECT_EQ(WithoutTrailingSeparator("/out//"), "/out/");
    EXPECT_EQ(WithoutTrailingSeparator("/"), "");
}

} // namespace
} // namespace segmora
