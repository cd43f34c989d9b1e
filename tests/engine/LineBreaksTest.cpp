#include "engine/LineBreaks.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ReferenceLines.h"

namespace segmora {
namespace {

using test::ReferenceLines;
using Lines = std::vector<std::string>;

TEST(LineBreakCounterTest, CrLfSplitAcrossPiecesIsOneBreak) {
    LineBreakCounter counter;
    for (const char *piece : {"A\r", "\nB\r", "\n", "C"})
        counter.Add(piece, std::strlen(piece));
    EXPECT_EQ(counter.LineCount(), 3u);
    EXPECT_FALSE(counter.HasLoneCr());
    counter.Add("\rD\0E\r", 6);
    EXPECT_EQ(counter.LineCount(), 4u) << "the text ends at its first 0 byte";
    EXPECT_TRUE(counter.HasLoneCr());
    EXPECT_EQ(counter.TextLength(), 9u);
}

TEST(LineBreakCounterTest, LongTextsCountAndBreakAsLineByLine) {
    // Long random texts of CR, LF and letters, fed in uneven pieces, against
    // a plain walk through the bytes.
    uint32_t seed = 1;
    for (int round = 0; round < 20; ++round) {
        std::string text(5000 + round * 997, 'a');
        for (char &c : text) {
            seed = seed * 1103515245 + 12345;
            const uint32_t pick = (seed >> 16) % (round % 2 ? 4 : 40);
            c = pick == 0 ? '\r' : pick == 1 ? '\n' : 'a';
        }
        // Blocks punched with LF CR CR, in half the rounds.
        for (size_t at = 7; round % 4 < 2 && at + 3 < text.size(); at += 13 + round) {
            text[at] = '\n';
            text[at + 1] = text[at + 2] = '\r';
        }
        const Lines expected = ReferenceLines(text);
        LineBreakCounter counter;
        for (size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece * 3 % 4099 + 1)
            counter.Add(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(counter.LineCount(), expected.size()) << round;
        // A text in memory (a file's head in the preview) breaks the same.
        const std::vector<std::string_view> lines = LinesOf(text);
        EXPECT_EQ(Lines(lines.begin(), lines.end()), expected) << round;
    }
}

} // namespace
} // namespace segmora
