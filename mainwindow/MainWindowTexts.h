#pragma once

// The main window's fixed texts, UTF-8.

namespace segmora::mainwindowtexts {

inline constexpr const char *LabelFileName = "ﾌｧｲﾙ名";
inline constexpr const char *LabelOutputFolder = "分割ﾌｧｲﾙ保存先ﾌｫﾙﾀﾞ";
inline constexpr const char *LabelLeadLetter = "文字（通常ｏ）";
inline constexpr const char *BrowseButton = "...";
inline constexpr const char *StartButton = "開始";
inline constexpr const char *AbortButton = "中止";
inline constexpr const char *ExitButton = "終了";
inline constexpr const char *LogViewFirstLine = "----- ﾛｸﾞ -----";
inline constexpr const char *OptionsMenu = "ｵﾌﾟｼｮﾝ";
inline constexpr const char *PercentAtHead = "先頭％付加";
inline constexpr const char *PercentAtEnd = "末尾％付加";
inline constexpr const char *NumberNames = "分割名に連番付加";
inline constexpr const char *DropEmptyLines = "ﾃﾞｰﾀ無し行は無効";
inline constexpr const char *SplitGlued = "M30/M99の後のO番号で分割";
// The menu shows it as it stands: the "&" is no mnemonic.
inline constexpr const char *Folders = "&F=のフォルダに分ける";
inline constexpr const char *SettingsMenu = "設定";
inline constexpr const char *FileTypesItem = "ﾕｰｻﾞ定義(拡張子)";
inline constexpr const char *DesktopShortcutItem = "ﾃﾞｨｽｸﾄｯﾌﾟにｼｮｰﾄｶｯﾄ作成";
inline constexpr const char *HelpMenu = "ﾍﾙﾌﾟ";
inline constexpr const char *HomePageItem = "ﾎｰﾑﾍﾟｰｼﾞ";
inline constexpr const char *MailItem = "ﾒｰﾙ";
inline constexpr const char *VersionItem = "ﾊﾞｰｼﾞｮﾝ";
inline constexpr const char *CaptionPrefix = "セグモラ Ver";
inline constexpr const char *MultipleDropped = "複数は不可です。";
inline constexpr const char *ConfirmCaption = "確認";
inline constexpr const char *OpenDialogTitle = "ﾌｧｲﾙ選択";
inline constexpr const char *DefaultExtension = "nc";
inline constexpr const char *BrowseFolderCaption = "現ﾃﾞｨﾚｸﾄﾘ ";
inline constexpr const char *RefusedInFolder = "\\,;*?<>|.";
inline constexpr const char *RefusedCharMessage = "この文字は拡張子に使えません。\n\\,;*?<>|.";

} // namespace segmora::mainwindowtexts

// The program's own texts for what it adds to the window.
namespace segmora::mainwindowtexts {

// Why the screen saver is held off (shown by the desktop).
inline constexpr const char *ScreenSaverReason = "NCﾌｧｲﾙ分割中";

// The warning before the viewer when a run created a file name twice; %1 is
// the list of file names, one a line, %2 the option's menu caption. Broken
// into short lines by hand: a box would break Japanese text anywhere.
inline constexpr const char *RecreatedFilesMessage =
    "次のﾌｧｲﾙは同じ名前で作り直されたため、\n先に分割したﾌﾟﾛｸﾞﾗﾑは残っていません。\n\n%1\n\n"
    "全てのﾌﾟﾛｸﾞﾗﾑを残すには、\nｵﾌﾟｼｮﾝの「%2」を使ってください。";
// The end of that list when it is longer than shown; %1 is the rest's count.
inline constexpr const char *RecreatedFilesMore = "ほか %1 件";

} // namespace segmora::mainwindowtexts
