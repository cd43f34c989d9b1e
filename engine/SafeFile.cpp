#include "engine/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A hidden name beside target that no other file has yet, with the file
// opened there (O_EXCL: an existing file is never taken over). -1 and errno
// when none can be made.
int CreateHidden(const std::string &target, std::string &hidden) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = ExtractFilePath(target);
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
    struct stat st {};
    bool replacing = false;
    if (::lstat(path.c_str(), &st) == 0) {
        const char *why = nullptr;
        if (const char *refusal = RefusalOf(st, keep, &why)) {
            Discard();
            throw FileError(WithPath(texts::CannotCreate, path) + refusal, path, why);
        }
        replacing = true;
    } else if (errno != ENOENT) {
        Fail(texts::CannotCreate, errno);
    }

    if (CanNameUnnamedFiles()) {
        std::string folder = ExtractFileDir(path);
        if (folder.empty())
            folder = ".";
        Fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    }
    if (Fd < 0) {
        // No unnamed files here (an older kernel, a network file system): a
        // hidden name in the same folder, removed again on any failure.
        Fd = CreateHidden(path, Temporary);
        if (Fd < 0) {
            const int error = errno;
            Temporary.clear();
            Fail(texts::CannotCreate, error);
        }
        SetPending(Temporary);
    }
    if (replacing)
        ::fchmod(Fd, st.st_mode & 07777);
}

void OutputFile::Append(std::string_view bytes) {
    if (Fd >= 0 && !WriteAll(Fd, bytes))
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
    const int fd = CreateHidden(target, temporary);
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
