#include "engine/SafeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

#include "engine/FileError.h"
#include "engine/FolderPath.h"
#include "engine/Texts.h"

namespace segmora {
namespace {

// The hidden name of the output file in progress, for RemovePendingOutput: a
// plain buffer and a flag, which a signal handler may read.
char PendingPath[PATH_MAX + 64];
volatile std::sig_atomic_t PendingSet = 0;

void SetPending(const std::string &path) {
    PendingSet = 0;
    if (path.size() >= sizeof PendingPath)
        return;
    std::memcpy(PendingPath, path.c_str(), path.size() + 1);
    PendingSet = 1;
}

// A hidden name in folder (empty, or ending in "/") that no other file has
// yet, with the file opened there (O_EXCL: an existing file is never taken
// over). -1 and errno when none can be made.
int CreateHidden(const std::string &folder, std::string &hidden) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        hidden = folder + ".segmora-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++) + ".tmp";
        const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Whether a file without a name can be given one (through /proc).
bool CanNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

std::string ProcPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Why an existing name is refused, or nullptr when it may be replaced.
const char *RefusalOf(const struct stat &st, const FileIdentity &keep, const char **reason) {
    if (S_ISLNK(st.st_mode)) {
        *reason = "a symbolic link";
        return texts::IsSymbolicLink;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = "not a regular file";
        return texts::NotRegularFile;
    }
    if (keep == FileIdentity{true, st.st_dev, st.st_ino}) {
        *reason = "it is the input file";
        return texts::IsInputFile;
    }
    return nullptr;
}

} // namespace

FileIdentity IdentityOf(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino};
}

void OutputFile::Fail(const char *pattern, int error) {
    Discard();
    const std::string message = std::string_view(pattern).find("%s") != std::string_view::npos
                                    ? WithPath(pattern, Target)
                                    : std::string(pattern) + ": " + MessagePath(Target);
    throw FileError(message, Target, std::strerror(error));
}

void OutputFile::Begin(const std::string &path, const FileIdentity &keep) {
    Discard();
    Target = path;
    Create(ExtractFilePath(path));
    Name(path, keep);
}

void OutputFile::Check(const FileIdentity &keep) {
    struct stat st {};
    Mode = 0;
    if (::lstat(Target.c_str(), &st) == 0) {
        const char *why = nullptr;
        if (const char *refusal = RefusalOf(st, keep, &why)) {
            Discard();
            throw FileError(WithPath(texts::CannotCreate, Target) + refusal, Target, why);
        }
        Mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        Fail(texts::CannotCreate, errno);
    }
}

void OutputFile::Start(const std::string &folder) {
    if (Fd >= 0)
        return;
    Target = folder; // for messages until the file has its name
    Create(folder);
}

namespace {

// A file without a name in folder (empty, or ending in "/"); -1 and errno.
int OpenUnnamed(const std::string &folder) {
    const std::string openable = folder.empty() ? std::string(".") : folder;
    return ::open(openable.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Files made ahead of need: the pool is filled up to its depth, and the
// maker woken again only once it holds a quarter of that or fewer, so that
// the two threads seldom wait for each other (a wake-up costs as much as
// making a file). The depth grows with the files taken, up to PoolDepth, so
// that a run of a few programs makes few files it does not use (those left
// at the end are made for nothing).
constexpr size_t PoolDepth = 16;
// Files taken, each made on the spot, before the maker thread starts.
constexpr size_t TakenBeforeMaker = 16;

} // namespace

size_t UnnamedFilePool::Depth() const {
    return std::min(PoolDepth, 2 + (Taken - TakenBeforeMaker));
}

UnnamedFilePool::UnnamedFilePool(std::string folder) : Where(std::move(folder)) {
}

UnnamedFilePool::~UnnamedFilePool() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Stopping = true;
    }
    Changed.notify_all();
    if (Worker.joinable())
        Worker.join();
    for (const int fd : Ready)
        if (fd >= 0)
            ::close(fd);
}

void UnnamedFilePool::MakeAhead() {
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        // After a failure nothing more is made until it has been taken.
        Changed.wait(hold, [this] {
            return Stopping ||
                   (Ready.size() <= Depth() / 4 && (Ready.empty() || Ready.back() >= 0));
        });
        while (!Stopping && Ready.size() < Depth() && (Ready.empty() || Ready.back() >= 0)) {
            hold.unlock();
            const int fd = OpenUnnamed(Where);
            hold.lock();
            Ready.push_back(fd);
        }
        if (Stopping)
            return;
    }
}

int UnnamedFilePool::Take() {
    // The first files are made here and now: a run of a few programs is over
    // before a thread would pay. Then the maker starts on the next ones.
    if (!Worker.joinable()) {
        if (++Taken == TakenBeforeMaker && CanNameUnnamedFiles())
            Worker = std::thread([this] { MakeAhead(); });
        return OpenUnnamed(Where);
    }
    // A file made ahead, or, when the maker has none ready, one made here:
    // waiting for the other thread would cost more than making it.
    int fd = -1;
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(Lock);
        ++Taken;
        if (!Ready.empty()) {
            fd = Ready.front();
            Ready.pop_front();
        }
        wake = Ready.size() <= Depth() / 4;
    }
    if (wake)
        Changed.notify_all();
    return fd >= 0 ? fd : OpenUnnamed(Where);
}

void OutputFile::Create(const std::string &folder) {
    if (CanNameUnnamedFiles())
        Fd = Pool && Pool->Folder() == folder ? Pool->Take() : OpenUnnamed(folder);
    if (Fd < 0) {
        // No unnamed files here (an older kernel, a network file system): a
        // hidden name in the same folder, removed again on any failure.
        Fd = CreateHidden(folder, Temporary);
        if (Fd < 0) {
            const int error = errno;
            Temporary.clear();
            Fail(texts::CannotCreate, error);
        }
        SetPending(Temporary);
    }
}

void OutputFile::Name(const std::string &path, const FileIdentity &keep) {
    Target = path;
    Check(keep);
    if (Mode != 0)
        ::fchmod(Fd, Mode); // a file replaced keeps its permissions
}

void OutputFile::Append(std::string_view bytes) {
    if (Fd >= 0 && !WriteAll(Fd, bytes))
        Fail(texts::WriteError, errno);
}

void OutputFile::Append(const iovec *parts, int count) {
    if (Fd < 0)
        return;
    // At most IOV_MAX parts a call; a write that takes less than all goes on
    // where it stopped.
    std::vector<iovec> left(parts, parts + count);
    size_t first = 0;
    while (first < left.size()) {
        const int batch = static_cast<int>(std::min<size_t>(left.size() - first, IOV_MAX));
        const ssize_t written = ::writev(Fd, left.data() + first, batch);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            Fail(texts::WriteError, written < 0 ? errno : ENOSPC);
        auto done = static_cast<size_t>(written);
        while (first < left.size() && done >= left[first].iov_len)
            done -= left[first++].iov_len;
        if (done > 0) {
            left[first].iov_base = static_cast<char *>(left[first].iov_base) + done;
            left[first].iov_len -= done;
        }
    }
}

void OutputFile::Sync() {
    if (Fd >= 0 && ::fsync(Fd) != 0)
        Fail(texts::WriteError, errno);
}

void OutputFile::Commit() {
    if (Fd < 0)
        return;
    if (Temporary.empty()) {
        // Named where it stands, or, when the name is taken, under a hidden
        // name first and then renamed over it in one step.
        const std::string unnamed = ProcPath(Fd);
        if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, Target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno != EEXIST)
                Fail(texts::CannotCreate, errno);
            for (int attempt = 0;; ++attempt) {
                Temporary = ExtractFilePath(Target) + ".segmora-" + std::to_string(::getpid()) +
                            "-r" + std::to_string(attempt) + ".tmp";
                if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, Temporary.c_str(),
                             AT_SYMLINK_FOLLOW) == 0)
                    break;
                if (errno != EEXIST || attempt >= 100) {
                    const int error = errno;
                    Temporary.clear();
                    Fail(texts::CannotCreate, error);
                }
            }
            SetPending(Temporary);
        }
    }
    const int fd = Fd;
    Fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        if (Temporary.empty())
            ::unlink(Target.c_str()); // named already, but perhaps not whole
        Fail(texts::WriteError, error);
    }
    if (!Temporary.empty()) {
        if (::rename(Temporary.c_str(), Target.c_str()) != 0)
            Fail(texts::CannotCreate, errno);
        PendingSet = 0;
        Temporary.clear();
    }
}

void OutputFile::Discard() noexcept {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    Mode = 0;
    if (!Temporary.empty()) {
        PendingSet = 0;
        ::unlink(Temporary.c_str());
        Temporary.clear();
    }
}

void RemovePendingOutput() noexcept {
    if (PendingSet)
        ::unlink(PendingPath);
}

void WriteFileAtomically(const std::string &path, std::string_view bytes, LinkPolicy links,
                         const FileIdentity &keep, int (*renameFile)(const char *, const char *)) {
    if (!renameFile)
        renameFile = &std::rename;
    const auto fail = [&path](int error, const char *refusal = "", const char *reason = nullptr) {
        throw FileError(WithPath(texts::CannotCreate, path) + refusal, path,
                        reason ? reason : std::strerror(error));
    };

    // A symbolic link is followed to the file it names, or refused.
    std::string target = path;
    struct stat old {};
    bool exists = ::lstat(path.c_str(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode) && links == LinkPolicy::Follow) {
        if (char *resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
        exists = ::lstat(target.c_str(), &old) == 0;
    }
    if (exists) {
        const char *why = nullptr;
        if (const char *refusal = RefusalOf(old, keep, &why))
            fail(0, refusal, why);
        if (::access(target.c_str(), W_OK) != 0)
            fail(errno);
    } else if (errno != ENOENT) {
        fail(errno);
    }

    std::string temporary;
    const int fd = CreateHidden(ExtractFilePath(target), temporary);
    if (fd < 0)
        fail(errno);
    // Closed and removed on every way out that does not end in the rename.
    struct Cleanup {
        int Fd;
        std::string Path;
        ~Cleanup() {
            if (Fd >= 0)
                ::close(Fd);
            if (!Path.empty())
                ::unlink(Path.c_str());
        }
    } cleanup{fd, temporary};
    if (exists)
        ::fchmod(fd, old.st_mode & 07777);
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0)
        fail(errno);
    cleanup.Fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (renameFile(temporary.c_str(), target.c_str()) != 0)
        fail(errno);
    cleanup.Path.clear();

    // Makes the rename itself durable; a failure here changes nothing the
    // user could act on, the new file is in place.
    std::string folder = ExtractFileDir(target);
    if (folder.empty())
        folder = ".";
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

} // namespace segmora
