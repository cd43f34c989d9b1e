#include "engine/LineBreaks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace segmora {
namespace {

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

} // namespace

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
