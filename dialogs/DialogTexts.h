#pragma once

// The texts of the user-types dialog and the open dialog that are the same in
// every language, UTF-8. An emptied display name is stored as EmptyName1/2,
// so they stay the settings file's Japanese whatever the language.
namespace segmora::dialogtexts {

inline constexpr const char *EmptyMask = "*.*";
inline constexpr const char *EmptyName1 = "ﾕｰｻﾞ定義1";
inline constexpr const char *EmptyName2 = "ﾕｰｻﾞ定義2";

// Characters an extension field refuses.
inline constexpr const char *RefusedInMask = "/:,;?<>|";
// Characters a display-name field refuses: "|" separated a type's name from
// its mask in the filter string the types were once stored as.
inline constexpr const char *RefusedInName = "|";

inline constexpr const char *DefaultExtension = "nc";

} // namespace segmora::dialogtexts
