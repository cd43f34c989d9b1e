/*
 * Converts between the program's byte strings and QString: its own UTF-8 texts, input bytes in
 * CP932 or UTF-8, and UTF-8 native paths. The input conversions dispatch on TextEncoding. CP932
 * goes through the engine's ToCp932 and FromCp932 by way of UTF-8, which both sides work in. The
 * file also builds the two Gothic fonts with their fallback families.
 */
#include "ui/DisplayText.h"

#include <QStringList>

#include "engine/Cp932.h"
#include "ui/UiTexts.h"

namespace segmora {

QString uiText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString uiText(TextId id) {
    return QString::fromUtf8(Text(id));
}

QString fromCp932Bytes(std::string_view cp932) {
    // Most lines a run logs and shows are ASCII only (a program number and
    // a comment in letters): taken as they are, without a conversion.
    if (IsAscii(cp932))
        return QString::fromLatin1(cp932.data(), static_cast<qsizetype>(cp932.size()));
    const std::string utf8 = FromCp932(cp932);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString fromInputBytes(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return fromCp932Bytes(bytes);
}

// UTF-8 can encode any QString, so the unmapped count is always 0; a null pointer means the caller
// does not want the count.
std::string toInputBytes(const QString &text, TextEncoding encoding, int *unmapped) {
    if (encoding == TextEncoding::Utf8) {
        if (unmapped)
            *unmapped = 0;
        return text.toUtf8().toStdString();
    }
    return toCp932Bytes(text, unmapped);
}

// ToCp932 takes UTF-8 bytes, so the text is encoded to UTF-8 first, and ToCp932 fills in the
// unmapped count.
std::string toCp932Bytes(const QString &text, int *unmapped) {
    const QByteArray utf8 = text.toUtf8();
    return ToCp932(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), unmapped);
}

QString fromNative(const std::string &path) {
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

std::string toNative(const QString &path) {
    return path.toUtf8().toStdString();
}

namespace {

QFont Gothic(const char *first, const char *ipa, const char *generic, int pixelSize,
             QFont::StyleHint hint) {
    QFont font;
    // The families are tried in this order: the face named in the interface texts, then the IPA
    // face, then the generic name.
    font.setFamilies(
        {QString::fromUtf8(first), QString::fromUtf8(ipa), QString::fromUtf8(generic)});
    // The style hint lets Qt choose a system face of the right kind when none of the families is
    // installed.
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

QFont gothicFixedFont(int pixelSize) {
    return Gothic(uitexts::GothicFixed, "IPAGothic", "monospace", pixelSize, QFont::Monospace);
}

QFont gothicProportionalFont(int pixelSize) {
    return Gothic(uitexts::GothicProportional, "IPAPGothic", "sans-serif", pixelSize,
                  QFont::SansSerif);
}

} // namespace segmora
