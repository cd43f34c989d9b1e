#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/LineBreaks.h"
#include "engine/RegularFile.h"
#include "engine/TextEncoding.h"

// The input's other readers, which the division uses beside the text: the
// index made while the text is read, and the reading line by line.
#include "engine/BackgroundIndex.h"
#include "engine/LineByLine.h"

namespace segmora {

// The bytes of the input read at a time: small enough to stay in the cache
// while they are counted, large enough that reading costs few calls.
constexpr size_t InputPiece = size_t{1} << 20;

class LineCursor;

// The loaded input, as the division and the input view read it. Loaded as
// text (LoadWhole, OpenWhole), it is the text of the file up to its first 0
// byte: it stays in the file (kept open, so a rename or removal of the file
// changes nothing) and is read in pieces, so its size costs no memory; an
// index taken while loading tells where each piece of the file begins in
// lines. Loaded line by line (LoadLineByLine, for a file that is no text),
// its lines are held. No line holds a line-break byte.
class InputText {
public:
    void Clear();
    bool Empty() const { return FromFile() ? Length == 0 : Count == 0; }
    // Whether the text is read from its file: false after LoadWhole or
    // OpenWhole when the file could not be opened or read (an empty file
    // is read from its file), and for lines taken line by line.
    bool FromFile() const { return File != nullptr || !ClosedPath.empty(); }
    // Lets go of the file (a run is over: a removable disk holding it can
    // be taken out). The text stays as it is: each cursor, and so each call
    // of Lines, opens the file again by its name, and reads nothing when
    // the name has come to hold another file, or one of another size.
    void CloseFile();
    // 0 for a text opened to be read once (OpenWhole), whose lines are
    // found only as a cursor reads them.
    size_t LineCount() const { return Count; }
    bool LinesCounted() const { return Counted; }
    // The text's bytes; for a text opened to be read once, the file's size
    // (its first 0 byte, if any, is found as it is read).
    std::uint64_t Size() const { return FromFile() ? Length : Storage.size(); }

    // The text's encoding, once it is known: at once for a text counted or
    // held, for a text read once when a cursor has read it (TakeEndFrom) or
    // when asked for early (DecideEncoding).
    bool EncodingKnown() const { return EncodingDecided; }
    TextEncoding Encoding() const { return DecidedEncoding; }
    // A UTF-8 text that begins with a byte-order mark, which belongs to no
    // line: the first line begins after it.
    bool StartsWithBom() const {
        return EncodingDecided && DecidedEncoding == TextEncoding::Utf8 && BomFirst;
    }

    // When the text ended at a NUL byte and bytes other than NUL follow it
    // (data the division leaves out): the NUL's position, counted from 1, and
    // the bytes after it to the end of the file. 0 and 0 otherwise, also for
    // a file padded with NUL bytes only.
    std::uint64_t NulPosition() const { return CutAt; }
    // The errno of a read that failed while the text was loaded or counted
    // (LoadWhole, OpenWhole, CountNow), which left it empty; 0 when none did.
    int ReadError() const { return ReadErrno; }
    // Whether the file was found shorter than when it was opened, as it was
    // loaded or counted.
    bool ShrankWhileRead() const { return Shrank; }
    std::uint64_t BytesNotRead() const { return NotRead; }

    // Lines first to first + count - 1 (counted from 0; fewer at the end),
    // each cut to at most maxBytes bytes: for display, from any place in the
    // text, reading no more of the file than one piece and the lines asked
    // for. Nothing for a text opened to be read once. wholeLengths, when
    // given, receives each line's length before the cut.
    std::vector<std::string> Lines(size_t first, size_t count, size_t maxBytes,
                                   std::vector<std::uint64_t> *wholeLengths = nullptr) const;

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
    void Index(std::shared_ptr<RegularFile> file, std::uint64_t size,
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

    std::shared_ptr<RegularFile> File; // the file of a text loaded as text
    // After CloseFile: the path it was opened by, and the file as it was
    // then (the path must still name it when opened again).
    std::string Path;
    std::string ClosedPath;
    RegularFile::Identity ClosedFile;
    std::uint64_t Length = 0; // its bytes, up to the first 0 byte
    std::vector<Mark> Marks;  // one a piece, in order
    std::string Storage;      // the lines taken line by line
    size_t Count = 0;
    bool Counted = true;
    bool LoneCr = false;
    std::uint64_t CutAt = 0;
    std::uint64_t NotRead = 0;
    TextEncoding DecidedEncoding = TextEncoding::Cp932;
    bool EncodingDecided = false;
    bool BomFirst = false; // the text's first bytes are a byte-order mark
    int ReadErrno = 0;
    bool Shrank = false;
};

// Reads the lines of a text in order, from the first or from a given one.
// A line is a view that stays valid until the next call of Next; a text read
// from its file is read a piece at a time into the cursor's own buffer,
// which grows only to hold the longest line, or, with linesInPieces, never
// grows: a line that fills the buffer is given in pieces of at most
// InputPiece bytes, each but the last with LineGoesOn set and no break.
class LineCursor {
public:
    explicit LineCursor(const InputText &text, size_t firstLine = 0, bool linesInPieces = false);
    LineCursor(const LineCursor &) = delete;
    LineCursor &operator=(const LineCursor &) = delete;

    // The next line, or false after the last.
    bool Next(std::string_view &line) {
        // The common case inline: a line that ends in LF (or CR LF) within
        // the buffer, in a text without lone CRs (so without LF CR CR
        // either), with the two bytes after the LF read already.
        if (!LoneCr) {
            if (const char *lf = FindLf(); lf != nullptr && End - lf > 2) {
                const char *stop = lf > Unread && lf[-1] == '\r' ? lf - 1 : lf;
                line = std::string_view(Unread, static_cast<size_t>(stop - Unread));
                LastBreak = std::string_view(stop, static_cast<size_t>(lf + 1 - stop));
                Unread = lf + 1;
                GoesOn = false;
                return true;
            }
        }
        return NextSlowly(line);
    }
    // The line-break bytes after the line Next gave last, as they stand in
    // the input, right after it ("\r\n", "\n\r\r", "\n", "\r", or "" for
    // the last line of a text that ends without a break). A line taken line
    // by line is followed by "\n".
    std::string_view Break() const { return LastBreak; }
    // Whether the line Next gave last was a piece of a longer line, whose
    // next piece the next call of Next gives (only with linesInPieces).
    bool LineGoesOn() const { return GoesOn; }
    // Next, for a whole line: the pieces after the first are passed over.
    bool SkipLine();
    // Passes over the lines, from where the cursor stands and as far as the
    // buffer holds them whole, that need no look of their own: lines that
    // end in CR LF, begin with a byte above 0x20 other than "%", "&" and
    // 0xEF (which begins a UTF-8 byte-order mark), and hold no lead byte
    // (nor, with noP, a "P" or "p", which every sub-program call needs).
    // Gives their bytes, breaks included, and how many lines they are; 0,
    // and nothing passed, when the next line is none such. Break() is then
    // the last one's CR LF. Most lines of a program are such lines, and
    // passing over 64 bytes at a time costs far less than a line at a time.
    size_t NextPlainLines(std::string_view &bytes, char lead, bool noP = false);

    // Whether the text ended before its end as the cursor was made: a read
    // failed (ReadError tells its errno), or the file was shorter by then
    // (ReadError 0). The lines given are then all there is.
    bool CutShort() const { return Short; }
    int ReadError() const { return ReadErrno; }

    // Called before the cursor's buffer changes, when views into it (from
    // earlier calls) are about to become invalid (with two buffers: views
    // given since the refill before, which stay valid until beforeReuse).
    std::function<void()> BeforeRefill;
    // Reads into two buffers in turn, so that the views into one stay valid
    // while the next is read and scanned: until beforeReuse returns, which
    // is called before a buffer is filled again (after BeforeRefill), once
    // the views given before the refill before the last one may change.
    // To be called before the first line is read.
    void UseTwoBuffers(std::function<void()> beforeReuse);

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
    // At least count bytes after Unread in the buffer, reading more if need be;
    // false when the text ends first.
    bool Ensure(size_t count);
    // Starts at a mark of the index: settles the break open there and gives
    // the number of the line that begins where the cursor then stands.
    size_t StartAt(const InputText::Mark &mark);
    // For a text opened to be read once: looks at bytes just read for the
    // 0 byte that ends the text and for a lone CR; gives the bytes up to the
    // 0 byte.
    size_t Inspect(const char *fresh, size_t length);

    // The next LF at or after Unread in the buffer, or nullptr. Short lines are
    // the rule, so the LFs of 64 bytes at a time are found at once (a bit a
    // byte) and taken one by one.
    const char *FindLf() {
#if defined(__SSE2__)
        // Block is the 64 bytes whose LFs Bits holds; the bytes from Unread to
        // Block, when Unread is before it, hold no LF.
        if (Block == nullptr || Unread >= Block + 64 || Unread + 64 <= Block) {
            Block = Unread;
            if (End - Block < 64) {
                Block = nullptr;
                return Unread == End ? nullptr
                                     : static_cast<const char *>(std::memchr(
                                           Unread, '\n', static_cast<size_t>(End - Unread)));
            }
            Bits = LfBits(Block);
        }
        for (;;) {
            const std::uint64_t left =
                Unread > Block ? Bits & (~std::uint64_t{0} << (Unread - Block)) : Bits;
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
        return Unread == End ? nullptr
                             : static_cast<const char *>(
                                   std::memchr(Unread, '\n', static_cast<size_t>(End - Unread)));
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

    // Gives the bytes from Unread to stop as a piece of a line that goes on.
    bool GivePiece(std::string_view &line, const char *stop);
    bool BufferFull() const {
        return Unread == Buffer.get() && static_cast<size_t>(End - Unread) == Capacity;
    }

    bool InPieces = false;
    bool GoesOn = false;
    bool Short = false;
    int ReadErrno = 0;
    const char *Unread = nullptr; // the next unread byte
    const char *End = nullptr;    // the end of what the buffer holds
    std::string_view LastBreak;
    // Reading from the file.
    std::shared_ptr<RegularFile> File;
    std::uint64_t FileOffset = 0; // of the byte after the buffer's content
    std::uint64_t TextEnd = 0;
    std::unique_ptr<char[]> Buffer;
    size_t Capacity = 0;
    // With two buffers: the one filled before, which views may still point
    // into while BeforeReuse has not been called for it.
    bool TwoBuffers = false;
    std::unique_ptr<char[]> Spare;
    size_t SpareCapacity = 0;
    std::function<void()> BeforeReuse;
    bool LoneCr = false;
    // A text opened to be read once is looked at as it is read.
    bool Uncounted = false;
    bool NulFound = false;
    char LastRead = '\n'; // the last byte read before the latest piece
    std::uint64_t FileSize = 0;
    EncodingCheck Check; // of the bytes read, for a text read once
};

// Loads the text of the whole file, up to its first 0 byte, indexed in one pass (the file is read
// in pieces and kept open). Leaves the text empty when the file cannot be opened, sized or read, or
// is no regular file. onPiece, when given, is called after each piece read, so that a caller can
// keep a window alive while a large file is indexed.
void LoadWhole(const std::string &path, InputText &view, const std::function<void()> &onPiece = {});

// Loads the text of the whole file too, for a text read once from its first line (a run of
// the command line): the file is opened and kept open, and nothing else is
// read yet, so that the text's bytes are read only once: its lines, its end
// at a 0 byte and its lone CRs are found as a cursor reads it. A text that is
// empty (or begins with a 0 byte) is loaded as LoadWhole loads it.
void OpenWhole(const std::string &path, InputText &view);

// NextPlainLines looks at 32 bytes at a time with AVX2 where the processor
// has it, at 16 otherwise. The tests turn AVX2 off and on again to check
// both ways (set only while no text is read); gives whether it is used.
bool UsePlainScanAvx2(bool use);

} // namespace segmora
