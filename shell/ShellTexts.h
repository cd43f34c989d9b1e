#pragma once

// The fixed texts of the desktop launcher and the About box.
namespace segmora::shelltexts {

// The launcher's Name and the base of its file name (".desktop" is added).
inline constexpr const char *LauncherName = "ｾｸﾞﾓﾗ";
// The About box's application text; the version follows it with no blank.
inline constexpr const char *AboutPrefix = "Segmora Ver";

// The mail command when the build names no support address.
inline constexpr const char *NoMailAddress = "メールの宛先が設定されていません。";

// The home page command when the user's guide is not installed; %1 is where
// the program looks for it.
inline constexpr const char *NoGuide = "ユーザーガイドが見つかりません。\n"
                                       "次の場所にインストールされているか確かめてください。\n%1";
// The home page command when no program opens the address (no web browser);
// %1 is the address, %2 where the guide is installed.
inline constexpr const char *NoBrowser =
    "%1 を開けません。\nWebブラウザーがインストールされているか確かめてください。\n"
    "ユーザーガイドの場所: %2";

// The About box's lines under the notice: the copyright, the licence
// (GPL-3.0-or-later) and that there is no warranty, as the GPL asks of an
// interactive program.
inline constexpr const char *AboutLicence =
    "Copyright (C) 2026 The Segmora developers\n"
    "このプログラムはフリーソフトウェアです。GNU 一般公衆利用許諾書（GNU GPL）"
    "バージョン 3 またはそれ以降のバージョンの条件の下で、再頒布や改変ができます。\n"
    "このプログラムは無保証です。法律で認められる範囲で、いかなる保証もありません。"
    "詳しくは <https://www.gnu.org/licenses/gpl-3.0.html> をご覧ください。";

} // namespace segmora::shelltexts
