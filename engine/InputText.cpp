#include "engine/InputText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/FileError.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace segmora {
namespace {

// The bytes to read at a time from a file of size bytes: a piece, or less
// for a small file, so that a small file costs no large buffer.
size_t PieceFor(std::uint64_t size) {
    return static_cast<size_t>(
        std::min<std::uint64_t>(InputPiece, std::max<std::uint64_t>(size, 4096)));
}

// Whether a byte other than 0 stands in the file from offset to size. Holes
// of a sparse file are passed over without reading them. buffer holds
// PieceFor(size) bytes.
bool DataAfter(const RegularFile &file, std::uint64_t offset, std::uint64_t size, char *buffer) {
    while (offset < size) {
        const std::optional<std::uint64_t> data = file.DataFrom(offset);
        if (!data)
            return false; // nothing but holes up to the end
        offset = *data;
        const size_t want =
            static_cast<size_t>(std::min<std::uint64_t>(PieceFor(size), size - offset));
        const ssize_t got = file.ReadAt(buffer, want, offset);
        if (got <= 0)
            return false;
        for (ssize_t k = 0; k < got; ++k)
            if (buffer[k] != 0)
                return true;
        offset += static_cast<std::uint64_t>(got);
    }
    return false;
}

} // namespace

void InputText::Clear() {
    File.reset();
    Path.clear();
    ClosedPath.clear();
    Length = 0;
    Marks.clear();
    Storage.clear();
    Storage.shrink_to_fit();
    Count = 0;
    Counted = true;
    LoneCr = false;
    CutAt = NotRead = 0;
    DecidedEncoding = TextEncoding::Cp932;
    EncodingDecided = false;
    BomFirst = false;
    ReadErrno = 0;
    Shrank = false;
}

void InputText::CloseFile() {
    if (!File)
        return;
    ClosedPath = Path;
    ClosedFile = File->Id();
    File.reset();
}

void InputText::CountNow() {
    if (File && !Counted)
        Index(File, Length, {});
}

void InputText::TakeEndFrom(const LineCursor &cursor) {
    if (!File || Counted)
        return;
    if (!EncodingDecided && cursor.FileOffset >= cursor.TextEnd) {
        DecidedEncoding = cursor.Check.Result();
        EncodingDecided = true;
    }
    if (!cursor.NulFound)
        return;
    Length = cursor.TextEnd;
    // As when the text is counted: a word only when data follows the 0 byte.
    const std::unique_ptr<char[]> buffer = AllocateBuffer(PieceFor(cursor.FileSize));
    if (DataAfter(*File, Length, cursor.FileSize, buffer.get())) {
        CutAt = Length + 1;
        NotRead = cursor.FileSize - Length - 1;
    }
}

void InputText::DecideEncoding(const LineCursor &cursor) {
    if (EncodingDecided || !File || Counted)
        return;
    // The cursor has checked what it read; the rest is checked here, up to
    // the text's end (its first 0 byte), or until it is not UTF-8.
    EncodingCheck check = cursor.Check;
    const size_t piece = PieceFor(cursor.TextEnd);
    const std::unique_ptr<char[]> buffer = AllocateBuffer(piece);
    for (std::uint64_t offset = cursor.FileOffset; offset < cursor.TextEnd && !check.Invalid();) {
        const size_t want =
            static_cast<size_t>(std::min<std::uint64_t>(piece, cursor.TextEnd - offset));
        const ssize_t got = File->ReadAt(buffer.get(), want, offset);
        // A text that cannot be read to its end decides nothing: the run
        // fails on it (ReadError, ShrankWhileRead) rather than naming files
        // by the part it had.
        if (got < 0) {
            ReadErrno = errno;
            return;
        }
        if (got == 0) {
            Shrank = true;
            return;
        }
        size_t length = static_cast<size_t>(got);
        const void *nul = std::memchr(buffer.get(), 0, length);
        if (nul)
            length = static_cast<size_t>(static_cast<const char *>(nul) - buffer.get());
        check.Add(buffer.get(), length);
        if (nul)
            break;
        offset += static_cast<std::uint64_t>(got);
    }
    DecidedEncoding = check.Result();
    EncodingDecided = true;
}

void InputText::SetLines(std::string storage, size_t lineCount) {
    Clear();
    // Each line is followed by LF; a byte-order mark of a UTF-8 text
    // belongs to no line, and a first line that was nothing else goes.
    DecidedEncoding = EncodingOf(storage);
    EncodingDecided = true;
    if (DecidedEncoding == TextEncoding::Utf8 && storage.compare(0, Utf8Bom.size(), Utf8Bom) == 0) {
        storage.erase(0, Utf8Bom.size());
        if (!storage.empty() && storage.front() == '\n') {
            storage.erase(0, 1);
            --lineCount;
        }
    }
    Storage = std::move(storage);
    Count = lineCount;
}

std::vector<std::string> InputText::Lines(size_t first, size_t count, size_t maxBytes,
                                          std::vector<std::uint64_t> *wholeLengths) const {
    std::vector<std::string> lines;
    if (wholeLengths)
        wholeLengths->clear();
    if (first >= Count)
        return lines;
    LineCursor cursor(*this, first, true);
    std::string_view line;
    for (size_t k = first; lines.size() < count && cursor.Next(line); ++k) {
        if (k == 0 && StartsWithBom() && FromFile())
            line.remove_prefix(Utf8Bom.size());
        std::string &text = lines.emplace_back(line.substr(0, maxBytes));
        std::uint64_t whole = line.size();
        while (cursor.LineGoesOn() && cursor.Next(line)) {
            whole += line.size();
            if (text.size() < maxBytes)
                text.append(line.substr(0, maxBytes - text.size()));
        }
        if (wholeLengths)
            wholeLengths->push_back(whole);
    }
    return lines;
}

LineCursor::LineCursor(const InputText &text, size_t firstLine, bool linesInPieces)
    : InPieces(linesInPieces), File(text.File) {
    if (!File && !text.ClosedPath.empty()) {
        File = std::make_shared<RegularFile>(text.ClosedPath);
        if (!File->IsOpen() || !(File->Id() == text.ClosedFile)) {
            File.reset(); // another file now: nothing to read
            static const char nothing = 0;
            Unread = End = &nothing;
            return;
        }
    }
    if (!File) {
        // Lines taken line by line, held: each followed by LF.
        Unread = text.Storage.data();
        End = Unread + text.Storage.size();
        for (size_t k = 0; k < firstLine && Unread < End; ++k) {
            const void *lf = std::memchr(Unread, '\n', static_cast<size_t>(End - Unread));
            Unread = lf ? static_cast<const char *>(lf) + 1 : End;
        }
        return;
    }
    TextEnd = text.Length;
    LoneCr = text.LoneCr;
    Uncounted = !text.Counted;
    FileSize = text.Length;
    Capacity = std::min<std::uint64_t>(InputPiece, std::max<std::uint64_t>(TextEnd, 1));
    Buffer = AllocateBuffer(Capacity);
    Unread = End = Buffer.get();
    if (firstLine == 0 || text.Marks.empty())
        return;

    // Start at the last piece from which the line can be reached: the
    // number of the first line that begins there is at most its breaks, one
    // more when a line runs across the mark.
    size_t chosen = 0;
    for (size_t m = 0; m < text.Marks.size(); ++m) {
        const InputText::Mark &mark = text.Marks[m];
        const bool inLine = mark.OpenBreak == LineBreakCounter::Open::None && !mark.AtLineStart;
        if (mark.Breaks + (inLine ? 1 : 0) > firstLine)
            break;
        chosen = m;
    }
    for (size_t reached = StartAt(text.Marks[chosen]); reached < firstLine && SkipLine();
         ++reached) {
    }
}

void LineCursor::UseTwoBuffers(std::function<void()> beforeReuse) {
    if (!File)
        return; // lines held: no buffer
    TwoBuffers = true;
    BeforeReuse = std::move(beforeReuse);
}

bool LineCursor::SkipLine() {
    std::string_view skipped;
    if (!Next(skipped))
        return false;
    while (GoesOn && Next(skipped)) {
    }
    return true;
}

bool LineCursor::GivePiece(std::string_view &line, const char *stop) {
    line = std::string_view(Unread, static_cast<size_t>(stop - Unread));
    LastBreak = std::string_view(stop, 0);
    Unread = stop;
    GoesOn = true;
    return true;
}

size_t LineCursor::StartAt(const InputText::Mark &mark) {
    FileOffset = mark.Offset;
    using Open = LineBreakCounter::Open;
    switch (mark.OpenBreak) {
    case Open::None:
        if (!mark.AtLineStart) {
            SkipLine(); // the end of the line begun before the mark
            return mark.Breaks + 1;
        }
        return mark.Breaks;
    case Open::Cr: // CR, and an LF here belongs to it
        if (Ensure(1) && *Unread == '\n')
            ++Unread;
        return mark.Breaks;
    case Open::Lf: // LF, and two CRs here belong to it
        if (Ensure(2) && Unread[0] == '\r' && Unread[1] == '\r')
            Unread += 2;
        return mark.Breaks;
    case Open::LfCr: // LF CR: a CR here makes them one break, an LF a CR LF
        if (Ensure(1) && *Unread == '\r') {
            ++Unread;
            return mark.Breaks - 1;
        }
        if (Ensure(1) && *Unread == '\n')
            ++Unread;
        return mark.Breaks;
    }
    return mark.Breaks;
}

bool LineCursor::Ensure(size_t count) {
    while (static_cast<size_t>(End - Unread) < count)
        if (!Refill())
            return false;
    return true;
}

bool LineCursor::Refill() {
    if (!File || FileOffset >= TextEnd)
        return false;
    if (BeforeRefill)
        BeforeRefill();
    Block = nullptr;
    // What is left of a line moves to the front; a line longer than the
    // buffer makes it grow.
    const size_t kept = static_cast<size_t>(End - Unread);
    if (TwoBuffers) {
        // ... of the other buffer, once the views into it are done with.
        if (Spare && BeforeReuse)
            BeforeReuse();
        const size_t wanted = kept == Capacity ? Capacity * 2 : Capacity;
        if (SpareCapacity < wanted) {
            Spare = AllocateBuffer(wanted);
            SpareCapacity = wanted;
        }
        if (kept > 0)
            std::memcpy(Spare.get(), Unread, kept);
        std::swap(Buffer, Spare);
        std::swap(Capacity, SpareCapacity);
    } else if (kept == Capacity) {
        std::unique_ptr<char[]> larger = AllocateBuffer(Capacity * 2);
        std::memcpy(larger.get(), Unread, kept);
        Buffer = std::move(larger);
        Capacity *= 2;
    } else if (kept > 0) {
        std::memmove(Buffer.get(), Unread, kept);
    }
    Unread = Buffer.get();
    End = Unread + kept;
    const size_t want =
        static_cast<size_t>(std::min<std::uint64_t>(Capacity - kept, TextEnd - FileOffset));
    const ssize_t got = File->ReadAt(Buffer.get() + kept, want, FileOffset);
    if (got <= 0) {
        // The file shrank meanwhile, or cannot be read: the text ends here,
        // short of where it was to end.
        Short = true;
        ReadErrno = got < 0 ? errno : 0;
        TextEnd = FileOffset;
        if (Uncounted && LastRead == '\r')
            LoneCr = true; // the CR that ends the text ends its last line
        return false;
    }
    size_t fresh = static_cast<size_t>(got);
    if (Uncounted)
        fresh = Inspect(Buffer.get() + kept, fresh);
    End += fresh;
    FileOffset += static_cast<std::uint64_t>(fresh);
    return fresh > 0;
}

size_t LineCursor::Inspect(const char *fresh, size_t length) {
    if (const void *nul = std::memchr(fresh, 0, length)) {
        length = static_cast<size_t>(static_cast<const char *>(nul) - fresh);
        NulFound = true;
        TextEnd = FileOffset + length;
    }
    if (!Check.Invalid())
        Check.Add(fresh, length);
    if (!LoneCr && length > 0)
        LoneCr = (LastRead == '\r' && fresh[0] != '\n') || HasLoneCr(fresh, length);
    if (length > 0)
        LastRead = fresh[length - 1];
    if (FileOffset + length >= TextEnd && LastRead == '\r')
        LoneCr = true; // the CR that ends the text ends its last line
    return length;
}

namespace {

// What 64 bytes hold that tells whether lines are plain (NextPlainLines), a
// bit a byte.
struct PlainBits {
    std::uint64_t Lf = 0;
    std::uint64_t Cr = 0;
    std::uint64_t Barred = 0;  // bytes no plain line holds: the lead byte (with noP, "P", "p")
    std::uint64_t NoFirst = 0; // bytes no plain line begins with
};

PlainBits PlainBitsOf(const char *at, char lead, bool noP) {
    PlainBits bits;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i leadByte = _mm_set1_epi8(lead);
    const __m128i percent = _mm_set1_epi8('%');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i bomByte = _mm_set1_epi8(static_cast<char>(0xEF));
    const __m128i blank = _mm_set1_epi8(0x20);
    const __m128i pByte = _mm_set1_epi8('p');
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16 * k));
        const auto mask = [k](__m128i matches) {
            return static_cast<std::uint64_t>(
                       static_cast<std::uint16_t>(_mm_movemask_epi8(matches)))
                   << (16 * k);
        };
        bits.Lf |= mask(_mm_cmpeq_epi8(bytes, lf));
        bits.Cr |= mask(_mm_cmpeq_epi8(bytes, cr));
        bits.Barred |= mask(_mm_cmpeq_epi8(bytes, leadByte));
        if (noP) // "P" or "p"
            bits.Barred |= mask(_mm_cmpeq_epi8(_mm_or_si128(bytes, blank), pByte));
        const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, blank), bytes); // <= 0x20
        bits.NoFirst |= mask(_mm_or_si128(
            _mm_or_si128(controls, _mm_cmpeq_epi8(bytes, percent)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, ampersand), _mm_cmpeq_epi8(bytes, bomByte))));
    }
#else
    for (int k = 0; k < 64; ++k) {
        const auto c = static_cast<unsigned char>(at[k]);
        const std::uint64_t bit = std::uint64_t{1} << k;
        bits.Lf |= c == '\n' ? bit : 0;
        bits.Cr |= c == '\r' ? bit : 0;
        bits.Barred |=
            c == static_cast<unsigned char>(lead) || (noP && (c | 0x20) == 'p') ? bit : 0;
        bits.NoFirst |= c <= 0x20 || c == '%' || c == '&' || c == 0xEF ? bit : 0;
    }
#endif
    return bits;
}

// The bits set in bits: counted here, since the machines the program is
// built for need not have an instruction for it, and a call a block costs
// more than this.
int BitsSet(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((bits * 0x0101010101010101u) >> 56);
}

// A run of plain lines as its blocks of 64 bytes are looked at.
struct PlainRun {
    size_t Lines = 0;
    const char *End = nullptr;    // after the last plain line
    std::uint64_t LineStarts = 1; // the block's first byte begins a line
    std::uint64_t CrBefore = 0;   // the byte before the block is a CR
};

// Takes the bits of the block at block into run; false when a line that
// needs a look begins or goes on in it (the run ends before that line).
inline bool TakeBlock(PlainRun &run, const char *block, const PlainBits &bits) {
    const std::uint64_t starts = (bits.Lf << 1) | run.LineStarts;
    // The first byte that makes its line no plain line: a first byte, a
    // barred byte anywhere, an LF without its CR.
    const std::uint64_t odd =
        (starts & bits.NoFirst) | bits.Barred | (bits.Lf & ~((bits.Cr << 1) | run.CrBefore));
    // The lines that end before it.
    const std::uint64_t ends =
        odd == 0 ? bits.Lf : bits.Lf & ((std::uint64_t{1} << __builtin_ctzll(odd)) - 1);
    if (ends != 0) {
        run.Lines += static_cast<size_t>(BitsSet(ends));
        run.End = block + 64 - __builtin_clzll(ends);
    }
    if (odd != 0)
        return false;
    run.LineStarts = bits.Lf >> 63;
    run.CrBefore = bits.Cr >> 63;
    return true;
}

// Whole blocks of 64 bytes from from, each LF with the two bytes after it
// before end, as Next has it; the few bytes after the last block are left
// to Next.
void TakePlainBlocks(PlainRun &run, const char *from, const char *end, char lead, bool noP) {
    for (const char *block = from; end - block >= 66; block += 64)
        if (!TakeBlock(run, block, PlainBitsOf(block, lead, noP)))
            return;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The package is built for every x86-64 processor, but most have AVX2,
// which looks at 32 bytes where SSE2 looks at 16: on those the blocks are
// looked at with it (chosen as the program runs). The bits are the same.
#define SEGMORA_PLAIN_AVX2 1

__attribute__((target("avx2"))) inline std::uint64_t MaskOf(__m256i matches, int half) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(matches)))
           << (32 * half);
}

__attribute__((target("avx2"))) inline PlainBits PlainBitsOfAvx2(const char *at, char lead,
                                                                 bool noP) {
    PlainBits bits;
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i leadByte = _mm256_set1_epi8(lead);
    const __m256i percent = _mm256_set1_epi8('%');
    const __m256i ampersand = _mm256_set1_epi8('&');
    const __m256i bomByte = _mm256_set1_epi8(static_cast<char>(0xEF));
    const __m256i blank = _mm256_set1_epi8(0x20);
    const __m256i pByte = _mm256_set1_epi8('p');
    for (int half = 0; half < 2; ++half) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 32 * half));
        bits.Lf |= MaskOf(_mm256_cmpeq_epi8(bytes, lf), half);
        bits.Cr |= MaskOf(_mm256_cmpeq_epi8(bytes, cr), half);
        __m256i barred = _mm256_cmpeq_epi8(bytes, leadByte);
        if (noP) // "P" or "p"
            barred =
                _mm256_or_si256(barred, _mm256_cmpeq_epi8(_mm256_or_si256(bytes, blank), pByte));
        bits.Barred |= MaskOf(barred, half);
        const __m256i controls = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, blank), bytes); // <= 0x20
        bits.NoFirst |=
            MaskOf(_mm256_or_si256(_mm256_or_si256(controls, _mm256_cmpeq_epi8(bytes, percent)),
                                   _mm256_or_si256(_mm256_cmpeq_epi8(bytes, ampersand),
                                                   _mm256_cmpeq_epi8(bytes, bomByte))),
                   half);
    }
    return bits;
}

__attribute__((target("avx2"))) void TakePlainBlocksAvx2(PlainRun &run, const char *from,
                                                         const char *end, char lead, bool noP) {
    for (const char *block = from; end - block >= 66; block += 64)
        if (!TakeBlock(run, block, PlainBitsOfAvx2(block, lead, noP)))
            return;
}

bool ProcessorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#else
bool ProcessorHasAvx2() {
    return false;
}
#endif

// Whether NextPlainLines looks at the blocks with AVX2.
std::atomic<bool> PlainScanAvx2{ProcessorHasAvx2()};

} // namespace

bool UsePlainScanAvx2(bool use) {
    use = use && ProcessorHasAvx2();
    PlainScanAvx2.store(use, std::memory_order_relaxed);
    return use;
}

size_t LineCursor::NextPlainLines(std::string_view &bytes, char lead, bool noP) {
    // A lone CR anywhere makes every break worth a look; a piece of a longer
    // line does not begin a line.
    if (LoneCr || GoesOn)
        return 0;
    PlainRun run;
#if defined(SEGMORA_PLAIN_AVX2)
    if (PlainScanAvx2.load(std::memory_order_relaxed))
        TakePlainBlocksAvx2(run, Unread, End, lead, noP);
    else
#endif
        TakePlainBlocks(run, Unread, End, lead, noP);
    if (run.Lines == 0)
        return 0;
    bytes = std::string_view(Unread, static_cast<size_t>(run.End - Unread));
    LastBreak = std::string_view(run.End - 2, 2);
    Unread = run.End;
    Block = nullptr;
    return run.Lines;
}

bool LineCursor::NextSlowly(std::string_view &line) {
    for (;;) {
        // The first CR or LF from Unread; a CR is looked for only in texts that
        // hold one outside a CR LF.
        const size_t left = static_cast<size_t>(End - Unread);
        const char *at = static_cast<const char *>(std::memchr(Unread, '\n', left));
        if (LoneCr) {
            const char *stop = at ? at : End;
            if (const char *cr = static_cast<const char *>(
                    std::memchr(Unread, '\r', static_cast<size_t>(stop - Unread))))
                at = cr;
        }
        if (at) {
            // The break's length may hang on the bytes after it: one after a
            // CR (CR LF), two after an LF (LF CR CR).
            const size_t ahead = *at == '\r' ? 1 : 2;
            if (static_cast<size_t>(End - at) <= ahead && File && FileOffset < TextEnd) {
                if (InPieces && BufferFull())
                    // The break is looked at with the next piece.
                    return GivePiece(line, at > Unread && at[-1] == '\r' ? at - 1 : at);
                Refill();
                continue; // looked at again with what came
            }
            size_t length = 1;
            if (*at == '\r') {
                length = at + 1 < End && at[1] == '\n' ? 2 : 1;
            } else if (at + 2 < End && at[1] == '\r' && at[2] == '\r') {
                length = 3;
            } else if (at > Unread && at[-1] == '\r' && !LoneCr) {
                --at; // CR LF, in a text whose CRs all stand before an LF
                length = 2;
            }
            line = std::string_view(Unread, static_cast<size_t>(at - Unread));
            LastBreak = std::string_view(at, length);
            Unread = at + length;
            GoesOn = false;
            return true;
        }
        // A buffer full of one line: given as a piece, but for a CR at its
        // end, which may begin a break.
        if (InPieces && BufferFull() && FileOffset < TextEnd && File)
            return GivePiece(line, End[-1] == '\r' ? End - 1 : End);
        // A text read once may turn out to hold lone CRs only now: the
        // bytes left are looked at again for them.
        const bool loneCrBefore = LoneCr;
        if (Refill() || LoneCr != loneCrBefore)
            continue;
        if (Unread == End)
            return false;
        // The last line, which ends without a break.
        line = std::string_view(Unread, static_cast<size_t>(End - Unread));
        LastBreak = std::string_view(End, 0);
        Unread = End;
        GoesOn = false;
        return true;
    }
}

void InputText::Index(std::shared_ptr<RegularFile> file, std::uint64_t size,
                      const std::function<void()> &onPiece) {
    const size_t piece = PieceFor(size);
    const std::unique_ptr<char[]> buffer = AllocateBuffer(piece);
    LineBreakCounter counter;
    EncodingCheck check;
    bool bomFirst = false;
    std::vector<Mark> marks;
    std::uint64_t offset = 0;
    while (!counter.EndedAtNul()) {
        marks.push_back({offset, counter.Breaks(), counter.OpenBreak(), counter.AtLineStart()});
        const ssize_t got = file->ReadAt(buffer.get(), piece, offset);
        if (got < 0) {
            ReadErrno = errno;
            return; // unreadable: no text
        }
        if (got == 0) {
            Shrank = offset < size; // shorter than when it was opened
            break;
        }
        const size_t before = counter.TextLength();
        counter.Add(buffer.get(), static_cast<size_t>(got));
        if (!check.Invalid())
            check.Add(buffer.get(), counter.TextLength() - before);
        if (offset == 0)
            bomFirst = std::string_view(buffer.get(), counter.TextLength()).substr(0, 3) == Utf8Bom;
        offset += static_cast<std::uint64_t>(got);
        if (onPiece)
            onPiece();
    }
    File = std::move(file);
    Length = counter.TextLength();
    Marks = std::move(marks);
    Count = counter.LineCount();
    LoneCr = counter.HasLoneCr();
    DecidedEncoding = check.Result();
    EncodingDecided = true;
    BomFirst = bomFirst;
    if (StartsWithBom() && Length == Utf8Bom.size())
        Length = Count = 0; // nothing but the mark: no text
    // The text ends at its first NUL; what follows is worth a word only when
    // it holds data, not when the file is padded with NUL bytes.
    const std::uint64_t end = std::max<std::uint64_t>(size, offset);
    if (counter.EndedAtNul() && DataAfter(*File, Length, end, buffer.get())) {
        CutAt = Length + 1;
        NotRead = end - Length - 1;
    }
}

void LoadWhole(const std::string &path, InputText &view, const std::function<void()> &onPiece) {
    view.Clear();
    auto file = std::make_shared<RegularFile>(path);
    if (!file->IsOpen())
        return;
    const std::uint64_t size = file->Size();
    view.Index(std::move(file), size, onPiece);
    view.Path = path;
}

void OpenWhole(const std::string &path, InputText &view) {
    view.Clear();
    auto file = std::make_shared<RegularFile>(path);
    if (!file->IsOpen())
        return;
    const std::uint64_t size = file->Size();
    char first[3] = {0, 0, 0};
    const ssize_t got = size == 0 ? 0 : file->ReadAt(first, sizeof first, 0);
    view.Path = path;
    if (got <= 0 || first[0] == 0) {
        // Nothing to read once: counted as it stands (no text, or none that
        // can be read, or data after a 0 byte worth a word).
        view.Index(std::move(file), size, {});
        return;
    }
    view.File = std::move(file);
    view.Length = size;
    view.Counted = false;
    view.BomFirst = got == 3 && std::string_view(first, 3) == Utf8Bom;
}

} // namespace segmora
