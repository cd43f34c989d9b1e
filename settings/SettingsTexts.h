#pragma once

// The settings file's default values, UTF-8, the same whatever the interface
// language. Where they reach the settings file they are converted to CP932.
namespace segmora::settingstexts {

// Display names and mask of the two user file types when the file has none.
inline constexpr const char *DefaultUser1Name = "ﾕｰｻﾞ1";
inline constexpr const char *DefaultUser2Name = "ﾕｰｻﾞ2";
inline constexpr const char *DefaultMask = "*.*";

// The lead letter when the file has none.
inline constexpr const char *DefaultLeadLetter = "O";

} // namespace segmora::settingstexts
