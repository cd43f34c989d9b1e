#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/TextEncoding.h"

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

class LineCursor;

// An open file, shared by the text loaded from it and every cursor on it.
class OpenFile {
public:
    explicit OpenFile(int fd) : Fd(fd) {}
    ~OpenFile();
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    const int Fd;
};

// The loaded input, as the division and the input view read it. Loaded the
// first way, it is the text of the file up to its first 0 byte: it stays in
// the file (kept open, so a rename or removal of the file changes nothing)
// and is read in pieces, so its size costs no memory; an index taken while
// loading tells where each piece of the file begins in lines. Loaded the
// second way (line by line, for a file that is no text), its lines are held.
// No line holds a line-break byte.
class InputText {
public:
    void Clear();
    bool Empty() const { return File ? Length == 0 : Count == 0; }
    // Whether the text is read from its file: false after LoadWhole or
    // OpenWhole when the file could not be opened or read (an empty file
    // is read from its file), and for lines taken line by line.
    bool FromFile() const { return File != nullptr; }
    // 0 for a text opened to be read once (OpenWhole), whose lines are
    // found only as a cursor reads them.
    size_t LineCount() const { return Count; }
    bool LinesCounted() const { return Counted; }
    // The text's bytes; for a text opened to be read once, the file's size
    // (its first 0 byte, if any, is found as it is read).
    std::uint64_t Size() const { return File ? Length : Storage.size(); }

    // The text's encoding, once it is known: at once for a text counted or
    // held, for a text read once when a cursor has read it (TakeEndFrom) or
    // when asked for early (DecideEncoding).
    bool EncodingKnown() const { return Known; }
    TextEncoding Encoding() const { return Enc; }
    // A UTF-8 text that begins with a byte-order mark, which belongs to no
    // line: the first line begins after it.
    bool StartsWithBom() const { return Known && Enc == TextEncoding::Utf8 && BomFirst; }

    // When the text ended at a NUL byte and bytes other than NUL follow it
    // (data the division leaves out): the NUL's position, counted from 1, and
    // the bytes from it to the end of the file. 0 and 0 otherwise, also for
    // a file padded with NUL bytes only.
    std::uint64_t NulPosition() const { return CutAt; }
    std::uint64_t BytesNotRead() const { return NotRead; }

    // Lines first to first + count - 1 (counted from 0; fewer at the end),
    // each cut to at most maxBytes bytes: for display, from any place in the
    // text, reading no more of the file than one piece and the lines asked
    // for. Nothing for a text opened to be read once.
    std::vector<std::string> Lines(size_t first, size_t count, size_t maxBytes) const;

    // Takes the given lines (free of line breaks and 0 bytes, none empty),
    // each followed by LF in storage.
    void SetLines(std::string storage, size_t lineCount);

    // For a text opened to be read once: counts and indexes it here and
    // now, as LoadWhole does.
    void CountNow();

    // For a text opened to be read once: takes from the cursor that read it
    // where the text ended, so that NulPosition and BytesNotRead tell of a
    // 0 byte the cursor came to, and, when the cursor read the whole text,
    // its encoding.
    void TakeEndFrom(const LineCursor &cursor);
    // For a text opened to be read once whose encoding is needed before the
    // cursor has read it all: reads the rest of it after the cursor.
    void DecideEncoding(const LineCursor &cursor);

private:
    friend class LineCursor;
    friend void LoadWhole(const std::string &, InputText &, const std::function<void()> &);
    friend void OpenWhole(const std::string &, InputText &);
    friend class BackgroundIndex;

    // Counts and indexes the text of an open file of size bytes.
    void Index(std::shared_ptr<OpenFile> file, std::uint64_t size,
               const std::function<void()> &onPiece);

    // Where a piece of the file begins, in lines: the piece at Offset, with
    // Breaks line breaks counted before it, a break open there (its next
    // bytes may belong to it), or a line beginning there (AtLineStart).
    struct Mark {
        std::uint64_t Offset;
        size_t Breaks;
        LineBreakCounter::Open OpenBreak;
        bool AtLineStart;
    };

    std::shared_ptr<OpenFile> File; // the first way's text
    std::uint64_t Length = 0;       // its bytes, up to the first 0 byte
    std::vector<Mark> Marks;        // one a piece, in order
    std::string Storage;            // the second way's lines
    size_t Count = 0;
    bool Counted = true;
    bool LoneCr = false;
    std::uint64_t CutAt = 0;
    std::uint64_t NotRead = 0;
    TextEncoding Enc = TextEncoding::Cp932;
    bool Known = false;
    bool BomFirst = false; // the text's first bytes are a byte-order mark
};

// Reads the lines of a text in order, from the first or from a given one.
// A line is a view that stays valid until the next call of Next; a text read
// from its file is read a piece at a time into the cursor's own buffer,
// which grows only to hold the longest line.
class LineCursor {
public:
    explicit LineCursor(const InputText &text, size_t firstLine = 0);
    LineCursor(const LineCursor &) = delete;
    LineCursor &operator=(const LineCursor &) = delete;

    // The next line, or false after the last.
    bool Next(std::string_view &line) {
        // The common case inline: a line that ends in LF (or CR LF) within
        // the buffer, in a text without lone CRs (so without LF CR CR
        // either), with the two bytes after the LF read already.
        if (!LoneCr) {
            if (const char *lf = FindLf(); lf != nullptr && End - lf > 2) {
                const char *stop = lf > P && lf[-1] == '\r' ? lf - 1 : lf;
                line = std::string_view(P, static_cast<size_t>(stop - P));
                LastBreak = std::string_view(stop, static_cast<size_t>(lf + 1 - stop));
                P = lf + 1;
                return true;
            }
        }
        return NextSlowly(line);
    }
    // The line-break bytes after the line Next gave last, as they stand in
    // the input, right after it ("\r\n", "\n\r\r", "\n", "\r", or "" for
    // the last line of a text that ends without a break). A line of the
    // second way is followed by "\n".
    std::string_view Break() const { return LastBreak; }

    // Called before the cursor's buffer changes, when views into it (from
    // earlier calls) are about to become invalid.
    std::function<void()> BeforeRefill;

    // The bytes of the file read so far.
    std::uint64_t BytesRead() const { return FileOffset; }
    // Whether the bytes read so far of a text read once are no UTF-8, and
    // so the whole text is none.
    bool ReadNoUtf8() const { return Check.Invalid(); }
    // For a text opened to be read once: the offset of the 0 byte that ended
    // it, once the cursor has come to one; the file's size otherwise.
    std::uint64_t TextEndFound() const { return TextEnd; }
    bool EndedAtNul() const { return NulFound; }

private:
    friend class InputText;
    bool NextSlowly(std::string_view &line);
    bool Refill();
    // At least count bytes after P in the buffer, reading more if need be;
    // false when the text ends first.
    bool Ensure(size_t count);
    // Starts at a mark of the index: settles the break open there and gives
    // the number of the line that begins where the cursor then stands.
    size_t StartAt(const InputText::Mark &mark);
    // For a text opened to be read once: looks at bytes just read for the
    // 0 byte that ends the text and for a lone CR; gives the bytes up to the
    // 0 byte.
    size_t Inspect(const char *fresh, size_t length);

    // The next LF at or after P in the buffer, or nullptr. Short lines are
    // the rule, so the LFs of 64 bytes at a time are found at once (a bit a
    // byte) and taken one by one.
    const char *FindLf() {
#if defined(__SSE2__)
        // Block is the 64 bytes whose LFs Bits holds; the bytes from P to
        // Block, when P is before it, hold no LF.
        if (Block == nullptr || P >= Block + 64 || P + 64 <= Block) {
            Block = P;
            if (End - Block < 64) {
                Block = nullptr;
                return P == End ? nullptr
                                : static_cast<const char *>(
                                      std::memchr(P, '\n', static_cast<size_t>(End - P)));
            }
            Bits = LfBits(Block);
        }
        for (;;) {
            const std::uint64_t left = P > Block ? Bits & (~std::uint64_t{0} << (P - Block)) : Bits;
            if (left != 0)
                return Block + __builtin_ctzll(left);
            Block += 64;
            if (End - Block < 64) {
                // The last bytes of the buffer: searched plainly.
                const char *from = Block;
                Block = nullptr;
                return from == End ? nullptr
                                   : static_cast<const char *>(
                                         std::memchr(from, '\n', static_cast<size_t>(End - from)));
            }
            Bits = LfBits(Block);
        }
#endif
        return P == End
                   ? nullptr
                   : static_cast<const char *>(std::memchr(P, '\n', static_cast<size_t>(End - P)));
    }
#if defined(__SSE2__)
    static std::uint64_t LfBits(const char *at) {
        const __m128i lf = _mm_set1_epi8('\n');
        std::uint64_t bits = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16 * k));
            bits |= static_cast<std::uint64_t>(
                        static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))))
                    << (16 * k);
        }
        return bits;
    }
#endif
    const char *Block = nullptr; // the 64 bytes whose LFs Bits holds
    std::uint64_t Bits = 0;

    const char *P = nullptr;   // the next unread byte
    const char *End = nullptr; // the end of what the buffer holds
    std::string_view LastBreak;
    // Reading from the file.
    std::shared_ptr<OpenFile> File;
    std::uint64_t FileOffset = 0; // of the byte after the buffer's content
    std::uint64_t TextEnd = 0;
    std::unique_ptr<char[]> Buffer;
    size_t Capacity = 0;
    bool LoneCr = false;
    // A text opened to be read once is looked at as it is read.
    bool Uncounted = false;
    bool NulFound = false;
    char LastRead = '\n'; // the last byte read before the latest piece
    std::uint64_t FileSize = 0;
    EncodingCheck Check; // of the bytes read, for a text read once
};

// The lines of a text held in memory, broken as the first way breaks an
// input's text: the text ends before its first 0 byte, and a break at its
// very end begins no further line. (For a look at a file's head.)
std::vector<std::string_view> LinesOf(std::string_view text);

// The first way of reading: the text of the whole file, up to its first 0
// byte, indexed in one pass (the file is read in pieces and kept open).
// Leaves the text empty when the file cannot be opened, sized or read, or is
// no regular file. onPiece, when given, is called after each piece read, so
// that a caller can keep a window alive while a large file is indexed.
void LoadWhole(const std::string &path, InputText &view, const std::function<void()> &onPiece = {});

// The first way again, for a text read once from its first line (a run of
// the command line): the file is opened and kept open, and nothing else is
// read yet, so that the text's bytes are read only once: its lines, its end
// at a 0 byte and its lone CRs are found as a cursor reads it. A text that is
// empty (or begins with a 0 byte) is loaded as LoadWhole loads it.
void OpenWhole(const std::string &path, InputText &view);

// Counts and indexes a text opened to be read once (OpenWhole) on a thread
// of its own while the division reads the text: a window can show the whole
// text, and its line count as the progress maximum, soon after a run starts,
// and the run need not wait for a counting pass first. Destroying the
// builder stops its thread.
class BackgroundIndex {
public:
    explicit BackgroundIndex(const InputText &text);
    ~BackgroundIndex();
    BackgroundIndex(const BackgroundIndex &) = delete;
    BackgroundIndex &operator=(const BackgroundIndex &) = delete;

    bool Ready() const { return Done.load(std::memory_order_acquire); }
    // Waits for the index and gives it to text, the text it was started on,
    // which then reads as a text loaded by LoadWhole. Throws what ended the
    // thread (MemoryError).
    void MoveInto(InputText &text);

private:
    std::atomic<bool> Stop{false};
    std::atomic<bool> Done{false};
    InputText Result;
    std::exception_ptr Failure;
    std::thread Worker;
};

// The second way, as a Windows C runtime text stream reads a file: every CR
// byte is dropped, a Ctrl-Z byte ends the file, and the text is taken in
// pieces of at most 499 bytes up to and including the next LF. Of each piece
// the bytes before its first 0 byte are kept, a final LF is dropped, and what
// remains, if anything, becomes a line. A file that cannot be read gives no
// lines. Replaces whatever the view held (the run calls it on an empty view).
// The lines are held in memory (MemoryError when they do not fit).
void LoadLineByLine(const std::string &path, InputText &view);

// Reads a whole regular file into memory, feeding counter (when given) piece
// by piece; false when it cannot be opened or read, or is no regular file;
// MemoryError when it does not fit in memory. (For small files such as the
// settings file; the input is never read this way.)
bool ReadWholeFile(const std::string &path, std::unique_ptr<char[]> &buffer, size_t &size,
                   LineBreakCounter *counter = nullptr);

} // namespace segmora
