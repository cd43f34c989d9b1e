#pragma once

// The texts that are file content (the log's fixed lines, the reports' headings,
// file names), UTF-8: the same whatever the interface language. Where they
// reach a file they are converted to CP932 (see Cp932.h). The texts that
// change with the language are in engine/TextTable.inc.

namespace segmora::texts {

inline constexpr const char *LogHeader = "----- ﾛｸﾞ 標準（分割順）-----";
inline constexpr const char *LogCompleted = "--- 分割 完了 ---";
inline constexpr const char *LogAborted = " -- 中止 --";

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

} // namespace segmora::texts
