#pragma once

#include <string>
#include <vector>

namespace segmora::test {

// The lines of a text by the rules, walked byte by byte: CR LF and LF CR CR
// are one break each, any other CR or LF a break of its own; the text ends
// at its first 0 byte.
inline std::vector<std::string> ReferenceLines(const std::string &bytes) {
    const std::string text = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && text.compare(k + 1, 1, "\n") == 0)
                ++k;
            else if (c == '\n' && text.compare(k + 1, 2, "\r\r") == 0)
                k += 2;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

} // namespace segmora::test
