#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <sys/uio.h>
#include <thread>
#include <vector>

namespace segmora {

// A file by its device and inode, so that a file is recognised whatever path
// (or link) names it. An unknown identity matches nothing.
struct FileIdentity {
    bool Known = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const FileIdentity &other) const {
        return Known && other.Known && Device == other.Device && Inode == other.Inode;
    }
};

// The identity of the file a path names (links followed); unknown when there
// is none.
FileIdentity IdentityOf(const std::string &path);

// The folder the files of a run go to, opened once and held: every file is
// made, named and looked up relative to the open folder, so that a folder
// (or a folder above it) renamed or swapped for a link during the run cannot
// send a file anywhere else. The path is resolved when the folder is opened,
// links on the way included (the folder a user names may well be reached
// through one); from then on the path is used for messages only.
//
// A folder that is not held (the default, or ByPath) takes names as paths
// from the working folder each time, for a single file written by path.
class HeldFolder {
public:
    HeldFolder() = default;
    // Opens folder (a trailing "/" or none; empty for the root). A folder
    // that cannot be opened is not held: OpenError() is then why, and every
    // file to be made in it fails with that reason.
    explicit HeldFolder(const std::string &folder);
    // Not held: names are taken below folder (empty, or ending in "/").
    static HeldFolder ByPath(std::string folder);
    // The folder parts (names, outermost first) below the held folder
    // parent, opened a part at a time relative to the one before and never
    // through a symbolic link; a missing part is made when create is set.
    // FileError ("ディレクトリ %s を作成できません") when a part is a link or no
    // folder, or cannot be made or opened; with create unset, a missing part
    // gives a folder that is not held (OpenError ENOENT).
    static HeldFolder Below(const HeldFolder &parent, const std::vector<std::string> &parts,
                            bool create);
    HeldFolder(HeldFolder &&other) noexcept;
    HeldFolder &operator=(HeldFolder &&other) noexcept;
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;
    ~HeldFolder();

    bool Held() const { return Fd >= 0; }
    int OpenError() const { return Error; }
    // The descriptor for the *at calls: the folder's, or AT_FDCWD.
    int Descriptor() const;
    // What the *at calls take for a name in the folder.
    std::string At(std::string_view name) const { return Prefix + std::string(name); }
    // A name in the folder as messages show it.
    std::string PathOf(std::string_view name) const { return Shown + std::string(name); }
    bool SameAs(const HeldFolder &other) const {
        return Descriptor() == other.Descriptor() && Prefix == other.Prefix && Error == other.Error;
    }

private:
    int Fd = -1;
    int Error = 0;
    std::string Prefix; // before a name, for the *at calls
    std::string Shown;  // before a name, in messages
};

// Whether the held folder's file system takes names that differ only in
// letter case for one name (FAT, exFAT, NTFS and case-folding folders):
// found by making a hidden probe file and looking it up in the other case;
// the probe is removed at once. false when the folder is not held or takes
// no file.
bool FolderFoldsCase(const HeldFolder &folder);

// A name with its ASCII letters in lower case: the key under which names
// that a case-folding file system takes for one are one.
std::string CaseFolded(std::string_view name);

// The names in a held folder, "." and ".." left out; none when it cannot be
// read.
std::vector<std::string> NamesIn(const HeldFolder &folder);

// Removes the hidden temporary files that a killed run left in the folder:
// only names this program gives them (".segmora-PID-....tmp"), of a process
// that no longer runs, and only regular files of this user with no other
// name. Failures are passed over: a file left is only a file left. Gives
// the names left in the folder ("." and ".." left out).
std::vector<std::string> RemoveLeftovers(const HeldFolder &folder);

// Makes files without a name in one folder ahead of need, on a thread of its
// own, so that making a file (the costliest step of a small file) overlaps
// with writing the one before it. A file taken and never named vanishes when
// it is closed, as does every file still waiting when the pool goes.
class UnnamedFilePool {
public:
    // The held folder must stay while the pool does.
    explicit UnnamedFilePool(const HeldFolder &folder);
    // folder: empty, or ending in "/", looked up by path at each file.
    explicit UnnamedFilePool(std::string folder);
    ~UnnamedFilePool();
    UnnamedFilePool(const UnnamedFilePool &) = delete;
    UnnamedFilePool &operator=(const UnnamedFilePool &) = delete;

    const HeldFolder &Folder() const { return *Where; }
    // A file without a name, open for writing, in the folder; -1 and errno
    // as open(2) gives them for such a file there now (a failure ahead of
    // need is tried again here, so the answer is always the present one).
    int Take();

private:
    void MakeAhead();     // the maker thread: keeps files ready up to the depth
    size_t Depth() const; // how many files to hold ready

    HeldFolder Own; // the folder by path, for the second constructor
    const HeldFolder *Where;
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<int> Ready; // open files; -1 for a failure
    size_t Taken = 0;
    bool Stopping = false;
    std::thread Worker;
};

// One output file, written so that nobody ever finds it cut short under its
// name: its bytes go to a file without a name (or, where the file system has
// none such, a hidden temporary name) in the target's folder, and the name is
// given to it only when it is complete. A failure, a discard or the end of
// the process before Commit leaves the name as it was.
//
// The name is never followed: a symbolic link, a folder or anything else but
// a regular file at the name, the file `keep` (the input), and a file that
// this user may not write refuse the output with a FileError, and the old
// file stays. A regular file at the name is replaced; the new file takes its
// permission bits (not set-user-id, set-group-id or sticky).
//
// One thread at a time uses a file; it may be handed to another (a writer
// thread) between calls.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile() { Discard(); }

    // Starts the file for path. FileError ("ファイル %s を作成できません") when
    // the name is refused or nothing can be created in its folder; the name
    // is looked at here, before anything is written, and again at Commit.
    void Begin(const std::string &path, const FileIdentity &keep = {});
    // Starts the file name in folder, which must stay while the file is
    // open. FileError when nothing can be created there; the name is looked
    // at only at Commit, when it is taken already.
    void Begin(const HeldFolder &folder, const std::string &name, const FileIdentity &keep = {});
    // The same in two steps, for a file whose first bytes come before its
    // name is known: Start makes it in folder, Name gives the name it will get.
    void Start(const HeldFolder &folder);
    void Name(const std::string &name, const FileIdentity &keep = {});
    // Adds bytes. FileError ("ストリームへの書き込みエラー") when they cannot be
    // written, the disk being full among other causes; the file is then
    // discarded.
    void Append(std::string_view bytes);
    void Append(const iovec *parts, int count);
    // Flushes the bytes added so far to the disk, so that a crash soon after
    // Commit cannot leave the name on a file whose bytes never got there.
    // FileError ("ストリームへの書き込みエラー") when that fails; the file is then
    // discarded.
    void Sync();
    // Gives the complete file its name. FileError when that fails or the
    // name is refused; the file is then discarded.
    void Commit();
    // Drops the file begun; nothing happens to the name.
    void Discard() noexcept;

    bool Open() const { return Fd >= 0; }
    const std::string &Path() const { return Target; }
    // The size of the bytes written so far; -1 when no file is open.
    long long Size() const;
    // The file begun, opened again for reading (its bytes so far); -1 and
    // errno when that cannot be done. The caller closes it.
    int OpenForReading() const;

    // Files are taken from pool when they are made in its folder (nullptr:
    // none); the pool must stay while it is set.
    void UsePool(UnnamedFilePool *pool) { Pool = pool; }
    UnnamedFilePool *PoolInUse() const { return Pool; }

private:
    // Discards the file and throws a FileError: pattern with the path, and
    // the system's words for error.
    [[noreturn]] void Fail(const char *pattern, int error);
    // Looks at what the name holds now: refuses what must not be replaced
    // (see the class), and gives the file the permission bits of the file it
    // is to replace. false when the name holds nothing.
    bool CheckReplaced();
    // Makes the file, without a name, in the folder.
    void Create();
    // Links the file without a name to the name at; -1 and errno.
    int LinkUnnamed(const std::string &at) const;

    int Fd = -1;
    UnnamedFilePool *Pool = nullptr;
    HeldFolder Own;                    // the folder of a file begun by path
    const HeldFolder *Where = nullptr; // the folder the file is made in
    std::string Leaf;                  // the name the file gets, in the folder
    FileIdentity Keep;                 // a file the name must not replace
    std::string Target;                // the name the file gets, as messages show it
    std::string Temporary;             // its hidden name meanwhile, when it has one
    int PendingSlot = -1;              // where RemovePendingOutput finds Temporary
};

// Removes the hidden temporary files of the output files in progress, if
// there are any, whichever thread made them; async-signal-safe, for a signal
// handler that ends the process at once.
void RemovePendingOutput() noexcept;

// How WriteFileAtomically treats a symbolic link at the path.
enum class LinkPolicy {
    Follow, // the file it names is replaced and the link stays (the settings file)
    Refuse, // a FileError, nothing written (files in the output folder)
};

// Replaces the file at path by bytes so that a crash or a failure leaves
// either the old file or the new one, never a part: the bytes go to a new
// file in the same folder, are flushed to the disk, and that file is renamed
// over the old one. An existing file that this user may not write, or that
// is no regular file, or that is `keep`, is refused. The new file gets the old
// one's permission bits. Throws FileError ("ファイル %s を作成できません") on
// any failure; the old file is then untouched and no temporary file is left.
// rename(2) can be replaced for tests.
void WriteFileAtomically(const std::string &path, std::string_view bytes,
                         LinkPolicy links = LinkPolicy::Refuse, const FileIdentity &keep = {},
                         int (*renameFile)(const char *, const char *) = nullptr);
// The same for name in a held folder; a link at the name is refused.
void WriteFileAtomically(const HeldFolder &folder, const std::string &name, std::string_view bytes,
                         const FileIdentity &keep = {});
// Throws the FileError that WriteFileAtomically would for name in folder
// before it writes anything (a link, no regular file, keep, a file this user
// may not write); nothing when the name may be written.
void CheckReplaceable(const HeldFolder &folder, const std::string &name,
                      const FileIdentity &keep = {});

} // namespace segmora
