#pragma once

// The fixed texts of the user-types dialog and the open dialog, UTF-8.
namespace segmora::dialogtexts {

// The file-types dialog.
inline constexpr const char *FileTypesCaption = "ﾕｰｻﾞ定義";
inline constexpr const char *Type1NameLabel = "ﾕｰｻﾞ定義１(表示名)";
inline constexpr const char *MaskLabel = "拡張子";
inline constexpr const char *Type2NameLabel = "ﾕｰｻﾞ定義２(表示名)";
inline constexpr const char *ChangeButton = "変更";
inline constexpr const char *CancelButton = "中止";
inline constexpr const char *BackButton = "戻る";
inline constexpr const char *EmptyMask = "*.*";
inline constexpr const char *EmptyName1 = "ﾕｰｻﾞ定義1";
inline constexpr const char *EmptyName2 = "ﾕｰｻﾞ定義2";

// Characters an extension field refuses, and the box that says so.
inline constexpr const char *RefusedInMask = "/:,;?<>|";
inline constexpr const char *RefusedMaskMessage = "この文字は拡張子に使えません。\n/:,;?<>|";
inline constexpr const char *RefusedMaskCaption = "確認";
// Characters a display-name field refuses, and the box that says so (the
// mask's box, with the name's characters). "|" separated a type's name from
// its mask in the filter string the types were once stored as.
inline constexpr const char *RefusedInName = "|";
inline constexpr const char *RefusedNameMessage = "この文字は表示名に使えません。\n|";

// The open dialog with text preview.
inline constexpr const char *OpenTitle = "ﾌｧｲﾙ選択";
inline constexpr const char *DefaultExtension = "nc";
inline constexpr const char *PreviewCheckCaption = "内容をﾌﾟﾚﾋﾞｭｰする。";
inline constexpr const char *NotTextMessage =
    "ファイルのプレビューが出来ません。\n(ファイルタイプが違います。)";
inline constexpr const char *NotTextCaption = "警告";
inline constexpr const char *NoPreview = "ﾌﾟﾚﾋﾞｭｰ不可";

} // namespace segmora::dialogtexts
