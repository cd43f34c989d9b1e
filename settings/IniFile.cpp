/*
 * Parses the text once into a vector of Line records, each keeping its raw bytes beside what Parse
 * found in them (section header, key or neither). Read, Write and Remove find sections and keys by
 * linear scans over that vector, so the first match always wins. Write and Remove edit the vector
 * in place, and every line they create goes through Parse, so it is classified exactly as a read
 * line would be. Text joins the stored bytes back together, so untouched lines come out byte for
 * byte as they went in.
 */
#include "settings/IniFile.h"

#include <algorithm>

namespace segmora {
namespace {

constexpr size_t npos = std::string::npos;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only ASCII 'A' to 'Z' are shifted; every other byte comes back unchanged.
char FoldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string_view TrimBlanks(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

IniFile::IniFile(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The next start is fixed before the CR is dropped. A last line without LF is still taken,
        // and a final LF adds no empty line, because the loop stops at the text's end. For
        // example, "a\r\nb" gives the lines "a" and "b".
        const size_t next = end == npos ? text.size() : end + 1;
        if (end == npos)
            end = text.size();
        if (end > start && text[end - 1] == '\r')
            --end;
        Lines.push_back(Parse(std::string(text.substr(start, end - start))));
        start = next;
    }
}

IniFile::Line IniFile::Parse(std::string bytes) {
    Line line;
    const std::string_view trimmed = TrimBlanks(bytes);
    if (!trimmed.empty() && trimmed.front() == '[') {
        // A "[" line without "]" is neither a header nor a setting.
        const size_t close = trimmed.rfind(']');
        if (close != npos) {
            line.IsSection = true;
            line.Section = std::string(TrimBlanks(trimmed.substr(1, close - 1)));
        }
    } else if (!trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '#') {
        const size_t equals = trimmed.find('=');
        if (equals != npos) {
            line.Key = std::string(TrimBlanks(trimmed.substr(0, equals)));
            // A line such as "=value" has an empty key, so it is kept only as bytes.
            line.IsKey = !line.Key.empty();
        }
    }
    line.Bytes = std::move(bytes);
    return line;
}

size_t IniFile::FindSection(std::string_view section) const {
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].IsSection && SameName(Lines[i].Section, section))
            return i;
    return npos;
}

size_t IniFile::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < Lines.size() && !Lines[i].IsSection)
        ++i;
    return i;
}

size_t IniFile::FindKey(size_t header, std::string_view key) const {
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i)
        if (Lines[i].IsKey && SameName(Lines[i].Key, key))
            return i;
    return npos;
}

std::optional<std::string> IniFile::Read(std::string_view section, std::string_view key) const {
    const size_t header = FindSection(section);
    if (header == npos)
        return std::nullopt;
    const size_t at = FindKey(header, key);
    if (at == npos)
        return std::nullopt;
    const std::string &bytes = Lines[at].Bytes;
    // The value starts after the first "=" in the raw bytes. Leading blanks hold no "=", so this
    // is the same "=" that Parse used to cut the key.
    return std::string(TrimBlanks(std::string_view(bytes).substr(bytes.find('=') + 1)));
}

void IniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    std::string safe(value);
    for (char &c : safe)
        if (c == '\n')
            c = '?';
    size_t header = FindSection(section);
    if (header == npos) {
        // A missing section is appended at the end of the file, so its header is the last line.
        Lines.push_back(Parse("[" + std::string(section) + "]"));
        header = Lines.size() - 1;
    }
    const size_t at = FindKey(header, key);
    if (at != npos) {
        // The line is rebuilt from the stored key, so the key's spelling stays but any blanks
        // around "=" are lost.
        Lines[at] = Parse(Lines[at].Key + "=" + safe);
        return;
    }
    size_t insert = SectionEnd(header);
    // Stepping back over trailing blank lines keeps the gap before the next section. For example,
    // with header, "a=1", "" and the next header, the insert lands at the blank line. The walk
    // stops at header+1, so a new key never goes above its header.
    while (insert > header + 1 && TrimBlanks(Lines[insert - 1].Bytes).empty())
        --insert;
    Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(insert),
                 Parse(std::string(key) + "=" + safe));
}

void IniFile::Remove(std::string_view section, std::string_view key) {
    const size_t header = FindSection(section);
    if (header == npos)
        return;
    // One pass over the section, however many lines the key has (a file
    // can hold it thousands of times).
    const auto begin = Lines.begin() + static_cast<std::ptrdiff_t>(header + 1);
    const auto end = Lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header));
    // remove_if compacts the kept lines inside the section, and erase then closes the gap, moving
    // later sections up once.
    const auto kept = std::remove_if(
        begin, end, [&](const Line &line) { return line.IsKey && SameName(line.Key, key); });
    Lines.erase(kept, end);
}

std::string IniFile::Text() const {
    std::string text;
    for (const Line &line : Lines) {
        text += line.Bytes;
        // Every line gets CR LF, including the last, so a text without a final line end gains one.
        text += "\r\n";
    }
    return text;
}

} // namespace segmora
