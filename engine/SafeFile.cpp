#include "engine/SafeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

#include "engine/FileError.h"
#include "engine/FolderPath.h"
#include "engine/HelperThread.h"
#include "engine/Text.h"
#include "engine/Texts.h"

namespace segmora {
namespace {

// The hidden names of the output files in progress, for RemovePendingOutput:
// a table of slots, each a folder descriptor, a plain buffer and a state,
// which a signal handler may read. Files are written and named on more than
// one thread, so more than one may be pending; their number is bounded by the
// files a run holds open at once (the writer's queue), well below the slots.
constexpr int PendingSlots = 256;
enum PendingState : int { SlotFree, SlotFilling, SlotSet };
struct PendingName {
    std::atomic<int> State{SlotFree};
    int Folder = 0;
    char Path[PATH_MAX + 64] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");
// All zero, so no code runs at start-up and no page is touched until used.
constinit PendingName Pending[PendingSlots];

// The slot now holding the hidden name at in folder; -1 when the name is
// too long or no slot is free (then a signal handler cannot remove it).
int SetPending(int folder, const std::string &at) {
    if (at.size() >= sizeof Pending[0].Path)
        return -1;
    for (int slot = 0; slot < PendingSlots; ++slot) {
        int free = SlotFree;
        if (!Pending[slot].State.compare_exchange_strong(free, SlotFilling))
            continue;
        Pending[slot].Folder = folder;
        std::memcpy(Pending[slot].Path, at.c_str(), at.size() + 1);
        Pending[slot].State.store(SlotSet);
        return slot;
    }
    return -1;
}

// The name in the slot is no longer pending (it was renamed, or is removed).
void UnsetPending(int &slot) {
    if (slot >= 0)
        Pending[slot].State.store(SlotFree);
    slot = -1;
}

void ClearPending(int &slot, int folder, const std::string &at) {
    UnsetPending(slot);
    ::unlinkat(folder, at.c_str(), 0);
}

// Hidden temporary names: ".segmora-PID-N.tmp". The leading "." hides them
// from a Linux listing; on a FAT stick, where it hides nothing from Windows
// or a control, the ".tmp" extension marks them as no program, and they get
// the FAT hidden attribute as well. A run that is killed leaves them behind;
// RemoveLeftovers knows them by this form and the process id.
constexpr std::string_view HiddenPrefix = ".segmora-";
constexpr std::string_view HiddenSuffix = ".tmp";

std::string HiddenName(std::string_view tag) {
    static std::atomic<unsigned> counter{0};
    return std::string(HiddenPrefix) + std::to_string(::getpid()) + "-" + std::string(tag) +
           std::to_string(counter++) + std::string(HiddenSuffix);
}

// A hidden name in folder that no other file has yet, with the file opened
// there (O_EXCL: an existing file is never taken over); hidden gets the name
// as the *at calls take it. -1 and errno when none can be made.
int CreateHidden(const HeldFolder &folder, std::string &hidden) {
    if (folder.OpenError() != 0) {
        errno = folder.OpenError();
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        hidden = folder.At(HiddenName(""));
        const int fd = ::openat(folder.Descriptor(), hidden.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // FAT's own hidden mark, where the file system has it (best
            // effort: elsewhere the call fails and changes nothing).
            std::uint32_t attributes = 0;
            if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0) {
                attributes |= ATTR_HIDDEN;
                ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes);
            }
        }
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
        return Text(TextId::IsSymbolicLink);
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = Text(TextId::ReasonNotRegularFile);
        return Text(TextId::NotRegularFile);
    }
    if (keep == FileIdentity{true, st.st_dev, st.st_ino}) {
        *reason = "it is the input file";
        return Text(TextId::IsInputFile);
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

namespace {

// What a name in folder holds now, not followed; false and errno when
// nothing can be seen there.
bool StatOf(const HeldFolder &folder, const std::string &at, struct stat &st) {
    return ::fstatat(folder.Descriptor(), at.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Throws the refusal of an existing name (see OutputFile), or of one that
// cannot be looked at; false when the name holds nothing, true with st
// when it holds a file that may be replaced.
bool Replaceable(const HeldFolder &folder, const std::string &name, const FileIdentity &keep,
                 struct stat &st) {
    const std::string at = folder.At(name);
    const std::string path = folder.PathOf(name);
    if (!StatOf(folder, at, st)) {
        if (errno == ENOENT)
            return false;
        const int error = folder.OpenError() != 0 ? folder.OpenError() : errno;
        throw FileError(WithPath(Text(TextId::CannotCreate), path), path, std::strerror(error));
    }
    const char *why = nullptr;
    if (const char *refusal = RefusalOf(st, keep, &why))
        throw FileError(WithPath(Text(TextId::CannotCreate), path) + refusal, path, why);
    // As cp: a file this user may not write is not replaced (root may).
    if (::faccessat(folder.Descriptor(), at.c_str(), W_OK, AT_EACCESS) != 0)
        throw FileError(WithPath(Text(TextId::CannotCreate), path), path, std::strerror(errno));
    return true;
}

// Permission bits only: set-user-id, set-group-id and sticky are never
// carried over to a new file, which may belong to someone else.
constexpr mode_t CarriedMode = 0777;

} // namespace

HeldFolder::HeldFolder(const std::string &folder) {
    const std::string path = WithoutTrailingSeparator(folder);
    Shown = path + PathSeparator;
    Fd = ::open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) {
        Error = errno;
        Prefix = Shown; // for the error's sake only: nothing is made there
    }
}

HeldFolder HeldFolder::ByPath(std::string folder) {
    HeldFolder held;
    held.Prefix = folder;
    held.Shown = std::move(folder);
    return held;
}

HeldFolder HeldFolder::Below(const HeldFolder &parent, const std::vector<std::string> &parts,
                             bool create) {
    HeldFolder held;
    held.Shown = parent.Shown;
    int fd = -1;
    int at = parent.Descriptor();
    for (const std::string &part : parts) {
        held.Shown += part + PathSeparator;
        const std::string name = (fd < 0 ? parent.Prefix : std::string()) + part;
        int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create && ::mkdirat(at, name.c_str(), 0777) == 0)
            next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = next < 0 ? (parent.OpenError() != 0 ? parent.OpenError() : errno) : 0;
        // O_NOFOLLOW refuses a link (ENOTDIR or ELOOP): told as a link.
        struct stat st {};
        const bool link = next < 0 && ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(st.st_mode);
        if (fd >= 0)
            ::close(fd);
        if (next < 0) {
            const std::string path = WithoutTrailingSeparator(held.Shown);
            if (error == ENOENT && !create) {
                held.Error = ENOENT;
                held.Prefix = held.Shown;
                return held;
            }
            throw FileError(WithPath(Text(TextId::CannotCreateFolder), path) +
                                (link ? Text(TextId::IsSymbolicLink) : ""),
                            path, link ? "a symbolic link" : std::strerror(error));
        }
        fd = next;
        at = fd;
    }
    held.Fd = fd;
    return held;
}

HeldFolder::HeldFolder(HeldFolder &&other) noexcept
    : Fd(other.Fd), Error(other.Error), Prefix(std::move(other.Prefix)),
      Shown(std::move(other.Shown)) {
    other.Fd = -1;
}

HeldFolder &HeldFolder::operator=(HeldFolder &&other) noexcept {
    if (this != &other) {
        if (Fd >= 0)
            ::close(Fd);
        Fd = other.Fd;
        Error = other.Error;
        Prefix = std::move(other.Prefix);
        Shown = std::move(other.Shown);
        other.Fd = -1;
    }
    return *this;
}

HeldFolder::~HeldFolder() {
    if (Fd >= 0)
        ::close(Fd);
}

int HeldFolder::Descriptor() const {
    return Fd >= 0 ? Fd : AT_FDCWD;
}

std::string CaseFolded(std::string_view name) {
    std::string folded(name);
    for (char &c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool FolderFoldsCase(const HeldFolder &folder) {
    if (!folder.Held())
        return false;
    // The probe's name in capitals is looked for before and after the probe
    // is made: found only after, it names the probe. (Its inode number would
    // not tell: a file system in user space may give each name it was looked
    // up by a number of its own.)
    const std::string probe = HiddenName("case");
    std::string upper = probe;
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const auto upperThere = [&] {
        struct stat st {};
        return ::fstatat(folder.Descriptor(), upper.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    if (upperThere())
        return false;
    const int fd =
        ::openat(folder.Descriptor(), probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    const bool folds = upperThere();
    ::unlinkat(folder.Descriptor(), probe.c_str(), 0);
    return folds;
}

std::vector<std::string> NamesIn(const HeldFolder &folder) {
    std::vector<std::string> names;
    if (!folder.Held())
        return names;
    const int fd = ::openat(folder.Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

std::vector<std::string> RemoveLeftovers(const HeldFolder &folder) {
    std::vector<std::string> found;
    std::vector<std::string> names = NamesIn(folder);
    for (const std::string &entry : names) {
        const std::string_view name = entry;
        if (name.substr(0, HiddenPrefix.size()) != HiddenPrefix ||
            name.size() < HiddenSuffix.size() ||
            name.substr(name.size() - HiddenSuffix.size()) != HiddenSuffix)
            continue;
        // ".segmora-" PID "-" ...: a process that no longer runs.
        const std::string_view rest = name.substr(HiddenPrefix.size());
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos ||
            !std::all_of(rest.begin(), rest.begin() + static_cast<long>(dash),
                         [](char c) { return c >= '0' && c <= '9'; }) ||
            dash > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        found.emplace_back(name);
    }
    for (const std::string &name : found) {
        struct stat st {};
        if (::fstatat(folder.Descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
            ::unlinkat(folder.Descriptor(), name.c_str(), 0) == 0)
            names.erase(std::find(names.begin(), names.end(), name));
    }
    return names;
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
    Own = HeldFolder::ByPath(FolderPartWithSeparator(path));
    Where = &Own;
    Leaf = FileNamePart(path);
    Keep = keep;
    Target = path;
    // A name refused is told before anything is written.
    struct stat st {};
    Replaceable(Own, Leaf, Keep, st);
    Create();
}

void OutputFile::Begin(const HeldFolder &folder, const std::string &name,
                       const FileIdentity &keep) {
    Discard();
    Where = &folder;
    Name(name, keep);
    Create();
}

void OutputFile::Start(const HeldFolder &folder) {
    if (Fd >= 0)
        return;
    Where = &folder;
    Target = folder.PathOf(""); // for messages until the file has its name
    Create();
}

void OutputFile::Name(const std::string &name, const FileIdentity &keep) {
    Leaf = name;
    Keep = keep;
    Target = Where ? Where->PathOf(name) : name;
}

namespace {

// A file without a name in folder; -1 and errno.
int OpenUnnamed(const HeldFolder &folder) {
    if (folder.OpenError() != 0) {
        errno = folder.OpenError();
        return -1;
    }
    const std::string at = folder.At("");
    return ::openat(folder.Descriptor(), at.empty() ? "." : at.c_str(),
                    O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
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

UnnamedFilePool::UnnamedFilePool(const HeldFolder &folder) : Where(&folder) {
}

UnnamedFilePool::UnnamedFilePool(std::string folder)
    : Own(HeldFolder::ByPath(std::move(folder))), Where(&Own) {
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
    ActAsHelperThread();
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        // After a failure nothing more is made until it has been taken.
        Changed.wait(hold, [this] {
            return Stopping ||
                   (Ready.size() <= Depth() / 4 && (Ready.empty() || Ready.back() >= 0));
        });
        while (!Stopping && Ready.size() < Depth() && (Ready.empty() || Ready.back() >= 0)) {
            hold.unlock();
            const int fd = OpenUnnamed(*Where);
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
        return OpenUnnamed(*Where);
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
    return fd >= 0 ? fd : OpenUnnamed(*Where);
}

void OutputFile::Create() {
    if (CanNameUnnamedFiles())
        Fd = Pool && Pool->Folder().SameAs(*Where) ? Pool->Take() : OpenUnnamed(*Where);
    if (Fd < 0) {
        // No unnamed files here (an older kernel, FAT, a network file
        // system): a hidden name in the same folder, removed again on any
        // failure.
        Fd = CreateHidden(*Where, Temporary);
        if (Fd < 0) {
            const int error = errno;
            Temporary.clear();
            Fail(Text(TextId::CannotCreate), error);
        }
        PendingSlot = SetPending(Where->Descriptor(), Temporary);
    }
}

void OutputFile::Append(std::string_view bytes) {
    if (Fd >= 0 && !WriteAll(Fd, bytes))
        Fail(Text(TextId::WriteError), errno);
}

void OutputFile::Append(const iovec *parts, int count) {
    if (Fd < 0)
        return;
    // At most IOV_MAX parts a call. Most often one call writes everything;
    // the parts are copied only when one takes less, to go on where it
    // stopped.
    std::vector<iovec> left;
    size_t first = 0;
    const auto total = static_cast<size_t>(count);
    while (first < total) {
        const iovec *from = left.empty() ? parts : left.data();
        const int batch = static_cast<int>(std::min<size_t>(total - first, IOV_MAX));
        const ssize_t written = ::writev(Fd, from + first, batch);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            Fail(Text(TextId::WriteError), written < 0 ? errno : ENOSPC);
        auto done = static_cast<size_t>(written);
        while (first < total && done >= from[first].iov_len)
            done -= from[first++].iov_len;
        if (done > 0) {
            if (left.empty())
                left.assign(parts, parts + count);
            left[first].iov_base = static_cast<char *>(left[first].iov_base) + done;
            left[first].iov_len -= done;
        }
    }
}

long long OutputFile::Size() const {
    struct stat st {};
    if (Fd < 0 || ::fstat(Fd, &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

int OutputFile::OpenForReading() const {
    if (Fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (!Temporary.empty())
        return ::openat(Where->Descriptor(), Temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return ::open(ProcPath(Fd).c_str(), O_RDONLY | O_CLOEXEC);
}

void OutputFile::Sync() {
    if (Fd >= 0 && ::fsync(Fd) != 0)
        Fail(Text(TextId::WriteError), errno);
}

bool OutputFile::CheckReplaced() {
    struct stat st {};
    try {
        if (!Replaceable(*Where, Leaf, Keep, st))
            return false;
    } catch (const FileError &) {
        Discard();
        throw;
    }
    ::fchmod(Fd, st.st_mode & CarriedMode); // a file replaced keeps its permissions
    return true;
}

int OutputFile::LinkUnnamed(const std::string &at) const {
    // Straight from the descriptor where the kernel allows it (it asks for
    // a capability before Linux 6.10), else through /proc.
    static std::atomic<bool> emptyPath{true};
    if (emptyPath.load(std::memory_order_relaxed)) {
        if (::linkat(Fd, "", Where->Descriptor(), at.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return -1;
        const std::string unnamed = ProcPath(Fd);
        const int linked =
            ::linkat(AT_FDCWD, unnamed.c_str(), Where->Descriptor(), at.c_str(), AT_SYMLINK_FOLLOW);
        if (linked == 0)
            emptyPath = false;
        return linked;
    }
    const std::string unnamed = ProcPath(Fd);
    return ::linkat(AT_FDCWD, unnamed.c_str(), Where->Descriptor(), at.c_str(), AT_SYMLINK_FOLLOW);
}

void OutputFile::Commit() {
    if (Fd < 0)
        return;
    const int folder = Where->Descriptor();
    const std::string at = Where->At(Leaf);
    bool replacing = true;
    if (Temporary.empty()) {
        // Named where it stands; only a name taken already is looked at,
        // and the file then gets a hidden name first, to be renamed over
        // the old one in one step.
        for (int attempt = 0;; ++attempt) {
            if (LinkUnnamed(at) == 0) {
                replacing = false;
                break;
            }
            if (errno != EEXIST)
                Fail(Text(TextId::CannotCreate), errno);
            if (CheckReplaced() || attempt >= 100)
                break;
        }
        if (replacing) {
            for (int attempt = 0;; ++attempt) {
                Temporary = Where->At(HiddenName("r"));
                if (LinkUnnamed(Temporary) == 0)
                    break;
                if (errno != EEXIST || attempt >= 100) {
                    const int error = errno;
                    Temporary.clear();
                    Fail(Text(TextId::CannotCreate), error);
                }
            }
            PendingSlot = SetPending(folder, Temporary);
        }
    } else {
        CheckReplaced();
    }
    const int fd = Fd;
    Fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        if (Temporary.empty())
            ::unlinkat(folder, at.c_str(), 0); // named already, but perhaps not whole
        Fail(Text(TextId::WriteError), error);
    }
    if (!Temporary.empty()) {
        if (::renameat(folder, Temporary.c_str(), folder, at.c_str()) != 0)
            Fail(Text(TextId::CannotCreate), errno);
        UnsetPending(PendingSlot);
        Temporary.clear();
    }
}

void OutputFile::Discard() noexcept {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    if (!Temporary.empty()) {
        ClearPending(PendingSlot, Where->Descriptor(), Temporary);
        Temporary.clear();
    }
}

void RemovePendingOutput() noexcept {
    for (const PendingName &slot : Pending)
        if (slot.State.load() == SlotSet)
            ::unlinkat(slot.Folder, slot.Path, 0);
}

namespace {

// WriteFileAtomically for name in folder, the name's old file (if any)
// already looked at: exists, with its status in old. rename: a replacement
// of renameat taking paths, or nullptr.
void WriteReplacing(const HeldFolder &folder, const std::string &name, std::string_view bytes,
                    bool exists, const struct stat &old,
                    int (*renameFile)(const char *, const char *)) {
    const std::string path = folder.PathOf(name);
    const auto fail = [&path](int error) {
        throw FileError(WithPath(Text(TextId::CannotCreate), path), path, std::strerror(error));
    };
    std::string temporary;
    const int fd = CreateHidden(folder, temporary);
    if (fd < 0)
        fail(errno);
    // Closed and removed on every way out that does not end in the rename.
    struct Cleanup {
        int Fd;
        int Folder;
        std::string At;
        int Slot;
        ~Cleanup() {
            if (Fd >= 0)
                ::close(Fd);
            if (!At.empty())
                ClearPending(Slot, Folder, At);
        }
    } cleanup{fd, folder.Descriptor(), temporary, SetPending(folder.Descriptor(), temporary)};
    if (exists)
        ::fchmod(fd, old.st_mode & CarriedMode);
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0)
        fail(errno);
    cleanup.Fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    const std::string at = folder.At(name);
    if ((renameFile ? renameFile(temporary.c_str(), at.c_str())
                    : ::renameat(folder.Descriptor(), temporary.c_str(), folder.Descriptor(),
                                 at.c_str())) != 0)
        fail(errno);
    UnsetPending(cleanup.Slot);
    cleanup.At.clear();

    // Makes the rename itself durable; a failure here changes nothing the
    // user could act on, the new file is in place.
    const std::string self = folder.At("");
    const int folderFd = ::openat(folder.Descriptor(), self.empty() ? "." : self.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

} // namespace

void CheckReplaceable(const HeldFolder &folder, const std::string &name, const FileIdentity &keep) {
    struct stat st {};
    Replaceable(folder, name, keep, st);
}

void WriteFileAtomically(const HeldFolder &folder, const std::string &name, std::string_view bytes,
                         const FileIdentity &keep) {
    struct stat old {};
    const bool exists = Replaceable(folder, name, keep, old);
    WriteReplacing(folder, name, bytes, exists, old, nullptr);
}

void WriteFileAtomically(const std::string &path, std::string_view bytes, LinkPolicy links,
                         const FileIdentity &keep, int (*renameFile)(const char *, const char *)) {
    // A symbolic link is followed to the file it names, or refused.
    std::string target = path;
    struct stat old {};
    if (links == LinkPolicy::Follow && ::lstat(path.c_str(), &old) == 0 && S_ISLNK(old.st_mode)) {
        if (char *resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    const HeldFolder folder = HeldFolder::ByPath(FolderPartWithSeparator(target));
    const std::string name = FileNamePart(target);
    try {
        const bool exists = Replaceable(folder, name, keep, old);
        WriteReplacing(folder, name, bytes, exists, old, renameFile);
    } catch (const FileError &error) {
        // Told under the path the caller gave.
        std::string message = error.what();
        if (target != path)
            message = WithPath(Text(TextId::CannotCreate), path) +
                      message.substr(WithPath(Text(TextId::CannotCreate), target).size());
        throw FileError(message, path, error.Reason);
    }
}

} // namespace segmora
