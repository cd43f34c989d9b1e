#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/TextEncoding.h"

namespace segmora {

// A folder marker: a line (its leading blanks and control bytes removed)
// that starts with "&F=". With the folders option on, it names the folder,
// below the output folder, of the programs after it, and goes into no file.
inline bool IsFolderMarker(std::string_view line) {
    return line.size() >= 3 && line[0] == '&' && line[1] == 'F' && line[2] == '=';
}

// The folder a marker names.
struct MarkerFolder {
    // false: the path is empty or has an empty, "." or ".." part; the
    // programs after the marker go into the output folder.
    bool Valid = false;
    // The path as the marker writes it, in its encoding, less its leading and
    // trailing "/" (and trailing blanks): how reports show the folder.
    std::string Shown;
    // Its parts as file names (UTF-8; a NUL becomes "_", as in a program's
    // name), outermost first.
    std::vector<std::string> Parts;
    // The parts joined by "/": the folder relative to the output folder.
    std::string Relative() const;
};

// The folder of a marker line (IsFolderMarker holds), in encoding.
MarkerFolder FolderOfMarker(std::string_view line, TextEncoding encoding);

} // namespace segmora
