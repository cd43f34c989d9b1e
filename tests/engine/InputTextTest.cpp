#include "engine/InputText.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FakeHost.h"
#include "ReferenceLines.h"
#include "engine/LineByLine.h"

namespace segmora {
namespace {

using test::ReferenceLines;
using test::TempFolder;
using test::WriteBytes;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

Lines ViewLines(const InputText &view) {
    Lines lines;
    LineCursor cursor(view);
    for (std::string_view line; cursor.Next(line);)
        lines.emplace_back(line);
    if (view.LinesCounted()) {
        EXPECT_EQ(lines.size(), view.LineCount());
    }
    return lines;
}

// The lines of a text opened to be read once, read once; the text then
// knows where it ended.
Lines ReadOnce(const std::string &path, InputText &view) {
    OpenWhole(path, view);
    Lines lines;
    LineCursor cursor(view);
    for (std::string_view line; cursor.Next(line);)
        lines.emplace_back(line);
    view.TakeEndFrom(cursor);
    return lines;
}

// The lines of a text read with runs of plain lines passed over at once
// (NextPlainLines, lead byte "O") between lines read one by one; every line
// passed over must be plain. passed: how many lines were.
Lines ReadPassingPlainLines(const InputText &view, size_t &passed, bool noP = false) {
    Lines lines;
    passed = 0;
    LineCursor cursor(view);
    for (;;) {
        std::string_view plain;
        if (const size_t count = cursor.NextPlainLines(plain, 'O', noP); count > 0) {
            EXPECT_EQ(cursor.Break(), "\r\n");
            size_t found = 0;
            for (size_t from = 0; from < plain.size(); ++found) {
                const size_t end = plain.find('\n', from);
                EXPECT_NE(end, std::string_view::npos);
                const std::string_view line = plain.substr(from, end - 1 - from);
                const auto first = static_cast<unsigned char>(line.empty() ? 0 : line[0]);
                EXPECT_TRUE(first > 0x20 && first != '%' && first != '&' && first != 0xEF &&
                            line.find_first_of(noP ? "OPp\r" : "O\r") == std::string_view::npos &&
                            plain[end - 1] == '\r')
                    << "not plain: " << line;
                lines.emplace_back(line);
                from = end + 1;
            }
            EXPECT_EQ(found, count);
            passed += count;
            continue;
        }
        std::string_view line;
        if (!cursor.Next(line))
            break;
        lines.emplace_back(line);
    }
    return lines;
}

struct LoadCase {
    const char *Name;
    std::string Bytes;
    Lines Whole;      // read as text
    Lines LineByLine; // read line by line
};

void PrintTo(const LoadCase &c, std::ostream *os) {
    *os << c.Name;
}

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, BothWaysGiveTheLines) {
    TempFolder folder;
    const auto path = folder.Path / "in.nc";
    WriteBytes(path, GetParam().Bytes);
    InputText view;
    LoadWhole(path.string(), view);
    EXPECT_EQ(ViewLines(view), GetParam().Whole);
    InputText once;
    EXPECT_EQ(ReadOnce(path.string(), once), GetParam().Whole) << "read once";
    EXPECT_EQ(once.Empty(), view.Empty());
    EXPECT_EQ(once.NulPosition(), view.NulPosition());
    EXPECT_EQ(once.BytesNotRead(), view.BytesNotRead());
    LoadLineByLine(path.string(), view);
    EXPECT_EQ(ViewLines(view), GetParam().LineByLine);
}

const std::string Long600(600, 'x');
const std::string Exact499(499, 'y');

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadTest,
    ::testing::Values(
        LoadCase{"CrLf", "A\r\nB\r\n", {"A", "B"}, {"A", "B"}},
        LoadCase{"FinalBreakBeginsNoLine", "A\r\n\r\n", {"A", ""}, {"A"}},
        LoadCase{"LoneLfAndNoFinalBreak", "A\nB", {"A", "B"}, {"A", "B"}},
        LoadCase{"LoneCrEndsALineAsTextOnly", "A\rB\r", {"A", "B"}, {"AB"}},
        LoadCase{"CrCrLf", "A\r\r\nB", {"A", "", "B"}, {"A", "B"}},
        LoadCase{"EmptyLinesKeptAsTextOnly", "A\r\n\r\n\r\nB\r\n", {"A", "", "", "B"}, {"A", "B"}},
        LoadCase{"NulInThirdLineEndsTheText",
                 "L1\r\nL2\r\nL3a\0L3b\r\nL4\r\n"s,
                 {"L1", "L2", "L3a"},
                 {"L1", "L2", "L3a", "L4"}},
        LoadCase{"LeadingNul", "\0abc\ndef\n\0x\n"s, {}, {"def"}},
        LoadCase{"EmptyFile", "", {}, {}},
        LoadCase{"CtrlZEndsTheStream",
                 "A\nB\x1A"
                 "C\n",
                 {"A", "B\x1A"
                       "C"},
                 {"A", "B"}},
        LoadCase{"LongLineInPieces",
                 Long600 + "\n",
                 {Long600},
                 {Long600.substr(0, 499), Long600.substr(499)}},
        LoadCase{
            "Exactly499StaysOneLine", Exact499 + "\r\nz\r\n", {Exact499, "z"}, {Exact499, "z"}},
        LoadCase{"OnlyLineBreak", "\r\n", {""}, {}},
        LoadCase{"MixedBreaks", "A\r\nB\rC\nD", {"A", "B", "C", "D"}, {"A", "BC", "D"}},
        LoadCase{"CrLast", "A\r\nB\r", {"A", "B"}, {"A", "B"}},
        LoadCase{"LfCrCrIsOneBreak", "%\n\r\rO1\n\r\rA\n\r\r", {"%", "O1", "A"}, {"%", "O1", "A"}},
        LoadCase{"LfCrCrTwice", "A\n\r\r\n\r\rB", {"A", "", "B"}, {"A", "B"}},
        LoadCase{"LfCrIsTwoBreaks", "A\n\rB\n\r", {"A", "", "B", ""}, {"A", "B"}},
        LoadCase{"CrLfThenTwoCrs", "A\r\n\r\rB", {"A", "", "", "B"}, {"A", "B"}},
        LoadCase{"LfCrCrCr", "A\n\r\r\rB", {"A", "", "B"}, {"A", "B"}},
        LoadCase{"CrBeforeNul", "A\nB\r\0C\n"s, {"A", "B"}, {"A", "B"}},
        LoadCase{"NulPaddingOnly", "A\r\n\0\0\0"s, {"A"}, {"A"}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(LoadTest, MissingFilesAndSpecialFilesGiveNoLinesEitherWay) {
    TempFolder folder;
    const std::string fifo = (folder.Path / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO without a writer would block a plain open for ever.
    for (const std::string &path :
         {std::string("/nonexistent/segmora/in.nc"), fifo, folder.Path.string()}) {
        InputText view;
        LoadWhole(path, view);
        EXPECT_TRUE(view.Empty()) << path;
        EXPECT_FALSE(view.FromFile()) << path;
        OpenWhole(path, view);
        EXPECT_TRUE(view.Empty()) << path;
        EXPECT_FALSE(view.FromFile()) << path;
        LoadLineByLine(path, view);
        EXPECT_TRUE(view.Empty()) << path;
    }
    // An empty text read from its file is told apart from a file not read.
    for (const std::string &bytes : {""s, "\0data"s}) {
        const std::string path = (folder.Path / "empty.nc").string();
        WriteBytes(path, bytes);
        InputText view;
        LoadWhole(path, view);
        EXPECT_TRUE(view.Empty() && view.FromFile()) << bytes.size();
        OpenWhole(path, view);
        EXPECT_TRUE(view.Empty() && view.FromFile()) << bytes.size();
    }
}

// Texts larger than the pieces the file is read in, with breaks of every
// kind falling on the pieces' edges and lines longer than a piece: read from
// the start and from any line, they give the lines the rules give.
TEST(LargeTextTest, PiecesAndRandomAccessGiveTheLinesOfTheRules) {
    const size_t piece = size_t{1} << 20;
    uint32_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 7; ++round) {
        std::string bytes;
        // Rounds 5 and 6: blocks punched with LF CR CR, throughout or after
        // two pieces of CR LF.
        const auto lfCrCrBlocks = [&] {
            return round == 5 || (round == 6 && bytes.size() > 2 * piece);
        };
        while (bytes.size() < 3 * piece + 12345) {
            if (lfCrCrBlocks()) {
                const uint32_t pick = next() % 100;
                bytes +=
                    pick < 5 ? std::string("\n\r\r") : "N" + std::to_string(next()) + " G01\n\r\r";
                if (pick == 7)
                    bytes += "\n\r"; // an LF and a lone CR
                continue;
            }
            const uint32_t pick = next() % 100;
            if (pick < 60)
                bytes += "G01 X" + std::to_string(next()) + (pick % 9 == 0 ? " P1\r\n" : "\r\n");
            else if (pick < 75)
                bytes += "N" + std::to_string(next()) + (round % 2 ? "\n" : "\r\n");
            else if (pick < 85 && (round == 2 || round == 3))
                bytes += "A\r"; // lone CRs, in half the rounds
            else if (pick < 95)
                bytes += "\r\n";
            else
                bytes += std::string(next() % 3000, 'L') + "\n";
        }
        // Breaks exactly on the pieces' edges, and a line longer than a piece.
        bytes.replace(piece - 1, 2, "\r\n");
        bytes.replace(2 * piece - 1, 1, round >= 2 ? "\r" : "\n");
        if (round == 3)
            bytes += std::string(piece + 100, 'W') + "\r\nEND";
        if (round == 5) {
            // LF CR CR across the pieces' edges: LF last, and LF CR last.
            bytes.replace(piece - 1, 3, "\n\r\r");
            bytes.replace(2 * piece - 2, 3, "\n\r\r");
        }
        if (round == 4) {
            // No lone CR for two pieces, then one; a 0 byte with data after it.
            bytes.replace(2 * piece + 10, 2, "\rQ");
            bytes += "LAST\0tail\r\n"s;
        }
        TempFolder folder;
        const auto path = folder.Path / "big.nc";
        WriteBytes(path, bytes);

        const Lines expected = ReferenceLines(bytes);
        InputText text;
        LoadWhole(path.string(), text);
        ASSERT_EQ(ViewLines(text), expected) << round;
        InputText once;
        ASSERT_EQ(ReadOnce(path.string(), once), expected) << "read once, round " << round;
        size_t passed = 0;
        ASSERT_EQ(ReadPassingPlainLines(text, passed), expected) << "runs passed, round " << round;
        // A text with a lone CR has none (rounds 2 to 6); the others mostly.
        const bool loneCr = round >= 2;
        EXPECT_EQ(passed > expected.size() / 3, !loneCr) << round;
        size_t passedNoP = 0;
        ASSERT_EQ(ReadPassingPlainLines(text, passedNoP, true), expected)
            << "without P, round " << round;
        EXPECT_EQ(passedNoP < passed, !loneCr) << round; // the lines with a "P" are looked at
        InputText passing;
        OpenWhole(path.string(), passing);
        ASSERT_EQ(ReadPassingPlainLines(passing, passed), expected)
            << "read once, runs passed, round " << round;
        // Read once, a lone CR is known only once read: round 4's comes
        // after two pieces.
        EXPECT_EQ(passed > expected.size() / 3, !loneCr || round == 4) << round;
        EXPECT_EQ(once.NulPosition(), text.NulPosition()) << round;
        EXPECT_EQ(once.BytesNotRead(), text.BytesNotRead()) << round;
        for (size_t first : {size_t{0}, size_t{1}, expected.size() / 3, expected.size() / 2,
                             expected.size() - 3, expected.size() - 1, expected.size()}) {
            const std::vector<std::string> got = text.Lines(first, 3, 1u << 30);
            const Lines want(expected.begin() + static_cast<std::ptrdiff_t>(first),
                             expected.begin() +
                                 static_cast<std::ptrdiff_t>(std::min(first + 3, expected.size())));
            EXPECT_EQ(got, want) << "round " << round << ", from line " << first;
        }
        // Every line near each piece's edge.
        for (size_t first = 0; first < expected.size(); first += 997) {
            const std::vector<std::string> got = text.Lines(first, 2, 1u << 30);
            ASSERT_EQ(got.size(), std::min<size_t>(2, expected.size() - first));
            EXPECT_EQ(got[0], expected[first]) << "round " << round << ", line " << first;
        }
        EXPECT_EQ(text.Lines(1, 1, 2), Lines{expected[1].substr(0, 2)}) << "cut for display";
    }
}

// The plain-line scan, with AVX2 (where the processor has it) and without;
// the processor's way again after the test.
class PlainLinesTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (UsePlainScanAvx2(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor has no AVX2";
    }
    void TearDown() override { UsePlainScanAvx2(true); }
};

INSTANTIATE_TEST_SUITE_P(Scans, PlainLinesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "WithAvx2" : "WithoutAvx2";
                         });

// A run of plain lines ends right before the first line that is none, at
// every place in the blocks of 64 bytes the run is looked at in.
TEST_P(PlainLinesTest, ARunEndsRightBeforeTheFirstLineThatNeedsALook) {
    const struct {
        const char *Name;
        std::string Line; // with its break
    } odd[] = {
        {"program line", "O1\r\n"},    {"lead byte inside", "M99O2\r\n"},
        {"percent", "%\r\n"},          {"folder marker", "&F=A\r\n"},
        {"leading blank", " G01\r\n"}, {"byte-order mark", "\xEF\xBB\xBFG01\r\n"},
        {"empty line", "\r\n"},        {"LF alone", "G01\n"},
    };
    const std::string after(200, 'X'); // plain lines after it, so the buffer goes on
    TempFolder folder;
    const auto path = folder.Path / "in.nc";
    for (const auto &c : odd) {
        for (size_t length = 1; length <= 130; ++length) {
            const std::string first = std::string(length, 'G') + "\r\n";
            WriteBytes(path, first + c.Line + after + "\r\n" + after + "\r\n");
            for (const bool once : {false, true}) {
                InputText text;
                if (once)
                    OpenWhole(path.string(), text);
                else
                    LoadWhole(path.string(), text);
                LineCursor cursor(text);
                std::string_view bytes, line;
                ASSERT_TRUE(cursor.Next(line)); // the buffer filled
                ASSERT_EQ(line, first.substr(0, length));
                ASSERT_EQ(cursor.NextPlainLines(bytes, 'O'), 0u) << c.Name << " " << length;
                ASSERT_TRUE(cursor.Next(line));
                ASSERT_EQ(std::string(line) + std::string(cursor.Break()), c.Line);
                ASSERT_EQ(cursor.NextPlainLines(bytes, 'O'), 1u);
                ASSERT_EQ(bytes, after + "\r\n");
            }
            // The same line after a run: the run ends before it.
            WriteBytes(path, "G\r\n" + first + c.Line + after + "\r\n" + after);
            InputText text;
            LoadWhole(path.string(), text);
            LineCursor cursor(text);
            std::string_view bytes, line;
            ASSERT_TRUE(cursor.Next(line));
            ASSERT_EQ(cursor.NextPlainLines(bytes, 'O'), 1u) << c.Name << " " << length;
            ASSERT_EQ(bytes, first);
            ASSERT_TRUE(cursor.Next(line));
            ASSERT_EQ(std::string(line) + std::string(cursor.Break()), c.Line)
                << c.Name << " " << length;
        }
    }
}

} // namespace
} // namespace segmora
