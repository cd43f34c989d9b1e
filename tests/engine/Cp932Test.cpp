#include "engine/Cp932.h"

#include <gtest/gtest.h>

#include "engine/TextEncoding.h"
#include "engine/Texts.h"

namespace segmora {
namespace {

TEST(Cp932Test, FixedTextsBecomeTheirShiftJisBytes) {
    EXPECT_EQ(ToCp932(texts::LogHeader),
              "----- \xDB\xB8\xDE \x95W\x8F\x80\x81i\x95\xAA\x8A\x84\x8F\x87\x81j-----");
    EXPECT_EQ(ToCp932(texts::LogCompleted), "--- \x95\xAA\x8A\x84 \x8A\xAE\x97\xB9 ---");
    EXPECT_EQ(ToCp932(texts::LogAborted), " -- \x92\x86\x8E~ --");
}

TEST(Cp932Test, InvalidBytesPassThroughToUtf8) {
    EXPECT_EQ(FromCp932("O1(\xB6\xDE)"), "O1(ｶﾞ)");
    EXPECT_EQ(FromCp932("A\x80\xFF"
                        "B"),
              "A\x80\xFF"
              "B");
    EXPECT_EQ(FromCp932("cut\x82"), "cut\x82");
}

TEST(Cp932Test, CharactersOutsideCp932AreCountedAndReplaced) {
    int unmapped = -1;
    EXPECT_EQ(ToCp932("a\xF0\x9F\x98\x80"
                      "b",
                      &unmapped),
              "a?b");
    EXPECT_EQ(unmapped, 1);
    EXPECT_EQ(ToCp932("ﾕｰｻﾞ", &unmapped), "\xD5\xB0\xBB\xDE");
    EXPECT_EQ(unmapped, 0);
}

} // namespace
} // namespace segmora

namespace segmora {
namespace {

TEST(Utf8Test, ValidAndInvalidSequences) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"O1000 G01", true},
        {"試作 ﾌﾗﾝｼﾞ", true},
        {"\xF0\x9F\x98\x80", true},  // beyond the basic plane
        {"\x82\xA0", false},         // CP932 あ
        {"\xC0\xAF", false},         // overlong "/"
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // beyond U+10FFFF
        {"\xE8\xA9", false},         // cut short
        {"\xE8\xA9\xA6\x80", false}, // a stray continuation byte
    };
    for (const auto &[text, valid] : cases) {
        EXPECT_EQ(IsUtf8(text), valid) << testing::PrintToString(text);
        // The input's encoding, the text whole and a byte at a time: UTF-8
        // only when valid and more than ASCII; a byte-order mark counts.
        const bool utf8 =
            valid && text.find_first_of("\x80\xBB\xBF\xE8\xF0\xEF") != std::string::npos;
        EncodingCheck bytewise;
        for (const char c : text)
            bytewise.Add(&c, 1);
        for (const TextEncoding got : {EncodingOf(text), bytewise.Result()})
            EXPECT_EQ(got, utf8 ? TextEncoding::Utf8 : TextEncoding::Cp932)
                << testing::PrintToString(text);
    }
    EXPECT_EQ(EncodingOf(Utf8Bom), TextEncoding::Utf8);
    EXPECT_EQ(EncodingOf(std::string(Utf8Bom) + "\x82\xA0"), TextEncoding::Cp932);
}

} // namespace
} // namespace segmora
