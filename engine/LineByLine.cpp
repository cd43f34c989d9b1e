#include "engine/LineByLine.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "engine/FileError.h"
#include "engine/InputText.h"
#include "engine/RegularFile.h"

namespace segmora {

void LoadLineByLine(const std::string &path, InputText &view) {
    constexpr size_t PieceLimit = 499;
    view.Clear();
    const RegularFile file(path);
    if (!file.IsOpen())
        return;
    // A piece at a time, no larger than the file needs (a file that grows
    // meanwhile only takes more reads): most inputs are small.
    const size_t bufferSize =
        static_cast<size_t>(std::clamp<std::uint64_t>(file.Size() + 1, 4096, InputPiece));
    const std::unique_ptr<char[]> buffer = AllocateBuffer(bufferSize);

    std::string storage; // every line followed by LF
    size_t lines = 0;
    std::string piece; // the CR-free bytes of the piece being taken
    piece.reserve(PieceLimit);
    const auto finish = [&] {
        // The bytes before the piece's first 0 byte; a final LF is dropped.
        size_t kept = std::min(piece.find('\0'), piece.size());
        if (kept == piece.size() && kept > 0 && piece.back() == '\n')
            --kept;
        if (kept > 0) {
            try {
                storage.append(piece, 0, kept);
                storage += '\n';
            } catch (const std::bad_alloc &) {
                throw MemoryError(storage.size() + kept + 1);
            }
            ++lines;
        }
        piece.clear();
    };
    std::uint64_t offset = 0;
    bool ended = false; // a Ctrl-Z byte ends the stream
    while (!ended) {
        const ssize_t got = file.ReadAt(buffer.get(), bufferSize, offset);
        if (got <= 0)
            break;
        offset += static_cast<std::uint64_t>(got);
        for (ssize_t k = 0; k < got; ++k) {
            const char c = buffer[k];
            if (c == 0x1A) {
                ended = true;
                break;
            }
            if (c == '\r')
                continue;
            piece += c;
            if (c == '\n' || piece.size() == PieceLimit)
                finish();
        }
    }
    if (!piece.empty())
        finish();
    view.SetLines(std::move(storage), lines);
}

} // namespace segmora
