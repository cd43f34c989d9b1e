#pragma once

// The main window's texts that are the same in every language, UTF-8.

namespace segmora::mainwindowtexts {

inline constexpr const char *BrowseButton = "...";
inline constexpr const char *DefaultExtension = "nc";
inline constexpr const char *RefusedInFolder = "\\,;*?<>|.";

} // namespace segmora::mainwindowtexts
