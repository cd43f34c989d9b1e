#include "engine/InputText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/FileError.h"

namespace segmora {
namespace {

// Pieces of the file read at a time: small enough to stay in the cache while
// they are counted, large enough that reading costs few calls.
constexpr size_t Piece = size_t{1} << 20;

// Reads up to length bytes at offset; fewer only at the end of the file.
// -1 on an error.
ssize_t ReadAt(int fd, char *into, size_t length, std::uint64_t offset) {
    size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, into + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Whether a byte other than 0 stands in the file from offset to size. Holes
// of a sparse file are passed over without reading them.
bool DataAfter(int fd, std::uint64_t offset, std::uint64_t size, char *buffer) {
    while (offset < size) {
        const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            return false; // nothing but holes up to the end
        if (data >= 0)
            offset = static_cast<std::uint64_t>(data);
        const size_t want = static_cast<size_t>(std::min<std::uint64_t>(Piece, size - offset));
        const ssize_t got = ReadAt(fd, buffer, want, offset);
        if (got <= 0)
            return false;
        for (ssize_t k = 0; k < got; ++k)
            if (buffer[k] != 0)
                return true;
        offset += static_cast<std::uint64_t>(got);
    }
    return false;
}

// Opens a regular file for reading; -1 for anything else. O_NONBLOCK keeps
// the open itself from waiting for a FIFO's writer; a FIFO or a device would
// block the run (or never end), so it reads as a file that cannot be read.
int OpenRegular(const std::string &path, struct stat &st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The line-break bytes of a piece: LFs, CRs, CRs followed by LF, and whether
// a CR follows a CR anywhere (the mark of LF CR CR, counted another way).
struct Tally {
    size_t Lf = 0, Cr = 0, CrLf = 0;
    bool CrCr = false;
};

#if defined(__x86_64__) || defined(__i386__)
// Thirty-two bytes a step, where the processor can (most can): byte-wide
// tallies for up to 255 steps, then summed into the totals. A CR LF pair is
// a CR whose next byte is LF, found by the same compare on the input shifted
// by one. Gives the bytes counted, a whole number of steps, always leaving
// at least the last byte.
__attribute__((target("avx2"))) size_t CountBlocksAvx2(const unsigned char *b, size_t length,
                                                       Tally &tally) {
    const __m256i lfByte = _mm256_set1_epi8('\n'), crByte = _mm256_set1_epi8('\r');
    const __m256i zero = _mm256_setzero_si256();
    __m256i twin = zero;
    size_t k = 0;
    const size_t steps = length > 32 ? (length - 1) / 32 : 0;
    for (size_t done = 0; done < steps;) {
        const size_t batch = std::min<size_t>(steps - done, 255);
        __m256i lf = zero, cr = zero, pair = zero;
        for (size_t step = 0; step < batch; ++step, k += 32) {
            const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + k));
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + k + 1));
            const __m256i isCr = _mm256_cmpeq_epi8(here, crByte);
            lf = _mm256_sub_epi8(lf, _mm256_cmpeq_epi8(here, lfByte));
            cr = _mm256_sub_epi8(cr, isCr);
            pair = _mm256_sub_epi8(pair, _mm256_and_si256(isCr, _mm256_cmpeq_epi8(next, lfByte)));
            twin = _mm256_or_si256(twin, _mm256_and_si256(isCr, _mm256_cmpeq_epi8(next, crByte)));
        }
        done += batch;
        // The byte tallies summed: four 64-bit sums each.
        alignas(32) std::uint64_t sums[3][4];
        _mm256_store_si256(reinterpret_cast<__m256i *>(sums[0]), _mm256_sad_epu8(lf, zero));
        _mm256_store_si256(reinterpret_cast<__m256i *>(sums[1]), _mm256_sad_epu8(cr, zero));
        _mm256_store_si256(reinterpret_cast<__m256i *>(sums[2]), _mm256_sad_epu8(pair, zero));
        for (int lane = 0; lane < 4; ++lane) {
            tally.Lf += sums[0][lane];
            tally.Cr += sums[1][lane];
            tally.CrLf += sums[2][lane];
        }
    }
    tally.CrCr = tally.CrCr || _mm256_movemask_epi8(twin) != 0;
    return k;
}
#endif

// The same sixteen bytes a step, with SSE2, which every x86-64 has; nothing
// elsewhere (the caller counts byte by byte).
size_t CountBlocksSse2(const unsigned char *b, size_t length, Tally &tally) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i lfByte = _mm_set1_epi8('\n'), crByte = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    __m128i twin = zero;
    const auto total = [&](__m128i counts) {
        const __m128i sums = _mm_sad_epu8(counts, zero);
        return static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
               static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    };
    const size_t steps = length > 16 ? (length - 1) / 16 : 0;
    for (size_t done = 0; done < steps;) {
        const size_t batch = std::min<size_t>(steps - done, 255);
        __m128i lf = zero, cr = zero, pair = zero;
        for (size_t step = 0; step < batch; ++step, k += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + k));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + k + 1));
            const __m128i isCr = _mm_cmpeq_epi8(here, crByte);
            lf = _mm_sub_epi8(lf, _mm_cmpeq_epi8(here, lfByte));
            cr = _mm_sub_epi8(cr, isCr);
            pair = _mm_sub_epi8(pair, _mm_and_si128(isCr, _mm_cmpeq_epi8(next, lfByte)));
            twin = _mm_or_si128(twin, _mm_and_si128(isCr, _mm_cmpeq_epi8(next, crByte)));
        }
        done += batch;
        tally.Lf += total(lf);
        tally.Cr += total(cr);
        tally.CrLf += total(pair);
    }
    tally.CrCr = tally.CrCr || _mm_movemask_epi8(twin) != 0;
#else
    (void)b, (void)length, (void)tally;
#endif
    return k;
}

size_t CountBlocks(const unsigned char *b, size_t length, Tally &tally) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return CountBlocksAvx2(b, length, tally);
#endif
    return CountBlocksSse2(b, length, tally);
}

// Whether a CR stands in the bytes that is followed by a byte other than LF
// (a CR last is left to the caller, who knows what follows it).
bool HasLoneCr(const char *b, size_t length) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i crByte = _mm_set1_epi8('\r'), lfByte = _mm_set1_epi8('\n');
    __m128i lone = _mm_setzero_si128();
    for (; k + 17 <= length; k += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + k));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + k + 1));
        lone = _mm_or_si128(
            lone, _mm_andnot_si128(_mm_cmpeq_epi8(next, lfByte), _mm_cmpeq_epi8(here, crByte)));
    }
    if (_mm_movemask_epi8(lone) != 0)
        return true;
#endif
    for (; k + 1 < length; ++k)
        if (b[k] == '\r' && b[k + 1] != '\n')
            return true;
    return false;
}

std::unique_ptr<char[]> Allocate(size_t size) {
    try {
        return std::make_unique_for_overwrite<char[]>(size);
    } catch (const std::bad_alloc &) {
        throw MemoryError(size);
    }
}

} // namespace

void LineBreakCounter::Add(const char *piece, size_t length) {
    if (Ended || length == 0)
        return;
    if (const void *nul = memchr(piece, 0, length)) {
        length = static_cast<size_t>(static_cast<const char *>(nul) - piece);
        Ended = true;
        if (length == 0)
            return;
    }
    const auto *b = reinterpret_cast<const unsigned char *>(piece);
    if (!Exact) {
        // Counted in blocks: every LF and every CR is a break, but for the LF
        // of a CR LF. That holds until a CR follows a CR.
        Tally tally;
        if (Tail[2] == '\r') {
            tally.CrLf += b[0] == '\n';
            tally.CrCr = b[0] == '\r';
        }
        size_t k = CountBlocks(b, length, tally);
        for (; k + 1 < length; ++k) {
            tally.Lf += b[k] == '\n';
            tally.Cr += b[k] == '\r';
            tally.CrLf += (b[k] == '\r') & (b[k + 1] == '\n');
            tally.CrCr = tally.CrCr || ((b[k] == '\r') & (b[k + 1] == '\r'));
        }
        tally.Lf += b[length - 1] == '\n';
        tally.Cr += b[length - 1] == '\r';
        if (!tally.CrCr) {
            Count += tally.Lf + tally.Cr - tally.CrLf;
            Cr += tally.Cr;
            CrLf += tally.CrLf;
            Length += length;
            for (size_t t = 0; t < 3; ++t)
                Tail[t] = length + t >= 3 ? piece[length + t - 3] : Tail[t + length];
            StateFromTail();
            return;
        }
        // From here on byte by byte, from where the last piece left the text.
        Exact = true;
    }
    for (size_t k = 0; k < length; ++k)
        Step(b[k]);
    Length += length;
    for (size_t t = 0; t < 3; ++t)
        Tail[t] = length + t >= 3 ? piece[length + t - 3] : Tail[t + length];
}

void LineBreakCounter::Step(unsigned char byte) {
    const bool lf = byte == '\n', cr = byte == '\r';
    switch (State) {
    case Open::None:
        if (lf || cr) {
            ++Count;
            State = lf ? Open::Lf : Open::Cr;
        } else {
            LineStart = false;
        }
        return;
    case Open::Cr: // a CR LF, or the CR was a break of its own
        if (cr) {
            ++Count;
            return;
        }
        State = Open::None;
        LineStart = lf; // after CR LF a line begins; after another byte it has begun
        return;
    case Open::Lf:
        if (cr) {
            ++Count; // a break of its own, unless a second CR follows
            State = Open::LfCr;
        } else if (lf) {
            ++Count;
        } else {
            State = Open::None;
            LineStart = false;
        }
        return;
    case Open::LfCr:
        if (cr) {
            --Count; // LF CR CR: one break
            State = Open::None;
            LineStart = true;
        } else if (lf) {
            State = Open::None; // the CR and this LF: CR LF
            LineStart = true;
        } else {
            State = Open::None;
            LineStart = false;
        }
        return;
    }
}

void LineBreakCounter::StateFromTail() {
    // No CR follows a CR in the text so far, so every CR begins a break and
    // the last bytes tell where the text stands.
    if (Tail[2] == '\n') {
        State = Tail[1] == '\r' ? Open::None : Open::Lf;
        LineStart = true;
    } else if (Tail[2] == '\r') {
        State = Tail[1] == '\n' && Tail[0] != '\r' ? Open::LfCr : Open::Cr;
    } else {
        State = Open::None;
        LineStart = false;
    }
}

size_t LineBreakCounter::LineCount() const {
    return Count + (Length > 0 && Tail[2] != '\n' && Tail[2] != '\r' ? 1 : 0);
}

OpenFile::~OpenFile() {
    ::close(Fd);
}

void InputText::Clear() {
    File.reset();
    Length = 0;
    Marks.clear();
    Storage.clear();
    Storage.shrink_to_fit();
    Count = 0;
    Counted = true;
    LoneCr = false;
    CutAt = NotRead = 0;
    Enc = TextEncoding::Cp932;
    Known = false;
    BomFirst = false;
}

void InputText::CountNow() {
    if (File && !Counted)
        Index(File, Length, {});
}

void InputText::TakeEndFrom(const LineCursor &cursor) {
    if (!File || Counted)
        return;
    if (!Known && cursor.FileOffset >= cursor.TextEnd) {
        Enc = cursor.Check.Result();
        Known = true;
    }
    if (!cursor.NulFound)
        return;
    Length = cursor.TextEnd;
    // As when the text is counted: a word only when data follows the 0 byte.
    const std::unique_ptr<char[]> buffer = Allocate(Piece);
    if (DataAfter(File->Fd, Length, cursor.FileSize, buffer.get())) {
        CutAt = Length + 1;
        NotRead = cursor.FileSize - Length;
    }
}

void InputText::DecideEncoding(const LineCursor &cursor) {
    if (Known || !File || Counted)
        return;
    // The cursor has checked what it read; the rest is checked here, up to
    // the text's end (its first 0 byte), or until it is not UTF-8.
    EncodingCheck check = cursor.Check;
    const std::unique_ptr<char[]> buffer = Allocate(Piece);
    for (std::uint64_t offset = cursor.FileOffset; offset < cursor.TextEnd && !check.Invalid();) {
        const size_t want =
            static_cast<size_t>(std::min<std::uint64_t>(Piece, cursor.TextEnd - offset));
        const ssize_t got = ReadAt(File->Fd, buffer.get(), want, offset);
        if (got <= 0)
            break;
        size_t length = static_cast<size_t>(got);
        const void *nul = std::memchr(buffer.get(), 0, length);
        if (nul)
            length = static_cast<size_t>(static_cast<const char *>(nul) - buffer.get());
        check.Add(buffer.get(), length);
        if (nul)
            break;
        offset += static_cast<std::uint64_t>(got);
    }
    Enc = check.Result();
    Known = true;
}

void InputText::SetLines(std::string storage, size_t lineCount) {
    Clear();
    // Each line is followed by LF; a byte-order mark of a UTF-8 text
    // belongs to no line, and a first line that was nothing else goes.
    Enc = EncodingOf(storage);
    Known = true;
    if (Enc == TextEncoding::Utf8 && storage.compare(0, Utf8Bom.size(), Utf8Bom) == 0) {
        storage.erase(0, Utf8Bom.size());
        if (!storage.empty() && storage.front() == '\n') {
            storage.erase(0, 1);
            --lineCount;
        }
    }
    Storage = std::move(storage);
    Count = lineCount;
}

std::vector<std::string> InputText::Lines(size_t first, size_t count, size_t maxBytes) const {
    std::vector<std::string> lines;
    if (first >= Count)
        return lines;
    LineCursor cursor(*this, first);
    std::string_view line;
    for (size_t k = first; lines.size() < count && cursor.Next(line); ++k) {
        if (k == 0 && StartsWithBom() && File)
            line.remove_prefix(Utf8Bom.size());
        lines.emplace_back(line.substr(0, maxBytes));
    }
    return lines;
}

LineCursor::LineCursor(const InputText &text, size_t firstLine) {
    if (!text.File) {
        // The second way's lines, held: each followed by LF.
        P = text.Storage.data();
        End = P + text.Storage.size();
        for (size_t k = 0; k < firstLine && P < End; ++k) {
            const void *lf = std::memchr(P, '\n', static_cast<size_t>(End - P));
            P = lf ? static_cast<const char *>(lf) + 1 : End;
        }
        return;
    }
    File = text.File;
    TextEnd = text.Length;
    LoneCr = text.LoneCr;
    Uncounted = !text.Counted;
    FileSize = text.Length;
    Capacity = std::min<std::uint64_t>(Piece, std::max<std::uint64_t>(TextEnd, 1));
    Buffer = Allocate(Capacity);
    P = End = Buffer.get();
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
    std::string_view skipped;
    for (size_t reached = StartAt(text.Marks[chosen]); reached < firstLine && Next(skipped);
         ++reached) {
    }
}

size_t LineCursor::StartAt(const InputText::Mark &mark) {
    FileOffset = mark.Offset;
    using Open = LineBreakCounter::Open;
    switch (mark.OpenBreak) {
    case Open::None:
        if (!mark.AtLineStart) {
            std::string_view skipped;
            Next(skipped); // the end of the line begun before the mark
            return mark.Breaks + 1;
        }
        return mark.Breaks;
    case Open::Cr: // CR, and an LF here belongs to it
        if (Ensure(1) && *P == '\n')
            ++P;
        return mark.Breaks;
    case Open::Lf: // LF, and two CRs here belong to it
        if (Ensure(2) && P[0] == '\r' && P[1] == '\r')
            P += 2;
        return mark.Breaks;
    case Open::LfCr: // LF CR: a CR here makes them one break, an LF a CR LF
        if (Ensure(1) && *P == '\r') {
            ++P;
            return mark.Breaks - 1;
        }
        if (Ensure(1) && *P == '\n')
            ++P;
        return mark.Breaks;
    }
    return mark.Breaks;
}

bool LineCursor::Ensure(size_t count) {
    while (static_cast<size_t>(End - P) < count)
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
    const size_t kept = static_cast<size_t>(End - P);
    if (kept == Capacity) {
        std::unique_ptr<char[]> larger = Allocate(Capacity * 2);
        std::memcpy(larger.get(), P, kept);
        Buffer = std::move(larger);
        Capacity *= 2;
    } else if (kept > 0) {
        std::memmove(Buffer.get(), P, kept);
    }
    P = Buffer.get();
    End = P + kept;
    const size_t want =
        static_cast<size_t>(std::min<std::uint64_t>(Capacity - kept, TextEnd - FileOffset));
    const ssize_t got = ReadAt(File->Fd, Buffer.get() + kept, want, FileOffset);
    if (got <= 0) {
        TextEnd = FileOffset; // the file shrank meanwhile, or cannot be read: it ends here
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

bool LineCursor::NextSlowly(std::string_view &line) {
    for (;;) {
        // The first CR or LF from P; a CR is looked for only in texts that
        // hold one outside a CR LF.
        const size_t left = static_cast<size_t>(End - P);
        const char *at = static_cast<const char *>(std::memchr(P, '\n', left));
        if (LoneCr) {
            const char *stop = at ? at : End;
            if (const char *cr =
                    static_cast<const char *>(std::memchr(P, '\r', static_cast<size_t>(stop - P))))
                at = cr;
        }
        if (at) {
            // The break's length may hang on the bytes after it: one after a
            // CR (CR LF), two after an LF (LF CR CR).
            const size_t ahead = *at == '\r' ? 1 : 2;
            if (static_cast<size_t>(End - at) <= ahead && File && FileOffset < TextEnd) {
                Refill();
                continue; // looked at again with what came
            }
            size_t length = 1;
            if (*at == '\r') {
                length = at + 1 < End && at[1] == '\n' ? 2 : 1;
            } else if (at + 2 < End && at[1] == '\r' && at[2] == '\r') {
                length = 3;
            } else if (at > P && at[-1] == '\r' && !LoneCr) {
                --at; // CR LF, in a text whose CRs all stand before an LF
                length = 2;
            }
            line = std::string_view(P, static_cast<size_t>(at - P));
            LastBreak = std::string_view(at, length);
            P = at + length;
            return true;
        }
        // A text read once may turn out to hold lone CRs only now: the
        // bytes left are looked at again for them.
        const bool loneCrBefore = LoneCr;
        if (Refill() || LoneCr != loneCrBefore)
            continue;
        if (P == End)
            return false;
        // The last line, which ends without a break.
        line = std::string_view(P, static_cast<size_t>(End - P));
        LastBreak = std::string_view(End, 0);
        P = End;
        return true;
    }
}

bool ReadWholeFile(const std::string &path, std::unique_ptr<char[]> &buffer, size_t &size,
                   LineBreakCounter *counter) {
    // Only a regular file is read: a FIFO or a device would block the run (or
    // never end), so it reads as a file that cannot be read. O_NONBLOCK keeps
    // the open itself from waiting for a FIFO's writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
    if (ok) {
        const size_t wanted = static_cast<size_t>(st.st_size);
        try {
            buffer = std::make_unique_for_overwrite<char[]>(wanted + 1);
        } catch (const std::bad_alloc &) {
            close(fd);
            throw MemoryError(wanted + 1);
        }
        size = 0;
        // Pieces small enough to stay in the cache while they are counted.
        constexpr size_t Piece = size_t{1} << 20;
        while (size < wanted) {
            const ssize_t got = read(fd, buffer.get() + size, std::min(Piece, wanted - size));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0)
                break; // the file shrank meanwhile: take what is there
            if (counter)
                counter->Add(buffer.get() + size, static_cast<size_t>(got));
            size += static_cast<size_t>(got);
        }
        buffer[size] = 0;
    }
    close(fd);
    if (!ok) {
        buffer.reset();
        size = 0;
    }
    return ok;
}

void InputText::Index(std::shared_ptr<OpenFile> file, std::uint64_t size,
                      const std::function<void()> &onPiece) {
    const int fd = file->Fd;
    const std::unique_ptr<char[]> buffer = Allocate(Piece);
    LineBreakCounter counter;
    EncodingCheck check;
    bool bomFirst = false;
    std::vector<Mark> marks;
    std::uint64_t offset = 0;
    while (!counter.EndedAtNul()) {
        marks.push_back({offset, counter.Breaks(), counter.OpenBreak(), counter.AtLineStart()});
        const ssize_t got = ReadAt(fd, buffer.get(), Piece, offset);
        if (got < 0)
            return; // unreadable: no text
        if (got == 0)
            break;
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
    Enc = check.Result();
    Known = true;
    BomFirst = bomFirst;
    if (StartsWithBom() && Length == Utf8Bom.size())
        Length = Count = 0; // nothing but the mark: no text
    // The text ends at its first NUL; what follows is worth a word only when
    // it holds data, not when the file is padded with NUL bytes.
    const std::uint64_t end = std::max<std::uint64_t>(size, offset);
    if (counter.EndedAtNul() && DataAfter(fd, Length, end, buffer.get())) {
        CutAt = Length + 1;
        NotRead = end - Length;
    }
}

void LoadWhole(const std::string &path, InputText &view, const std::function<void()> &onPiece) {
    view.Clear();
    struct stat st {};
    const int fd = OpenRegular(path, st);
    if (fd < 0)
        return;
    view.Index(std::make_shared<OpenFile>(fd), static_cast<std::uint64_t>(st.st_size), onPiece);
}

void OpenWhole(const std::string &path, InputText &view) {
    view.Clear();
    struct stat st {};
    const int fd = OpenRegular(path, st);
    if (fd < 0)
        return;
    auto file = std::make_shared<OpenFile>(fd);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    char first[3] = {0, 0, 0};
    const ssize_t got = size == 0 ? 0 : ReadAt(fd, first, sizeof first, 0);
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

namespace {
// Thrown from the indexing thread's piece callback to stop it.
struct IndexStopped {};
} // namespace

BackgroundIndex::BackgroundIndex(const InputText &text) {
    std::shared_ptr<OpenFile> file = text.File;
    const std::uint64_t size = text.Length;
    Worker = std::thread([this, file = std::move(file), size]() mutable {
        try {
            if (file)
                Result.Index(std::move(file), size, [this] {
                    if (Stop.load(std::memory_order_relaxed))
                        throw IndexStopped{};
                });
        } catch (const IndexStopped &) {
            Result.Clear();
        } catch (...) {
            Result.Clear();
            Failure = std::current_exception();
        }
        Done.store(true, std::memory_order_release);
    });
}

BackgroundIndex::~BackgroundIndex() {
    Stop = true;
    if (Worker.joinable())
        Worker.join();
}

void BackgroundIndex::MoveInto(InputText &text) {
    if (Worker.joinable())
        Worker.join();
    if (Failure)
        std::rethrow_exception(Failure);
    if (!Result.File)
        return; // stopped, or the file could not be read again: left as it is
    text.Length = Result.Length;
    text.Marks = std::move(Result.Marks);
    text.Count = Result.Count;
    text.Counted = true;
    text.LoneCr = Result.LoneCr;
    text.CutAt = Result.CutAt;
    text.NotRead = Result.NotRead;
    text.Enc = Result.Enc;
    text.Known = Result.Known;
    text.BomFirst = Result.BomFirst;
}

void LoadLineByLine(const std::string &path, InputText &view) {
    constexpr size_t PieceLimit = 499;
    view.Clear();
    struct stat st {};
    const int fd = OpenRegular(path, st);
    if (fd < 0)
        return;
    const OpenFile file(fd);
    const std::unique_ptr<char[]> buffer = Allocate(Piece);

    std::string storage; // every line followed by LF
    size_t lines = 0;
    std::string piece; // the CR-free bytes of the piece being taken
    piece.reserve(PieceLimit);
    const auto finish = [&] {
        // The bytes before the piece's first 0 byte; a final LF is dropped.
        size_t kept = std::min(piece.find('\0'), piece.size());
        if (kept == piece.size() && kept > 0 && piece.back() == '\n')
            --kept;
        if (kept > 0) {
            try {
                storage.append(piece, 0, kept);
                storage += '\n';
            } catch (const std::bad_alloc &) {
                throw MemoryError(storage.size() + kept + 1);
            }
            ++lines;
        }
        piece.clear();
    };
    std::uint64_t offset = 0;
    bool ended = false; // a Ctrl-Z byte ends the stream
    while (!ended) {
        const ssize_t got = ReadAt(fd, buffer.get(), Piece, offset);
        if (got <= 0)
            break;
        offset += static_cast<std::uint64_t>(got);
        for (ssize_t k = 0; k < got; ++k) {
            const char c = buffer[k];
            if (c == 0x1A) {
                ended = true;
                break;
            }
            if (c == '\r')
                continue;
            piece += c;
            if (c == '\n' || piece.size() == PieceLimit)
                finish();
        }
    }
    if (!piece.empty())
        finish();
    view.SetLines(std::move(storage), lines);
}

std::vector<std::string_view> LinesOf(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t at = 0;
    while (at < text.size()) {
        const char byte = text[at];
        if (byte != '\r' && byte != '\n') {
            ++at;
            continue;
        }
        lines.push_back(text.substr(start, at - start));
        size_t length = 1;
        if (byte == '\r' && text.substr(at, 2) == "\r\n")
            length = 2;
        else if (byte == '\n' && text.substr(at, 3) == "\n\r\r")
            length = 3;
        at += length;
        start = at;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

} // namespace segmora
