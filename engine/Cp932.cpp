/*
 * Converts text between UTF-8 and CP932 with iconv, returning ASCII-only text as it is without
 * opening a converter. Each direction has one thread-local Converter whose Convert loop grows the
 * output buffer when iconv runs out of room. Each sequence iconv cannot convert goes to a
 * callback, which appends a replacement and says how many input bytes to skip.
 */
#include "engine/Cp932.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace segmora {

bool IsAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

namespace {

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char *to, const char *from) : Cd(iconv_open(to, from)) {
        if (Cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(Cd); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Converts text; on a sequence it cannot convert it calls onBad(in, left,
    // out) which appends its replacement and returns how many input bytes it
    // used (at least 1).
    template <typename OnBad> std::string Convert(std::string_view text, OnBad onBad) {
        // Resets the shift state, so a conversion left unfinished earlier on this thread does not
        // carry into this one.
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        // A first guess of three bytes out per byte in, plus 8; the E2BIG branch doubles it when
        // it is short.
        out.resize(text.size() * 3 + 8);
        char *in = const_cast<char *>(text.data());
        size_t inLeft = text.size();
        char *outPtr = out.data();
        size_t outLeft = out.size();
        while (inLeft > 0) {
            if (iconv(Cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG) {
                const size_t used = static_cast<size_t>(outPtr - out.data());
                // Resizing may move the buffer, so outPtr and outLeft are rebased on the bytes
                // already written.
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            // EILSEQ or EINVAL: an invalid or cut-off sequence.
            out.resize(static_cast<size_t>(outPtr - out.data()));
            const size_t taken = onBad(std::string_view(in, inLeft), out);
            in += taken;
            inLeft -= taken;
            const size_t used = out.size();
            out.resize(used + inLeft * 3 + 8);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            // Reset again, so state left by the failed sequence does not affect the rest.
            iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(static_cast<size_t>(outPtr - out.data()));
        return out;
    }

private:
    iconv_t Cd;
};

size_t Utf8SequenceLength(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    // Below 0xC0 (ASCII or a stray continuation byte) gives 1; for example, a lead of 0xE3 with
    // only one byte after it is clipped to 2.
    size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length > text.size())
        length = text.size();
    // Stops at the first byte that is not 10xxxxxx, so only the broken part is skipped and the
    // next character survives; the result is at least 1.
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return i;
    return length;
}

} // namespace

std::string ToCp932(std::string_view utf8, int *unmapped) {
    if (unmapped)
        *unmapped = 0;
    if (IsAscii(utf8))
        return std::string(utf8);
    thread_local Converter converter("CP932", "UTF-8");
    return converter.Convert(utf8, [&](std::string_view rest, std::string &out) {
        out += '?';
        if (unmapped)
            ++*unmapped;
        return Utf8SequenceLength(rest);
    });
}

std::string FromCp932(std::string_view cp932) {
    if (IsAscii(cp932))
        return std::string(cp932);
    thread_local Converter converter("UTF-8", "CP932");
    return converter.Convert(cp932, [](std::string_view rest, std::string &out) {
        out += rest[0];
        return size_t{1};
    });
}

} // namespace segmora
