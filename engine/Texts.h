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

} // namespace segmora::texts
