#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace segmora {

// A failed file operation. what() is the message a person sees (it names the
// file); Path is the file and Reason the system's own words, when it has any.
class FileError : public std::runtime_error {
public:
    FileError(const std::string &message, std::string path, std::string reason)
        : std::runtime_error(message), Path(std::move(path)), Reason(std::move(reason)) {}
    std::string Path;
    std::string Reason;
};

// Memory ran out for something the run had to hold: what() says so, with the
// size asked for.
class MemoryError : public std::runtime_error {
public:
    explicit MemoryError(std::uint64_t bytes);
    std::uint64_t Bytes;
};

// An uninitialised buffer of size bytes; MemoryError when memory runs out.
std::unique_ptr<char[]> AllocateBuffer(size_t size);

// A path or a name as a message shows it: whole up to 200 bytes; a longer one
// keeps its start and its end (where the file name is) around "…", cut only
// between UTF-8 characters, 200 bytes in all.
std::string MessagePath(std::string_view path);

// pattern with its "%s" replaced by MessagePath(path).
std::string WithPath(std::string_view pattern, std::string_view path);

} // namespace segmora
