#include "engine/TextLines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace segmora {
namespace {

// Every line comes back as it went in: empty lines, bytes of any value
// (NUL, CR, the second byte of a Shift-JIS character) and a long line,
// read by index and in order.
TEST(TextLinesTest, LinesComeBackAsAdded) {
    const std::vector<std::string> lines = {
        "", "O1000", std::string("A\0B\r", 4), "\x95\x5c", std::string(100000, 'x'), "",
    };
    TextLines held;
    for (const std::string &line : lines)
        held.push_back(line);
    ASSERT_EQ(held.size(), lines.size());
    EXPECT_EQ(held, lines);
    std::vector<std::string> walked;
    for (const std::string_view line : held)
        walked.emplace_back(line);
    EXPECT_EQ(walked, lines);
    EXPECT_EQ(held.back(), "");
    EXPECT_FALSE(held == std::vector<std::string>(lines.begin(), lines.end() - 1));
    EXPECT_EQ(held, (TextLines{"", "O1000", std::string_view("A\0B\r", 4), "\x95\x5c",
                               std::string(100000, 'x'), ""}));
    held.clear();
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(held.begin(), held.end());
}

} // namespace
} // namespace segmora
