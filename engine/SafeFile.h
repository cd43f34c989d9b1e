#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <sys/uio.h>
#include <thread>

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

// Makes files without a name in one folder ahead of need, on a thread of its
// own, so that making a file (the costliest step of a small file) overlaps
// with writing the one before it. A file taken and never named vanishes when
// it is closed, as does every file still waiting when the pool goes.
class UnnamedFilePool {
public:
    // folder: empty, or ending in "/", as OutputFile::Start takes it.
    explicit UnnamedFilePool(std::string folder);
    ~UnnamedFilePool();
    UnnamedFilePool(const UnnamedFilePool &) = delete;
    UnnamedFilePool &operator=(const UnnamedFilePool &) = delete;

    const std::string &Folder() const { return Where; }
    // A file without a name, open for writing, in the folder; -1 and errno
    // as open(2) gives them for such a file there now (a failure ahead of
    // need is tried again here, so the answer is always the present one).
    int Take();

private:
    void MakeAhead();     // the maker thread: keeps files ready up to the depth
    size_t Depth() const; // how many files to hold ready

    const std::string Where;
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
// a regular file at the name, and the file `keep` (the input), refuse the
// output with a FileError before anything is written. A regular file at the
// name is replaced; the new file takes its permissions.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile() { Discard(); }

    // Starts the file for path. FileError ("ファイル %s を作成できません") when
    // the name is refused or nothing can be created in its folder.
    void Begin(const std::string &path, const FileIdentity &keep = {});
    // The same in two steps, for a file whose first bytes come before its
    // name is known: Start makes it in folder (empty, or ending in "/"),
    // Name gives the name it will get (and refuses it as Begin does).
    void Start(const std::string &folder);
    void Name(const std::string &path, const FileIdentity &keep = {});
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
    // Gives the complete file its name. FileError when that fails; the file
    // is then discarded.
    void Commit();
    // Drops the file begun; nothing happens to the name.
    void Discard() noexcept;

    bool Open() const { return Fd >= 0; }
    const std::string &Path() const { return Target; }

    // Files are taken from pool when they are made in its folder (nullptr:
    // none); the pool must stay while it is set.
    void UsePool(UnnamedFilePool *pool) { Pool = pool; }

private:
    // Discards the file and throws a FileError: pattern with the path, and
    // the system's words for error.
    [[noreturn]] void Fail(const char *pattern, int error);
    // Refuses a name that must not be written over; keeps the permissions
    // of a file that may be.
    void Check(const FileIdentity &keep);
    // Makes the file, without a name, in folder.
    void Create(const std::string &folder);

    int Fd = -1;
    UnnamedFilePool *Pool = nullptr;
    unsigned Mode = 0;     // of the file the name holds now, 0 for none
    std::string Target;    // the name the file gets
    std::string Temporary; // its hidden name meanwhile, when it has one
};

// Removes the hidden temporary file of an output file in progress, if there is
// one; async-signal-safe, for a signal handler that ends the process at once.
void RemovePendingOutput() noexcept;

// How WriteFileAtomically treats a symbolic link at the path.
enum class LinkPolicy {
    Follow, // the file it names is replaced and the link stays (the settings file)
    Refuse, // a FileError, nothing written (files in the output folder)
};

// Replaces the file at path by bytes so that a crash or a failure leaves
// either the old file or the new one, never a part: the bytes go to a new
// file in the same folder, are flushed to the disk, and that file is renamed
// over the old one. An existing file that this process may not write, or that
// is no regular file, or that is `keep`, is refused. The new file gets the old
// one's permissions. Throws FileError ("ファイル %s を作成できません") on any
// failure; the old file is then untouched and no temporary file is left.
// rename(2) can be replaced for tests.
void WriteFileAtomically(const std::string &path, std::string_view bytes,
                         LinkPolicy links = LinkPolicy::Refuse, const FileIdentity &keep = {},
                         int (*renameFile)(const char *, const char *) = nullptr);

} // namespace segmora
