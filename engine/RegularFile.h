#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace segmora {

// A regular file open for reading: the one way the program reads a file (the
// input, the settings file, the open dialog's preview).
//
// Only a regular file is opened: a FIFO or a device could block a read, or
// never end, so it is refused before it is opened, and the open itself never
// waits (O_NONBLOCK), should the name turn into a FIFO meanwhile.
class RegularFile {
public:
    explicit RegularFile(const std::string &path);
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    bool IsOpen() const { return Fd >= 0; }
    // Why the file is not open: the errno of the call that failed (ENOENT for
    // a name that does not exist, EACCES, ...), EISDIR for a folder and
    // ENODEV for anything else that is no regular file. 0 when it is open.
    int Error() const { return OpenError; }
    // The file's size when it was opened, in bytes.
    std::uint64_t Size() const { return Bytes; }

    // Reads up to length bytes at offset, going on after a short read or an
    // interrupted one; fewer only at the end of the file. -1 on an error,
    // with errno telling which.
    ssize_t ReadAt(char *into, size_t length, std::uint64_t offset) const;
    // Where the file's next data begins at or after offset, passing over the
    // holes of a sparse file (offset itself where the file system tells of
    // none); nothing when only holes follow up to the end.
    std::optional<std::uint64_t> DataFrom(std::uint64_t offset) const;
    // Which file it is (device and inode) and its size when opened: equal
    // for the same file, opened again unchanged in size.
    struct Identity {
        std::uint64_t Device = 0, Inode = 0, Size = 0;
        friend bool operator==(const Identity &, const Identity &) = default;
    };
    Identity Id() const { return {Device, Inode, Bytes}; }

private:
    int Fd = -1;
    int OpenError = 0;
    std::uint64_t Bytes = 0;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
};

// The call ReadAt reads with (pread(2)); tests put another in its place to
// make a read fail. Set only while no file is read.
using PreadCall = ssize_t (*)(int fd, void *into, size_t length, off_t offset);
extern PreadCall PreadForTests;

// The whole content of a regular file, up to the size it had when opened; a
// file shorter by then gives what it holds. Nothing, with errno telling why,
// when it cannot be opened or read, is no regular file (as RegularFile
// refuses it) or does not fit in memory (ENOMEM). For small files such as the
// settings file; the input is read in pieces.
std::optional<std::string> ReadWholeFile(const std::string &path);

} // namespace segmora
