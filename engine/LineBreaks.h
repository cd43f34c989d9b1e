#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace segmora {

// Line breaks: CR LF is one break, and so is LF CR CR (as many controls punch
// the end of a block); any other CR or LF is a break of its own. A text is
// broken into breaks from its start on, so that in LF CR CR LF CR CR each
// LF begins a break of three bytes.
//
// Counts the line breaks of a text that arrives in pieces, so that a large
// file is counted while each piece it reads is still in the cache. The text
// ends before its first 0 byte.
class LineBreakCounter {
public:
    // A break that the next bytes may still lengthen: a CR (to CR LF), an LF
    // (to LF CR CR), an LF CR (to LF CR CR).
    enum class Open : unsigned char { None, Cr, Lf, LfCr };

    void Add(const char *piece, size_t length);
    // The line count of the text added so far; a break at the very end
    // begins no further line.
    size_t LineCount() const;
    // Breaks so far, each counted at its first byte; the CR of an open LF CR
    // counts as a break of its own until a second CR joins it to the LF.
    size_t Breaks() const { return Count; }
    // Whether the text holds a CR that does not begin a CR LF (a lone CR,
    // or the CRs of LF CR CR).
    bool HasLoneCr() const { return Exact || Cr > CrLf; }
    size_t TextLength() const { return Length; }
    bool EndedAtNul() const { return Ended; }
    // Where the text added so far ends: inside an open break, at the start
    // of a line (or of the text), or inside a line.
    Open OpenBreak() const { return State; }
    bool AtLineStart() const { return State == Open::None && LineStart; }

private:
    void Step(unsigned char byte);
    void StateFromTail();

    size_t Count = 0;
    size_t Cr = 0, CrLf = 0; // CRs, and CRs followed by LF, while not Exact
    size_t Length = 0;
    Open State = Open::None;
    bool LineStart = true;
    // Once a CR follows a CR, which LF CR CR needs, the text is counted
    // byte by byte from there on, exactly.
    bool Exact = false;
    bool Ended = false;       // a 0 byte was seen
    char Tail[3] = {0, 0, 0}; // the last three bytes added, the last last
};

// Whether a CR stands in the bytes that is followed by a byte other than LF
// (a CR last is left to the caller, who knows what follows it).
bool HasLoneCr(const char *bytes, size_t length);

// The lines of a text held in memory, broken as an input read as text is
// broken: the text ends before its first 0 byte, and a break at its very end
// begins no further line. (For a look at a file's head.)
std::vector<std::string_view> LinesOf(std::string_view text);

} // namespace segmora
