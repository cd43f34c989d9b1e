#include "engine/ProgramWriter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace segmora {
namespace {

constexpr size_t CopiesSize = 256 * 1024;
constexpr size_t MostPieces = IOV_MAX;

} // namespace

// The copies start small and grow, up to CopiesSize, only right after a
// flush, when no piece points into them: a small program costs no large
// buffer.
constexpr size_t FirstCopiesSize = 4096;

ProgramWriter::ProgramWriter(OutputFile &file)
    : File(file), Copies(std::make_unique_for_overwrite<char[]>(FirstCopiesSize)),
      CopiesCapacity(FirstCopiesSize) {
}

void ProgramWriter::Add(const char *data, size_t length) {
    if (length == 0)
        return;
    if (!Pieces.empty()) {
        iovec &last = Pieces.back();
        if (static_cast<const char *>(last.iov_base) + last.iov_len == data) {
            last.iov_len += length; // the next bytes of the same run
            return;
        }
    }
    Pieces.push_back({const_cast<char *>(data), length});
}

void ProgramWriter::AddPiece(const char *data, size_t length) {
    if (Pieces.size() == MostPieces)
        Flush();
    Add(data, length);
}

void ProgramWriter::AddCopy(std::string_view bytes) {
    // Room for one more piece and for the bytes, before they are copied (a
    // flush empties the copies).
    if (Pieces.size() == MostPieces || bytes.size() > CopiesCapacity - CopiesUsed) {
        Flush();
        if (bytes.size() > CopiesSize) { // one long line: written at once
            Add(bytes.data(), bytes.size());
            Flush();
            return;
        }
        if (CopiesCapacity < CopiesSize) {
            CopiesCapacity = std::min(CopiesSize, std::max(CopiesCapacity * 4, bytes.size()));
            Copies = std::make_unique_for_overwrite<char[]>(CopiesCapacity);
        }
    }
    char *at = Copies.get() + CopiesUsed;
    std::memcpy(at, bytes.data(), bytes.size());
    CopiesUsed += bytes.size();
    Add(at, bytes.size());
}

void ProgramWriter::Flush() {
    if (!Pieces.empty()) {
        if (DryRun) {
            std::string bytes;
            for (const iovec &piece : Pieces)
                bytes.append(static_cast<const char *>(piece.iov_base), piece.iov_len);
            DryRun(bytes);
        } else {
            File.Append(Pieces.data(), static_cast<int>(Pieces.size()));
        }
    }
    Pieces.clear();
    CopiesUsed = 0;
}

} // namespace segmora
