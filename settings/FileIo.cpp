#include "settings/FileIo.h"

#include <memory>

#include "engine/FileError.h"
#include "engine/InputText.h"

namespace segmora {

std::optional<std::string> ReadWholeFile(const std::string &path) {
    // The input file's reader: regular files only, never blocking.
    std::unique_ptr<char[]> buffer;
    size_t size = 0;
    try {
        if (!ReadWholeFile(path, buffer, size, nullptr))
            return std::nullopt;
    } catch (const MemoryError &) {
        return std::nullopt;
    }
    return std::string(buffer.get(), size);
}

} // namespace segmora
