#pragma once

// The program's fixed texts, UTF-8. Where they reach a file they are converted
// to CP932 (see Cp932.h); messages are shown as they stand.

namespace segmora::texts {

inline constexpr const char *LogHeader = "----- ﾛｸﾞ 標準（分割順）-----";
inline constexpr const char *LogCompleted = "--- 分割 完了 ---";
inline constexpr const char *LogAborted = " -- 中止 --";
inline constexpr const char *AbortMessage = "分割を中止します。";
inline constexpr const char *AbortCaption = "中止";
inline constexpr const char *AskCreateFolder =
    "ディレクトリが見つかりません。ディレクトリを作成しますか？";
inline constexpr const char *AskReadNonText =
    "ファイル形式が違います。\nそのまま読み込みは可能ですが、データの一部読み込めない可能性が有ります。\n読み込み開始は「はい(Y)」";
inline constexpr const char *CannotCreate = "ファイル %s を作成できません";
inline constexpr const char *CannotOpen = "ファイル %s は開けません";
inline constexpr const char *WriteError = "ストリームへの書き込みエラー";
inline constexpr const char *StatusSuffix = "行目 :ﾃﾞｰﾀ読み込み中";
inline constexpr const char *NameLabel = "名前:";
inline constexpr const char *WarningCaption = "警告";

// The log file's name, in the output folder.
inline constexpr const char *ListLogName = "List.log";

// The report of sub-program calls: a heading, one line a program (its name,
// then the programs it calls, each marked when the run divided no program
// of that number), a heading, and the programs no other program calls. Its
// file beside List.log.
inline constexpr const char *CallsHeader = "----- 呼出し -----";
inline constexpr const char *CallsArrow = " → ";
inline constexpr const char *CalledMissing = "(なし)";
inline constexpr const char *UncalledHeader = "----- 呼ばれないプログラム -----";
inline constexpr const char *CallsLogName = "Calls.log";

// Added to the cannot-create message when the name of an output file (or of
// List.log) is refused: it is the input file, a symbolic link (never
// followed, so that nothing is written outside the output folder), anything
// but a regular file, or a file a program of this run was written to.
inline constexpr const char *IsInputFile = "\n(入力ファイルと同じファイルです。)";
inline constexpr const char *IsSymbolicLink = "\n(シンボリックリンクです。)";
inline constexpr const char *NotRegularFile = "\n(通常のファイルではありません。)";
inline constexpr const char *IsProgramFile = "\n(この分割で書いたプログラムのファイルです。)";

// The output folder: a file of that name is in the way; a folder that could
// not be created.
inline constexpr const char *NotAFolder = "%s はディレクトリではありません";
inline constexpr const char *CannotCreateFolder = "ディレクトリ %s を作成できません";

// Memory ran out; "%s" is the number of bytes asked for.
inline constexpr const char *OutOfMemory = "メモリが足りません (%s バイト)";

// The text of the input ended at a NUL byte while other bytes follow it:
// "%s" is the input file, %1 the NUL's position (from 1), %2 the bytes
// after it, which were not divided.
inline constexpr const char *InputCutAtNul =
    "入力ファイル %s は %1 バイト目の NUL (0x00) で終わるものとして読み込みました。\n"
    "その後の %2 バイトは分割していません。";

// The input could not be read to the end of its text: a read failed, or
// the file became shorter while it was read.
inline constexpr const char *CannotReadToEnd = "ファイル %s を最後まで読み込めません";

// A UTF-8 byte-order mark stood at the head of lines (and was left out of
// them): "%s" is the input file, %1 the number of such lines, %2 the first of
// them (from 1).
inline constexpr const char *MarksDropped =
    "入力ファイル %s の %1 行の先頭に UTF-8 のバイト順マーク (BOM) がありました (最初は %2 行目)。\n"
    "バイト順マークは行の一部ではないものとして読み込み、書き込んでいません。";

// Put where a line logged is cut short.
inline constexpr const char *CutMark = "…";

// The changes report: how each program file the run wrote compares with the
// file of that name before the run (new, other bytes, the same bytes), then
// the program files in the folders written to that the run did not write.
// Each line is a kind word and a file name relative to the output folder,
// so that a shop can search for the words. Its file beside List.log.
inline constexpr const char *ChangesHeader = "----- 変更 -----";
inline constexpr const char *ChangeNew = "新規 ";
inline constexpr const char *ChangeChanged = "変更 ";
inline constexpr const char *ChangeSame = "同一 ";
inline constexpr const char *NotWrittenHeader = "----- この分割にないファイル -----";
inline constexpr const char *ChangesLogName = "Changes.log";

// A folder marker ("&F=" and a path) whose path is refused: an empty path,
// an empty, "." or ".." part. %1 is the marker line; the programs after it
// go into the output folder.
inline constexpr const char *FolderMarkerRefused =
    "フォルダの指定 %1 は使えません (空、\".\"、\"..\" の部分があります)。\n"
    "この後のプログラムは出力フォルダに書きます。";

} // namespace segmora::texts
