/*
 * Reads a folder marker into UTF-8 folder name parts and joins them back with "/". Trailing blanks
 * and control bytes are trimmed, then outer slashes; the rest is split on "/", and any bad part
 * clears every part and leaves Valid false.
 */
#include "engine/FolderMarker.h"

#include <algorithm>

namespace segmora {

std::string MarkerFolder::Relative() const {
    std::string path;
    for (const std::string &part : Parts) {
        if (!path.empty())
            path += '/';
        path += part;
    }
    return path;
}

MarkerFolder FolderOfMarker(std::string_view line, TextEncoding encoding) {
    // The three bytes skipped are "&F=", already checked by IsFolderMarker.
    std::string_view path = line.substr(3);
    while (!path.empty() && static_cast<unsigned char>(path.back()) <= 0x20)
        path.remove_suffix(1);
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    MarkerFolder folder;
    folder.Shown = path;
    if (path.empty())
        return folder;
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash - start);
        // "a//b" yields an empty part, so the whole marker is rejected rather than only that part
        // being dropped.
        if (part.empty() || part == "." || part == "..") {
            folder.Parts.clear();
            return folder;
        }
        std::string name = AsUtf8(part, encoding);
        std::replace(name.begin(), name.end(), '\0', '_');
        folder.Parts.push_back(std::move(name));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    folder.Valid = true;
    return folder;
}

} // namespace segmora
