#pragma once

// The desktop launcher's name, the same in every language.
namespace segmora::shelltexts {

// The launcher's Name and the base of its file name (".desktop" is added).
inline constexpr const char *LauncherName = "ｾｸﾞﾓﾗ";

} // namespace segmora::shelltexts
