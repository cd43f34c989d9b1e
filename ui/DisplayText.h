#pragma once

#include <string>
#include <string_view>

#include <QFont>
#include <QString>

#include "engine/Text.h"
#include "engine/TextEncoding.h"

namespace segmora {

// The program's own texts (UTF-8 in the source) for display.
QString uiText(std::string_view utf8);
// A text of the table (engine/TextTable.inc) in the interface language.
QString uiText(TextId id);

// CP932 bytes (log lines, file contents) to text for display, and back.
QString fromCp932Bytes(std::string_view cp932);
std::string toCp932Bytes(const QString &text, int *unmapped = nullptr);

// The same for an input's bytes, in the input's encoding. Back to UTF-8
// nothing is unmapped.
QString fromInputBytes(std::string_view bytes, TextEncoding encoding);
std::string toInputBytes(const QString &text, TextEncoding encoding, int *unmapped = nullptr);

// Native path bytes (UTF-8) to and from QString.
QString fromNative(const std::string &path);
std::string toNative(const QString &path);

// The fixed-pitch and the proportional Gothic face, falling back to IPA
// Gothic and then to the system's own monospace or sans face.
QFont gothicFixedFont(int pixelSize);
QFont gothicProportionalFont(int pixelSize);

} // namespace segmora
