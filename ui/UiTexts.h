#pragma once

// Names shared by every window, the same in every language: the font families
// the windows ask for first and the program's title.
namespace segmora::uitexts {

inline constexpr const char *GothicFixed = "ＭＳ ゴシック";
inline constexpr const char *GothicProportional = "ＭＳ Ｐゴシック";
inline constexpr const char *ApplicationTitle = "Segmora";

} // namespace segmora::uitexts
