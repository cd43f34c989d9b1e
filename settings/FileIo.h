#pragma once

#include <optional>
#include <string>

namespace segmora {

// The whole content of a regular file, or nothing when it is missing, not a
// regular file (a folder, a FIFO, a device), cannot be read or does not fit
// in memory. Never blocks on a FIFO.
std::optional<std::string> ReadWholeFile(const std::string &path);

} // namespace segmora
