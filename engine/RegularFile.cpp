/*
 * Opens a path read-only only when it is a regular file, checking its type by name before opening
 * and again on the descriptor, and records its size, device and inode as they were at open. ReadAt
 * repeats pread through the replaceable PreadForTests pointer until the length is filled or the
 * file ends. DataFrom skips sparse holes with SEEK_DATA. ReadWholeFile sizes a string to the
 * recorded size and fills it with one ReadAt.
 */
#include "engine/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace segmora {

PreadCall PreadForTests = ::pread;

RegularFile::RegularFile(const std::string &path) {
    // Looked at before it is opened, so that opening a device never sets it
    // going; looked at again once open, as the name may have been given to
    // something else in between.
    const auto refused = [](const struct stat &status) {
        // A folder gives EISDIR, a regular file 0, anything else ENODEV.
        return S_ISDIR(status.st_mode) ? EISDIR : S_ISREG(status.st_mode) ? 0 : ENODEV;
    };
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        OpenError = errno;
        return;
    }
    if ((OpenError = refused(status)) != 0)
        return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        OpenError = errno;
        return;
    }
    // A negative st_size is refused before it is stored in the unsigned Bytes.
    if (::fstat(fd, &status) != 0)
        OpenError = errno;
    else if (status.st_size < 0)
        OpenError = EINVAL;
    else
        OpenError = refused(status);
    if (OpenError != 0) {
        ::close(fd);
        return;
    }
    Fd = fd;
    Bytes = static_cast<std::uint64_t>(status.st_size);
    Device = static_cast<std::uint64_t>(status.st_dev);
    Inode = static_cast<std::uint64_t>(status.st_ino);
}

RegularFile::~RegularFile() {
    if (Fd >= 0)
        ::close(Fd);
}

ssize_t RegularFile::ReadAt(char *into, size_t length, std::uint64_t offset) const {
    size_t got = 0;
    while (got < length) {
        const ssize_t n =
            PreadForTests(Fd, into + got, length - got, static_cast<off_t>(offset + got));
        // An interrupted read is retried at the same offset, as got has not moved.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // End of file: with 10 bytes in the file, length 16 at offset 4 returns 6.
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

std::optional<std::uint64_t> RegularFile::DataFrom(std::uint64_t offset) const {
    const off_t data = ::lseek(Fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data >= 0)
        return static_cast<std::uint64_t>(data);
    // ENXIO means no data at or after offset; any other failure gives offset back, so the caller
    // reads from there.
    if (errno == ENXIO)
        return std::nullopt;
    return offset;
}

std::optional<std::string> ReadWholeFile(const std::string &path) {
    const RegularFile file(path);
    if (!file.IsOpen()) {
        errno = file.Error();
        return std::nullopt;
    }
    std::string content;
    try {
        content.resize(static_cast<size_t>(file.Size()));
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return std::nullopt;
    } catch (const std::length_error &) {
        errno = ENOMEM;
        return std::nullopt;
    }
    const ssize_t got = file.ReadAt(content.data(), content.size(), 0);
    // errno is left as ReadAt set it.
    if (got < 0)
        return std::nullopt;
    // Shrinks the string when the file got shorter after it was opened.
    content.resize(static_cast<size_t>(got));
    return content;
}

} // namespace segmora
