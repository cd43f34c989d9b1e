#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/TextEncoding.h"
#include "engine/TextLines.h"

namespace segmora {

// The ways one program calls another.
enum class CallKind {
    M98, // a sub-program call
    G65, // a macro call, once
    G66, // a modal macro call, made again after each move until G67
};

// One call read from a block.
struct Call {
    CallKind Kind;
    std::uint32_t Program; // the number of the program called
    std::uint32_t Repeat;  // how many times; 1 when the block gives none
    bool operator==(const Call &) const = default;
};

// The calls of one block (one line of NC text, without its line break).
//
// A block is read as words: an address letter (either case), blanks or tabs
// allowed, an optional sign, blanks or tabs allowed, then digits with an
// optional decimal point among or after them. Text from "(" to the next ")"
// (or to the end of the line) is a comment and is never read, so that
// nothing written in a comment, in any character set, becomes a call. Any
// other byte ends the word it stands in and is skipped, as are digits that
// follow no letter; a letter followed by no number (the letters of a macro
// statement such as GOTO or WHILE) is no word.
//
// A "+" sign means nothing. The call words are M98, G65 and G66, written
// without a minus sign or a decimal point (leading zeros allowed: M098).
// Each takes the P and L words that follow it up to the next call word; the
// first also takes those before it, since the order of words in a block is
// free. So one block can hold more than one call ("M98 P100 M98 P200"). Of
// two P (or L) words in one call's part of the block, the later one counts.
//
// M98: a P of 1 to 4 digits is the program number; of 5 to 8 digits, its
// last 4 digits are the program number and the digits before them the
// repeat count (the older controls' form: P31000 calls O1000 three times; a
// count of zeros is none given). G65 and G66: a P of 1 to 8 digits is the
// program number. A P with a decimal point, a minus sign or more than 8
// digits makes no call, and a call word without a P is none. An L of up to
// 9 digits, without a point or a minus sign, is the repeat count as written
// (L0 too), and wins over a count written in P; any other L is ignored.
std::vector<Call> ReadCalls(std::string_view block);

// A program called by a divided program, and whether the run divided it.
struct CalledProgram {
    std::uint32_t Program;
    bool Present; // a divided program has this number
    bool operator==(const CalledProgram &) const = default;
};

// One divided program and what it calls.
struct ProgramCalls {
    // The log entry cut before its first "(", trailing blanks and tabs
    // removed, a leading ":" shown as "O", after its folder and a "/" when
    // it has one. Bytes in the log's encoding.
    std::string Name;
    // The number when the name is a lead character followed by 1 to 8
    // digits ("O0810" is 810); a name such as "<PART_A>" has none, and no
    // call can reach it.
    std::optional<std::uint32_t> Number;
    // Each program called, once, in the order first called.
    std::vector<CalledProgram> Calls;
    bool operator==(const ProgramCalls &) const = default;
};

// Divided programs and their calls, in division order, held compactly: the
// names one after another in one block of bytes, the calls in one list, and
// 24 bytes a program besides, so that a run of a million programs costs a
// few dozen bytes a program rather than a string and a list each.
class ProgramList {
public:
    std::size_t size() const { return Programs.size(); }
    bool empty() const { return Programs.empty(); }
    // Program i, as a whole (a copy).
    ProgramCalls operator[](std::size_t i) const;
    std::vector<ProgramCalls> All() const;
    std::string_view NameOf(std::size_t i) const {
        return std::string_view(Names).substr(NameBegin(i), Programs[i].NameEnd - NameBegin(i));
    }
    std::optional<std::uint32_t> NumberOf(std::size_t i) const {
        return Programs[i].Numbered ? std::optional<std::uint32_t>(Programs[i].Number)
                                    : std::nullopt;
    }
    std::span<const CalledProgram> CallsOf(std::size_t i) const {
        return std::span<const CalledProgram>(Calls).subspan(
            CallsBegin(i), Programs[i].CallsEnd - CallsBegin(i));
    }
    std::span<CalledProgram> CallsOf(std::size_t i) {
        return std::span<CalledProgram>(Calls).subspan(CallsBegin(i),
                                                       Programs[i].CallsEnd - CallsBegin(i));
    }

    // A program begins; calls added before the first are the first's.
    void Add(std::string_view name, std::optional<std::uint32_t> number);
    // A call of the last program begun.
    void AddCall(CalledProgram called) {
        Calls.push_back(called);
        if (!Programs.empty())
            Programs.back().CallsEnd = Calls.size();
    }

private:
    struct Program {
        std::uint64_t NameEnd;  // in Names; the name begins where the one before ends
        std::uint64_t CallsEnd; // in Calls, likewise
        std::uint32_t Number;
        bool Numbered;
    };
    std::size_t NameBegin(std::size_t i) const { return i == 0 ? 0 : Programs[i - 1].NameEnd; }
    std::size_t CallsBegin(std::size_t i) const { return i == 0 ? 0 : Programs[i - 1].CallsEnd; }
    std::string Names;
    std::vector<CalledProgram> Calls;
    // A deque: a million programs grow it without moving it whole.
    std::deque<Program> Programs;
};

struct CallReport {
    ProgramList Programs;
    // Indexes into Programs, in division order, of the programs no other
    // program calls: those at the top of a job. A program calling itself
    // does not count; when two divided programs have the same number, a call
    // from either calls the other.
    std::vector<std::size_t> Uncalled;
};

// The report as lines of text in encoding (the log's): "----- 呼出し -----",
// then a line for each program in division order, its name alone or
// followed by " → " and the programs it calls ("O0810"; "O3000(なし)" for a
// number no divided program has), then "----- 呼ばれないプログラム -----" and
// the names of the programs no other program calls.
TextLines CallReportLines(const CallReport &report, TextEncoding encoding);

// Whether a line may hold a call: every call needs a P word, and most
// blocks have no "P" or "p" at all. Looks at sixteen bytes a step (eight
// for a short line), the last ones of a line again rather than byte by byte.
inline bool MayHoldCall(std::string_view line) {
    const char *p = line.data();
    const std::size_t n = line.size();
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i fold = _mm_set1_epi8(0x20); // "P" | 0x20 is "p"
        const __m128i ps = _mm_set1_epi8('p');
        const auto hasP = [&](const char *at) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, fold), ps)) != 0;
        };
        const char *const last = p + n - 16;
        for (; p < last; p += 16)
            if (hasP(p))
                return true;
        return hasP(last);
    }
#endif
    if (n >= 8) {
        const auto hasP = [](const char *at) {
            constexpr std::uint64_t Ones = 0x0101010101010101u;
            constexpr std::uint64_t Highs = 0x8080808080808080u;
            constexpr std::uint64_t Fold = 0x2020202020202020u;
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            const std::uint64_t x = (word | Fold) ^ (Ones * 'p'); // a zero byte where a P is
            return ((x - Ones) & ~x & Highs) != 0;
        };
        const char *const last = p + n - 8;
        for (; p < last; p += 8)
            if (hasP(p))
                return true;
        return hasP(last);
    }
    for (const char *const end = p + n; p < end; ++p)
        if ((*p | 0x20) == 'p')
            return true;
    return false;
}

// Collects the calls of a run's programs while the run divides them, line by
// line, so that it works on input of any size: of each program it keeps its
// name, its number and the distinct numbers it calls, never its text.
class CallCollector {
public:
    // A program-number line, as logged: the program begins here. The line is
    // one of the program's lines too, and is given to AddLine as well.
    // folder (as logged): the folder its file goes into, below the output
    // folder, which its name in the report is shown with ("JOB1/O1000").
    void BeginProgram(std::string_view logEntry, std::string_view folder = {});
    // A line of the current program. The calls of lines before the first
    // BeginProgram are the first program's, as those lines go into its file.
    void AddLine(std::string_view line) {
        if (MayHoldCall(line))
            RecordCalls(line);
    }

    // The report on everything given so far. Whether a called program is
    // present is known only now, since it may come later in the input.
    CallReport Report() const &;
    // The same, the collector's programs moved into it rather than copied.
    CallReport Report() &&;

private:
    void RecordCalls(std::string_view line); // to the current program's calls
    static CallReport ReportOn(ProgramList programs);

    ProgramList Programs;
    // The numbers the current program has called, so that a program of many
    // lines calling the same program again and again is looked up, not
    // searched.
    std::unordered_set<std::uint32_t> CalledHere;
};

} // namespace segmora
