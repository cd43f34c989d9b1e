/*
 * Tests the open dialog's filter helpers. NormalizeMask turns a typed extension into a mask.
 * OpenFilterEntries builds the dialog's six entries from the two user types' names and masks.
 * ToNameFilters turns those entries into name-filter strings, and ListingPattern gives the pattern
 * used to list files. The expected texts come from ExpectedTexts.h and the default user types from
 * SettingsTexts.h.
 */
#include "settings/OpenFilter.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "ExpectedTexts.h"
#include "settings/SettingsTexts.h"

namespace segmora {
// Shows an entry in a failure message.
void PrintTo(const FilterEntry &entry, std::ostream *out) {
    *out << '"' << entry.Display << "\" {";
    // Each pattern is quoted and followed by a blank; the output is only for reading.
    for (const std::string &pattern : entry.Patterns)
        *out << '"' << pattern << "\" ";
    *out << '}';
}
} // namespace segmora

using namespace segmora;

namespace {

struct MaskCase {
    const char *Name;
    std::string Typed;
    std::string Mask;
};

void PrintTo(const MaskCase &c, std::ostream *out) {
    *out << c.Name;
}

class NormalizeMaskCases : public testing::TestWithParam<MaskCase> {};

TEST_P(NormalizeMaskCases, CompletesTheHead) {
    // The cases follow one rule. Text already holding "*." stays as it is; other text holding a
    // dot gets "*" in front ("a.nc2" gives "*a.nc2"). Text without a dot gets "*." in front, so a
    // lone "*" becomes "*.*". Blanks are kept on both sides.
    EXPECT_EQ(NormalizeMask(GetParam().Typed), GetParam().Mask);
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalizeMaskCases,
                         testing::Values(MaskCase{"BareExtension", "nc2", "*.nc2"},
                                         MaskCase{"LeadingDot", ".nc2", "*.nc2"},
                                         MaskCase{"DotInside", "a.nc2", "*a.nc2"},
                                         MaskCase{"AlreadyAMask", "*.nc2", "*.nc2"},
                                         MaskCase{"StarDotAnywhere", "x*.y", "x*.y"},
                                         MaskCase{"TrailingBlankKept", "nc2 ", "*.nc2 "},
                                         MaskCase{"LeadingBlankKept", " nc2", "*. nc2"},
                                         MaskCase{"StarWithoutDot", "*", "*.*"},
                                         MaskCase{"DotStarIsNotStarDot", "a.*", "*a.*"},
                                         MaskCase{"Katakana", "\xEF\xBD\xBA", "*.\xEF\xBD\xBA"}),
                         [](const testing::TestParamInfo<MaskCase> &info) {
                             return std::string(info.param.Name);
                         });

TEST(OpenFilterEntries, DefaultUserTypes) {
    // The default patterns are in upper case, and the last entry has no pattern at all.
    const std::vector<FilterEntry> expectedEntries{
        {expected::DefaultDisplays[0], {"*.NC", "*.NC1", "*.NC0"}},
        {expected::DefaultDisplays[1], {"*.TXT"}},
        {expected::DefaultDisplays[2], {"*.*"}},
        {expected::DefaultDisplays[3], {"*.*"}},
        {expected::DefaultDisplays[4], {"*.*"}},
        {expected::DefaultDisplays[5], {}},
    };
    EXPECT_EQ(OpenFilterEntries(settingstexts::DefaultUser1Name, settingstexts::DefaultMask,
                                settingstexts::DefaultUser2Name, settingstexts::DefaultMask),
              expectedEntries);
}

// Names and masks go in as they stand; a mask is split at ";" into its
// patterns, empty pieces left out. A "|" is a character like any other.
TEST(OpenFilterEntries, UserValuesGoInAsTheyStand) {
    const std::vector<FilterEntry> entries =
        OpenFilterEntries(expected::User1Name, expected::User1Mask, " b |", "*.x;;*.y ;");
    // The user types fill entries 2 and 3; the other four keep their default texts.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[1].Display, expected::DefaultDisplays[1]);
    EXPECT_EQ(entries[2], (FilterEntry{expected::User1Display, {"*.abc"}}));
    EXPECT_EQ(entries[3], (FilterEntry{" b |(*.x;;*.y ;)", {"*.x", "*.y "}}));
    EXPECT_EQ(entries[4].Display, expected::DefaultDisplays[4]);
    // An empty mask gives the display "A()" and no patterns, and so does a mask of only ";".
    EXPECT_EQ(OpenFilterEntries("A", "", "B", ";")[2], (FilterEntry{"A()", {}}));
}

TEST(ToNameFilters, DefaultFilterGivesSixEntriesInOrder) {
    const std::vector<FilterEntry> entries =
        OpenFilterEntries(settingstexts::DefaultUser1Name, settingstexts::DefaultMask,
                          settingstexts::DefaultUser2Name, settingstexts::DefaultMask);
    const std::vector<std::string> names = ToNameFilters(entries);
    ASSERT_EQ(names.size(), 6u);
    // A name filter is the display, a blank, then the patterns in parentheses, separated by
    // blanks.
    EXPECT_EQ(names[0], entries[0].Display + " (*.NC *.NC1 *.NC0)");
    EXPECT_EQ(names[1], entries[1].Display + " (*.TXT)");
    // "*.*" lists every file, those without an extension too.
    EXPECT_EQ(names[2], std::string(settingstexts::DefaultUser1Name) + "(*.*) (*)");
    // Every "*.*" pattern is listed as "*".
    EXPECT_EQ(names[4], entries[4].Display + " (*)");
    // The last entry has no patterns, so its filter is its display, a blank and empty parentheses.
    EXPECT_EQ(names[5], expected::NoExtensionName);
    // Patterns are trimmed here: " *.b " appears as "*.b", and an entry without patterns gets
    // "()".
    EXPECT_EQ(ToNameFilters({{"A", {"*.a", " *.b "}}, {"B", {}}}),
              (std::vector<std::string>{"A (*.a *.b)", "B ()"}));
}

TEST(ListingPattern, AllFilesAndBlanks) {
    // Blanks are trimmed, and only the whole pattern "*.*" becomes "*"; "*.*.bak" stays as it is.
    EXPECT_EQ(ListingPattern("*.*"), "*");
    EXPECT_EQ(ListingPattern(" *.* "), "*");
    EXPECT_EQ(ListingPattern("*.nc2 "), "*.nc2");
    EXPECT_EQ(ListingPattern("*.*.bak"), "*.*.bak");
    EXPECT_EQ(ListingPattern("*"), "*");
}

} // namespace
