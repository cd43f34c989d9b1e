/*
 * Tests two things. The first is ReadCalls, which turns one block into its list of calls, each
 * with a kind, a program number and a repeat count. The second is CallCollector. It takes
 * program-number lines through BeginProgram and every line through AddLine, and Report then
 * returns each program's distinct called numbers, flagged present when some program in the report
 * has that number, plus the indexes of the programs that no other program calls. The order
 * matters: BeginProgram for a header line comes before AddLine, and Report comes after all lines.
 */
#include "engine/Calls.h"

#include <gtest/gtest.h>
#include <deque>
#include <ostream>

namespace segmora {

// Readable failures: "M98 O1000 x3".
void PrintTo(const Call &call, std::ostream *os) {
    // The table is indexed by the enum's integer value, so its entries must follow CallKind's
    // order.
    static const char *const kinds[] = {"M98", "G65", "G66"};
    *os << kinds[static_cast<int>(call.Kind)] << " O" << call.Program << " x" << call.Repeat;
}

// "O1000 (1000): 2000 3000?" with "?" for a program not divided.
void PrintTo(const ProgramCalls &program, std::ostream *os) {
    *os << program.Name << " (" << (program.Number ? std::to_string(*program.Number) : "-") << "):";
    // Each called number is printed, followed by "?" when Present is false.
    for (const CalledProgram &called : program.Calls)
        *os << " " << called.Program << (called.Present ? "" : "?");
}

namespace {

using Calls = std::vector<Call>;

// Short aliases let the expected calls read like the blocks themselves.
constexpr CallKind M98 = CallKind::M98;
constexpr CallKind G65 = CallKind::G65;
constexpr CallKind G66 = CallKind::G66;

// One ReadCalls case: Name becomes the test name, and Expected lists the calls in the order the
// block holds them.
struct BlockCase {
    const char *Name;
    std::string Block;
    Calls Expected;
};

// Only the name is printed, because the test itself streams the block on failure.
void PrintTo(const BlockCase &c, std::ostream *os) {
    *os << c.Name;
}

class ReadCallsTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ReadCallsTest, FindsTheCallsOfTheBlock) {
    // For example, "M98 P31000" has five digits: the last four give program 1000 and the digit
    // before them gives repeat 3.
    EXPECT_EQ(ReadCalls(GetParam().Block), GetParam().Expected) << GetParam().Block;
}

// An M98 P of up to eight digits splits into four program digits and the repeat digits before
// them, so P12340567 gives program 567 and repeat 1234. A zero repeat counts as 1, and an L word
// overrides the repeat.
INSTANTIATE_TEST_SUITE_P(
    M98, ReadCallsTest,
    ::testing::Values(
        BlockCase{"OneDigit", "M98 P7", {{M98, 7, 1}}},
        BlockCase{"FourDigits", "M98 P1234", {{M98, 1234, 1}}},
        BlockCase{"LeadingZerosAreNoRepeat", "M98 P0810", {{M98, 810, 1}}},
        BlockCase{"FiveDigitsCarryTheRepeat", "M98 P31000", {{M98, 1000, 3}}},
        BlockCase{"EightDigits", "M98 P12340567", {{M98, 567, 1234}}},
        BlockCase{"ZeroRepeatInPIsNone", "M98 P00001000", {{M98, 1000, 1}}},
        BlockCase{"NineDigitsIsNoCall", "M98 P123451000", {}},
        BlockCase{"LIsTheRepeat", "M98 P1000 L5", {{M98, 1000, 5}}},
        BlockCase{"LWinsOverRepeatInP", "M98 P31000 L2", {{M98, 1000, 2}}},
        BlockCase{"BadLIsIgnored", "M98 P31000 L2.", {{M98, 1000, 3}}},
        BlockCase{"WordOrderIsFree", "L4 P1000 M98", {{M98, 1000, 4}}},
        BlockCase{"LeadingZerosInM", "M098 P1000", {{M98, 1000, 1}}},
        BlockCase{"LowerCase", "n10 m98 p1000 l2", {{M98, 1000, 2}}},
        BlockCase{"NoBlanks", "N10M98P1000L2", {{M98, 1000, 2}}},
        BlockCase{"BlanksAndTabsAfterLetterAndSign", "M 98 P\t+ 1000 L 2", {{M98, 1000, 2}}},
        BlockCase{"AmongOtherWords", "N20 G00 X10. M08 M98 P1000", {{M98, 1000, 1}}},
        BlockCase{"LaterPCounts", "M98 P100 P200", {{M98, 200, 1}}},
        BlockCase{"TwoCallsOnOneLine", "M98 P100 L2 M98 P200", {{M98, 100, 2}, {M98, 200, 1}}},
        BlockCase{"FullWidthBlankBetweenWords", "M98\x81\x40P1000", {{M98, 1000, 1}}}),
    [](const auto &info) { return std::string(info.param.Name); });

// Unlike M98, a G65 or G66 P is one whole number of up to eight digits, so P12345678 is program
// 12345678 with repeat 1.
INSTANTIATE_TEST_SUITE_P(
    Macros, ReadCallsTest,
    ::testing::Values(
        BlockCase{"G65", "G65 P9010 A1. B-2.5", {{G65, 9010, 1}}},
        BlockCase{"G65WithL", "G65 P9010 L3 A1.", {{G65, 9010, 3}}},
        BlockCase{"G65EightDigitsIsOneNumber", "G65 P12345678", {{G65, 12345678, 1}}},
        BlockCase{"G65NineDigitsIsNoCall", "G65 P123456789", {}},
        BlockCase{"G66", "G66 P9011 Z-5.", {{G66, 9011, 1}}},
        BlockCase{"LeadingZerosInG", "G065 P0810", {{G65, 810, 1}}},
        BlockCase{"MacroThenSubProgram", "G65 P9010 L2 M98 P100", {{G65, 9010, 2}, {M98, 100, 1}}}),
    [](const auto &info) { return std::string(info.param.Name); });

// Blocks that call nothing.
const BlockCase NoCalls[] = {
    BlockCase{"NoP", "M98", {}},
    BlockCase{"PWithPoint", "M98 P1000.", {}},
    BlockCase{"NegativeP", "M98 P-1000", {}},
    BlockCase{"MacroVariableP", "M98 P#1", {}},
    BlockCase{"M98Point5", "M98.5 P1000", {}},
    BlockCase{"M198", "M198 P1000", {}},
    BlockCase{"M99", "M99 P1000", {}},
    BlockCase{"G66Point1", "G66.1 P9011", {}},
    BlockCase{"G165", "G165 P9010", {}},
    BlockCase{"OtherLetter", "N98 P1000", {}},
    BlockCase{"CallInComment", "(M98 P1000)", {}},
    BlockCase{"PInComment", "M98 (P1000)", {}},
    BlockCase{"UnclosedComment", "M98 (CALL P1000", {}},
    BlockCase{"CommentBetweenLetterAndNumber", "M(X)98 P1000", {}},
    BlockCase{"MacroStatement", "IF[#1EQ98]GOTO65", {}},
    BlockCase{"StrayDigits", "98 65 P1000", {}},
    BlockCase{"HugeMIsNot98", "M18446744073709551714 P1000", {}}, // 98 + 2^64
    BlockCase{"Empty", "", {}},
};

// Each case here must yield an empty list: a wrong code, a P that is not a plain unsigned integer,
// a call inside parentheses, or a number too large to fit.
INSTANTIATE_TEST_SUITE_P(NoCall, ReadCallsTest, ::testing::ValuesIn(NoCalls),
                         [](const auto &info) { return std::string(info.param.Name); });

// Text in parentheses is skipped, but reading resumes after the closing parenthesis, whatever
// bytes the comment holds.
INSTANTIATE_TEST_SUITE_P(
    Comments, ReadCallsTest,
    ::testing::Values(BlockCase{"WordsAfterAComment", "(SUB) M98 P1000", {{M98, 1000, 1}}},
                      BlockCase{"CommentDoesNotHideTheRest", "M98 (P2000) P1000", {{M98, 1000, 1}}},
                      BlockCase{
                          "Cp932Comment", "M98 P1000 (\x95\x5C\x82\x50\x82\x4F)", {{M98, 1000, 1}}},
                      BlockCase{"Utf8Comment", "(\xE8\xA1\xA8 L9) M98 P1000", {{M98, 1000, 1}}}),
    [](const auto &info) { return std::string(info.param.Name); });

// Feeds lines as the division meets them: a line starting with O, ":" or
// "<" is a program-number line.
CallReport Collect(std::initializer_list<const char *> lines) {
    // A fresh collector per call keeps the cases independent.
    CallCollector collector;
    // Lines are matched on their first character only.
    for (const std::string_view line : lines) {
        // A header line starts a new program before it is added, so the header line belongs to
        // that program.
        if (!line.empty() && (line[0] == 'O' || line[0] == ':' || line[0] == '<'))
            collector.BeginProgram(line);
        collector.AddLine(line);
    }
    return collector.Report();
}

// Calls are deduplicated in first-seen order. O1000 lists 9000 (the line before it), 2000 once
// despite the L2 repeat, 3000, and 810 (G65 P0810). O0810 is also called from <PART_A> as P810, so
// leading zeros do not matter.
TEST(CallsReportTest, ReportsCallsAndTheProgramsNobodyCalls) {
    const CallReport report = Collect({
        "%",
        "M98 P9000", // before the first program: in its file, so its call
        "O1000 (MAIN)",
        "M98 P2000",
        "M98 P3000", // never divided
        "M98 P2000 L2",
        "G65 P0810 L2",
        "M30",
        ":2000",
        "M98 P2000", // calls itself; O1000 calls it too
        "M99",
        "O0810(Z_AXIS)",
        "M99",
        "O4000",
        "M98 P4000", // called by itself only
        "M99",
        "<PART_A>",
        "M98 P810",
        "M30",
    });
    // Number is empty for a name like <PART_A>, so no call can reach that program.
    const std::vector<ProgramCalls> programs = {
        {"O1000", 1000, {{9000, false}, {2000, true}, {3000, false}, {810, true}}},
        {"O2000", 2000, {{2000, true}}},
        {"O0810", 810, {}},
        {"O4000", 4000, {{4000, true}}},
        {"<PART_A>", std::nullopt, {{810, true}}},
    };
    EXPECT_EQ(report.Programs.All(), programs);
    // Uncalled holds indexes into Programs: O1000 is called by no one, O4000 only by itself, and
    // <PART_A> has no number.
    EXPECT_EQ(report.Uncalled, (std::vector<std::size_t>{0, 3, 4}));
}

// The indexes are 0 for the first O1, 1 for the second O1, 2 for O2, 3 for O3 and 4 for O4. Index
// 1 is called by index 0 and index 2 by index 3. Index 0 is called only from itself, index 3 by no
// one, and index 4 by no one (it calls 5, which does not exist).
TEST(CallsReportTest, WhoCountsAsCalled) {
    // The first O1 calls 1, which the second O1 also is: the second is
    // called, the first only by itself. O2 calls itself before O3 calls it.
    const CallReport report =
        Collect({"O1", "M98 P1", "O1", "O2", "M98 P2", "O3", "M98 P2", "O4", "M98 P5"});
    ASSERT_EQ(report.Programs.size(), 5u);
    EXPECT_EQ(report.Uncalled, (std::vector<std::size_t>{0, 3, 4}));
}

// The name is the header up to any blank or comment, with ":" written as "O". Number is set only
// for an O followed by one to eight digits.
TEST(CallsReportTest, NamesAndNumbers) {
    const struct {
        const char *Entry;
        const char *Name;
        std::optional<std::uint32_t> Number;
    } cases[] = {
        {"O1000 (FLANGE)", "O1000", 1000},
        {"O0810(Z_AXIS)", "O0810", 810},
        {":0810", "O0810", 810},
        {"O12345678 \t(X)", "O12345678", 12345678},
        {"O123456789", "O123456789", std::nullopt}, // beyond what a call can name
        {"O12A", "O12A", std::nullopt},
        {"O", "O", std::nullopt},
        {"<PART_A>", "<PART_A>", std::nullopt},
        {"(A)", "", std::nullopt},
    };
    // BeginProgram alone, without AddLine, is enough to record one program.
    for (const auto &c : cases) {
        CallCollector collector;
        collector.BeginProgram(c.Entry);
        const CallReport report = collector.Report();
        ASSERT_EQ(report.Programs.size(), 1u);
        EXPECT_EQ(report.Programs[0].Name, c.Name) << c.Entry;
        EXPECT_EQ(report.Programs[0].Number, c.Number) << c.Entry;
    }
}

// Padding from 0 to 19 bytes moves the call word across every alignment.
TEST(CallsReportTest, ACallIsFoundAtAnyPlaceInALongBlock) {
    // Blocks are passed over several bytes at a time until some may hold a
    // P: a call word at every offset of blocks short and long, in either
    // case, is still read.
    for (std::size_t pad = 0; pad < 20; ++pad) {
        for (const std::string call : {"M98 P1234", "m98p1234", "M98 P1234 X1.0 Y2.0 Z3.0"}) {
            const std::string block = std::string(pad, 'X') + call;
            const CallReport report = Collect({"O1", block.c_str()});
            ASSERT_EQ(report.Programs.size(), 1u);
            EXPECT_EQ(report.Programs[0].Calls, (std::vector<CalledProgram>{{1234, false}}))
                << block;
        }
    }
}

// Lines before the first program are kept and credited to that program, not dropped.
TEST(CallsReportTest, CallsBeforeTheFirstProgramAreItsOwn) {
    // No program at all: no report.
    EXPECT_TRUE(Collect({"M98 P1000", "G65 P9010"}).Programs.empty());
    // The lines before the first program go into its file; a call there
    // that the program repeats is listed once.
    const CallReport report = Collect({"M98 P1000", "O1", "M98 P1000", "M98 P2"});
    ASSERT_EQ(report.Programs.size(), 1u);
    EXPECT_EQ(report.Programs[0].Calls, (std::vector<CalledProgram>{{1000, false}, {2, false}}));
}

} // namespace
} // namespace segmora
