#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <sys/uio.h>
#include <vector>

#include "engine/SafeFile.h"

namespace segmora {

// The bytes of one program on their way into its output file. A line that
// goes out as it stands in the input (no leading blanks, a CR LF after it)
// is passed as a view into the input's buffer, and consecutive such lines
// become one piece; other bytes are copied. Everything is written together,
// with one writev, when Flush is called: before the input's buffer changes,
// at the end of the program, and whenever the pieces pile up. So a program
// costs no memory of its own, however long it is.
class ProgramWriter {
public:
    explicit ProgramWriter(OutputFile &file);

    // In a dry run: where the bytes go instead of the file.
    std::function<void(std::string_view bytes)> DryRun;

    // Bytes that stay where they are until the next Flush.
    void AddView(const char *data, size_t length) {
        // Most often the next bytes of the run of lines before them.
        if (!Pieces.empty()) {
            iovec &last = Pieces.back();
            if (static_cast<const char *>(last.iov_base) + last.iov_len == data) {
                last.iov_len += length;
                return;
            }
        }
        AddPiece(data, length);
    }
    // Bytes copied now.
    void AddCopy(std::string_view bytes);
    // Writes what was added (FileError when that fails).
    void Flush();

private:
    void Add(const char *data, size_t length);
    void AddPiece(const char *data, size_t length);

    OutputFile &File;
    std::vector<iovec> Pieces;
    std::unique_ptr<char[]> Copies; // never moves while pieces point into it
    size_t CopiesCapacity = 0;
    size_t CopiesUsed = 0;
};

} // namespace segmora
