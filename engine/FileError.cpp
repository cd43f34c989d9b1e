/*
 * Turns failures into error texts: AllocateBuffer reports a failed allocation as a MemoryError
 * carrying the byte count, and WithPath puts a path, shortened by MessagePath, into a message
 * pattern. Shortening gives a third of the room to the path's start and the rest to its end.
 */
#include "engine/FileError.h"

#include <new>

#include "engine/Text.h"
#include "engine/Texts.h"

namespace segmora {
namespace {

constexpr size_t MessagePathLimit = 200;
constexpr std::string_view Ellipsis = "…";

bool IsContinuation(char c) {
    // Continuation bytes have the form 10xxxxxx; cutting at one would split a character.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

namespace {

std::string OutOfMemoryText(std::uint64_t bytes) {
    std::string text = Text(TextId::OutOfMemory);
    text.replace(text.find("%s"), 2, std::to_string(bytes));
    return text;
}

} // namespace

MemoryError::MemoryError(std::uint64_t bytes)
    : std::runtime_error(OutOfMemoryText(bytes)), Bytes(bytes) {
}

std::unique_ptr<char[]> AllocateBuffer(size_t size) {
    try {
        return std::make_unique_for_overwrite<char[]>(size);
    } catch (const std::bad_alloc &) {
        throw MemoryError(size);
    }
}

std::string MessagePath(std::string_view path) {
    if (path.size() <= MessagePathLimit)
        return std::string(path);
    // Most of the room for the end, which holds the file's own name.
    const size_t room = MessagePathLimit - Ellipsis.size();
    // With the 3-byte UTF-8 "…", room is 197, so head is 65; a 300-byte path gives tail 168,
    // keeping 65 + 3 + 132 = 200 bytes.
    size_t head = room / 3;
    size_t tail = path.size() - (room - head);
    // Head only moves back and tail only forward, so stepping off a character's middle drops bytes
    // and never exceeds the limit.
    while (head > 0 && IsContinuation(path[head]))
        --head;
    while (tail < path.size() && IsContinuation(path[tail]))
        ++tail;
    std::string shown(path.substr(0, head));
    shown += Ellipsis;
    shown += path.substr(tail);
    return shown;
}

std::string WithPath(std::string_view pattern, std::string_view path) {
    std::string text(pattern);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, MessagePath(path));
    return text;
}

} // namespace segmora
