#pragma once

// The viewer's texts that are file content (the log page's lines, saved as
// List.log), UTF-8, the same in every language. Where they reach a file they
// are converted to CP932.
namespace segmora::viewertexts {

// What the name label shows until the first hand-off.
inline constexpr const char *NameLabelFirstText = "List.log";
inline constexpr const char *HeaderAscending = "----- ﾛｸﾞ 昇順-----";
inline constexpr const char *HeaderDescending = "----- ﾛｸﾞ 降順-----";
inline constexpr const char *Footer = "---- 分割 完了 ----";

} // namespace segmora::viewertexts
