#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace segmora {

// The encoding of an input's text, decided once for each input: UTF-8 when
// the whole text is valid UTF-8 and holds a byte above 0x7F (a byte-order
// mark counts), CP932 otherwise, so that a plain ASCII file is taken as
// CP932, as it always was.
enum class TextEncoding { Cp932, Utf8 };

// The UTF-8 byte-order mark, which is not part of a UTF-8 text's first line.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Checks a text that arrives in pieces: whether it is valid UTF-8 so far,
// and whether it holds a byte above 0x7F. Stops looking once it is not.
class EncodingCheck {
public:
    void Add(const char *bytes, size_t length);
    bool Invalid() const { return Bad; }
    // Whether the text added is valid UTF-8 and ends with a whole character.
    bool Complete() const { return !Bad && Needed == 0; }
    // The encoding of the text added, taken as the whole text (a sequence
    // cut at its end makes it CP932).
    TextEncoding Result() const;
    // The same for the head of a longer text: a sequence cut at its end may
    // go on in the bytes not added.
    TextEncoding HeadResult() const;

private:
    unsigned Needed = 0;      // continuation bytes still to come
    unsigned char Low = 0x80; // the range of the next one
    unsigned char High = 0xBF;
    bool Bad = false;
    bool HighSeen = false;
};

// Whether text is valid UTF-8 (no overlong forms, no surrogates, nothing
// beyond U+10FFFF). ASCII is valid UTF-8.
bool IsUtf8(std::string_view text);

// The encoding of a whole text held in memory.
TextEncoding EncodingOf(std::string_view text);
// The encoding a text's head points to, when only its head is read.
TextEncoding EncodingOfHead(std::string_view head);

// Text in encoding as UTF-8, for display and for file names.
std::string AsUtf8(std::string_view text, TextEncoding encoding);

// One of the program's own fixed texts (UTF-8) in encoding.
std::string FixedText(const char *utf8, TextEncoding encoding);

} // namespace segmora
