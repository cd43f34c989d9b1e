/*
 * Tells UTF-8 text from CP932 with a UTF-8 validator that can be fed in pieces. EncodingCheck
 * keeps, between calls to Add, how many continuation bytes are still owed and the range the next
 * one must fall in, so a character split across two pieces is still checked whole. Result gives
 * UTF-8 only for complete, valid text with at least one byte above 0x7F. HeadResult also accepts a
 * character cut off at the end.
 */
#include "engine/TextEncoding.h"

#include <cstring>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Cp932.h"

namespace segmora {

void EncodingCheck::Add(const char *bytes, size_t length) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    const auto *end = p + length;
    // Once Bad is set, the rest of the input is skipped, and later calls to Add do nothing.
    while (p < end && !Bad) {
        if (Needed == 0) {
#if defined(__SSE2__)
            // ASCII sixteen bytes at a time: the common case by far.
            while (end - p >= 16 &&
                   _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))) == 0)
                p += 16;
            // The SSE2 loop skips sixteen-byte blocks whose high bits are all clear. Any tail
            // shorter than sixteen bytes is read one byte at a time below.
            if (p == end)
                break;
#endif
            const unsigned char lead = *p++;
            if (lead < 0x80)
                continue;
            HighSeen = true;
            // Low and High bound only the next continuation byte. They are reset to 80–BF after
            // each continuation byte.
            Low = 0x80;
            High = 0xBF;
            // C0 and C1 could only start overlong forms. F5–FF and a stray continuation byte
            // (80–BF) start nothing and fall to Bad.
            if (lead >= 0xC2 && lead <= 0xDF) {
                Needed = 1;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                Needed = 2;
                // For example, E0 80 80 (an overlong form of U+0000) fails because E0 requires
                // A0–BF next, and ED A0 80 (U+D800) fails because ED allows at most 9F.
                if (lead == 0xE0)
                    Low = 0xA0; // no overlong forms
                else if (lead == 0xED)
                    High = 0x9F; // no surrogates
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                Needed = 3;
                if (lead == 0xF0)
                    Low = 0x90;
                else if (lead == 0xF4)
                    High = 0x8F; // nothing beyond U+10FFFF
            } else {
                Bad = true;
            }
            continue;
        }
        const unsigned char next = *p++;
        // For example, E3 81 82: E3 owes two bytes, 81 and 82 both lie in 80–BF, and Needed falls
        // to 0.
        if (next < Low || next > High) {
            Bad = true;
            break;
        }
        --Needed;
        Low = 0x80;
        High = 0xBF;
    }
}

TextEncoding EncodingCheck::Result() const {
    // Pure ASCII gives Cp932, since both encodings read it the same way.
    return Complete() && HighSeen ? TextEncoding::Utf8 : TextEncoding::Cp932;
}

TextEncoding EncodingCheck::HeadResult() const {
    return !Bad && HighSeen ? TextEncoding::Utf8 : TextEncoding::Cp932;
}

bool IsUtf8(std::string_view text) {
    EncodingCheck check;
    check.Add(text.data(), text.size());
    return check.Complete();
}

TextEncoding EncodingOf(std::string_view text) {
    EncodingCheck check;
    check.Add(text.data(), text.size());
    return check.Result();
}

TextEncoding EncodingOfHead(std::string_view head) {
    EncodingCheck check;
    check.Add(head.data(), head.size());
    return check.HeadResult();
}

std::string AsUtf8(std::string_view text, TextEncoding encoding) {
    // CP932 text is converted; UTF-8 text is copied as it is.
    return encoding == TextEncoding::Utf8 ? std::string(text) : FromCp932(text);
}

std::string FixedText(const char *utf8, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return utf8;
    // The few fixed texts, converted once each.
    thread_local std::vector<std::pair<const char *, std::string>> cache;
    for (const auto &[key, value] : cache)
        if (key == utf8)
            return value;
    cache.emplace_back(utf8, ToCp932(utf8));
    return cache.back().second;
}

} // namespace segmora
