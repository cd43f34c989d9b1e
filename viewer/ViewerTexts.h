#pragma once

// The viewer's and the print window's fixed texts, UTF-8. Where they reach a
// file (List.log) they are converted to CP932.
namespace segmora::viewertexts {

inline constexpr const char *Caption = "ViewForm";
inline constexpr const char *DividedDataPage = "分割データ";
inline constexpr const char *LogDataPage = "ログデータ";
inline constexpr const char *CallsPage = "呼出し";
inline constexpr const char *ChangesPage = "変更";
inline constexpr const char *AscendingButton = "昇順";
inline constexpr const char *DivisionOrderButton = "標準";
inline constexpr const char *DescendingButton = "降順";
inline constexpr const char *SaveButton = "保存";
inline constexpr const char *PrintButton = "印刷";
inline constexpr const char *PrinterSetupButton = "ﾌﾟﾘﾝﾀ設定";
inline constexpr const char *BackButton = "戻る";
inline constexpr const char *CopyItem = "コピー";
// What the name label shows until the first hand-off.
inline constexpr const char *NameLabelFirstText = "List.log";
inline constexpr const char *HeaderAscending = "----- ﾛｸﾞ 昇順-----";
inline constexpr const char *HeaderDescending = "----- ﾛｸﾞ 降順-----";
inline constexpr const char *Footer = "---- 分割 完了 ----";

inline constexpr const char *WarningCaption = "警告";

// Asked before a save that would turn characters CP932 lacks into "?": %1 is
// how many there are, %2 the first line that holds one (counted from 1).
inline constexpr const char *AskUnmapped =
    "シフトJISで書けない文字が %1 個あります（最初は %2 行目）。\n"
    "「?」に置き換えて保存しますか？";

// The name label after a save, before the path of List.log.
inline constexpr const char *SavedTo = "保存しました: ";

// Shown in the standard error box when the printer cannot be opened: %1 is
// the printer's name or the file printed to.
inline constexpr const char *PrintFailed = "%1 に印刷できません";

} // namespace segmora::viewertexts
