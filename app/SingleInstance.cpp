/*
 * Derives the lock and socket paths from the runtime folder or a temp folder. The constructor
 * takes a nonblocking exclusive flock, records the outcome, and holds the descriptor until
 * destruction, which keeps the lock.
 */
#include "app/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/FolderPath.h"

namespace segmora {
namespace {

// A null, empty or non-folder value is false, so an unset or stale variable falls back.
bool IsFolder(const char *path) {
    struct stat st {};
    return path != nullptr && *path != '\0' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// For name segmora and uid 1000: with XDG_RUNTIME_DIR=/run/user/1000 the path is
// /run/user/1000/segmora.lock, and without it /tmp/segmora-1000.lock. The uid keeps users apart in
// a shared folder.
std::string SingleInstance::lockPath(const std::string &executableFileName) {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsFolder(runtime))
        return std::string(runtime) + "/" + executableFileName + ".lock";
    const char *temp = std::getenv("TMPDIR");
    const std::string folder = IsFolder(temp) ? temp : "/tmp";
    return folder + "/" + executableFileName + "-" + std::to_string(getuid()) + ".lock";
}

std::string SingleInstance::socketPath(const std::string &executableFileName) {
    const std::string lock = lockPath(executableFileName);
    // "/run/user/1000/segmora.lock" becomes "/run/user/1000/segmora.socket".
    return lock.substr(0, lock.size() - std::string_view(".lock").size()) + ".socket";
}

SingleInstance::SingleInstance(const std::string &executableFileName) {
    // O_NOFOLLOW: in a shared temp folder a planted link must not lead the
    // lock elsewhere; such a file makes the guard unavailable, not the program.
    fd =
        open(lockPath(executableFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    int result;
    // With LOCK_NB, a lock already held fails at once with EWOULDBLOCK. Only EINTR is retried.
    do
        result = flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        outcome = State::Acquired;
    } else {
        // Only EWOULDBLOCK means HeldElsewhere, and the descriptor is closed in either case.
        outcome = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
        close(fd);
        fd = -1;
    }
}

SingleInstance::~SingleInstance() {
    if (fd >= 0)
        close(fd);
}

std::string executablePath(const std::string &fallback) {
    char buffer[4096];
    // readlink adds no NUL. A length that fills the buffer may be cut short, so the fallback is
    // used.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return fallback;
    return std::string(buffer, static_cast<size_t>(length));
}

std::string fileNameOf(const std::string &path) {
    return FileNamePart(path);
}

} // namespace segmora
