#pragma once

// The settings unit's fixed texts, UTF-8. Where they reach the settings file
// they are converted to CP932.
namespace segmora::settingstexts {

// A failed save; "%s" stands for the settings file's path.
inline constexpr const char *CannotWrite = "%s に書き込めません";

// Display names and mask of the two user file types when the file has none.
inline constexpr const char *DefaultUser1Name = "ﾕｰｻﾞ1";
inline constexpr const char *DefaultUser2Name = "ﾕｰｻﾞ2";
inline constexpr const char *DefaultMask = "*.*";

// The lead letter when the file has none.
inline constexpr const char *DefaultLeadLetter = "O";

// The display texts of the open dialog's fixed file types (their patterns
// are in OpenFilter.cpp); the last one ends in four blanks.
inline constexpr const char *FilterNcName = "ＮＣ文章(*.nc;*.nc1;*.nc0)";
inline constexpr const char *FilterTextName = "テキスト(*.txt)";
inline constexpr const char *FilterAllName = "すべて表示(*.*)";
inline constexpr const char *FilterNoExtensionName = "拡張子無し    ";

} // namespace segmora::settingstexts
