/*
 * Checks the text table and the choice of language. Every TextId must have a nonempty Japanese and
 * English text with the same placeholders, and no English text but SplitUsage may hold Japanese.
 * Text must follow SetLanguage. The language is chosen from LC_ALL, LC_MESSAGES, LANG and
 * SEGMORA_LANGUAGE as the listed cases require, and LanguageChoice saves and restores those four
 * variables around each case.
 */
#include "engine/Text.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace segmora {
namespace {

// The placeholders a text holds ("%s", "%d", "%1", "%%"), sorted.
std::vector<std::string> Placeholders(std::string_view text) {
    std::vector<std::string> found;
    // The search resumes two bytes after each '%', so "%%" counts once and its second '%' never
    // starts another. For example, "%%d" yields only "%%". A '%' as the last byte is skipped by
    // the bound.
    for (size_t at = text.find('%'); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('%', at + 2)) {
        const char next = text[at + 1];
        if (next == 's' || next == 'd' || next == '%' || (next >= '1' && next <= '9'))
            found.emplace_back(text.substr(at, 2));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Whether text holds a kana, a kanji or a full- or half-width form: a text
// left untranslated.
bool HoldsJapanese(std::string_view text) {
    // The bound needs three bytes from i, so a lead byte among the last two bytes is not counted.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        // UTF-8 lead bytes: 0xE3 starts U+3000 to U+3FFF (kana and CJK punctuation), and 0xE4 to
        // 0xE9 start U+4000 to U+9FFF (kanji). 0xEF followed by 0xBC to 0xBF starts U+FF00 to
        // U+FFFF, the full- and half-width forms.
        if (b0 == 0xE3 || (b0 >= 0xE4 && b0 <= 0xE9) || (b0 == 0xEF && b1 >= 0xBC && b1 <= 0xBF))
            return true;
    }
    return false;
}

TEST(TextTable, EveryTextHasBothLanguagesWithTheSamePlaceholders) {
    ASSERT_GT(TextCount, 0);
    for (int index = 0; index < TextCount; ++index) {
        const auto id = static_cast<TextId>(index);
        const std::string japanese = Text(id, Language::Japanese);
        const std::string english = Text(id, Language::English);
        SCOPED_TRACE("text " + std::to_string(index) + ": " + japanese);
        EXPECT_FALSE(japanese.empty());
        EXPECT_FALSE(english.empty());
        // Both lists are sorted, so the placeholders may stand in another order in each language,
        // but each must appear as many times.
        EXPECT_EQ(Placeholders(japanese), Placeholders(english));
        // segmora-split's help quotes the calls report's "(なし)" and a
        // Japanese program name as examples; no other English text may hold
        // Japanese.
        if (id != TextId::SplitUsage) {
            EXPECT_FALSE(HoldsJapanese(english)) << english;
        }
    }
}

TEST(TextTable, TextFollowsTheChosenLanguage) {
    SetLanguage(Language::English);
    EXPECT_STREQ(Text(TextId::StartButton), "Start");
    EXPECT_EQ(CurrentLanguage(), Language::English);
    SetLanguage(Language::Japanese);
    EXPECT_STREQ(Text(TextId::StartButton), "開始");
    EXPECT_EQ(CurrentLanguage(), Language::Japanese);
}

// The environment a case sets; nullptr leaves a variable unset.
struct LocaleCase {
    const char *name;
    const char *lcAll;
    const char *lcMessages;
    const char *lang;
    const char *segmoraLanguage;
    Language expected;
    Language expectedCommandLine;
};

class LanguageChoice : public testing::TestWithParam<LocaleCase> {
protected:
    void SetUp() override {
        // Only variables that are set are saved. TearDown unsets all four and then restores the
        // saved ones, so a variable unset before the test is unset again afterwards.
        for (const char *name : Names)
            if (const char *value = std::getenv(name))
                saved.emplace_back(name, value);
    }
    void TearDown() override {
        for (const char *name : Names)
            unsetenv(name);
        for (const auto &[name, value] : saved)
            setenv(name.c_str(), value.c_str(), 1);
    }
    static void Put(const char *name, const char *value) {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    static constexpr const char *Names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "SEGMORA_LANGUAGE"};
    std::vector<std::pair<std::string, std::string>> saved;
};

// SEGMORA_LANGUAGE changes only CommandLineLanguage; the cases show LanguageFromEnvironment
// ignoring it. An unknown value such as "fr" falls back to the locale's choice.
TEST_P(LanguageChoice, FromTheEnvironment) {
    const LocaleCase &c = GetParam();
    Put("LC_ALL", c.lcAll);
    Put("LC_MESSAGES", c.lcMessages);
    Put("LANG", c.lang);
    Put("SEGMORA_LANGUAGE", c.segmoraLanguage);
    EXPECT_EQ(LanguageFromEnvironment(), c.expected);
    EXPECT_EQ(CommandLineLanguage(), c.expectedCommandLine);
}

constexpr Language Ja = Language::Japanese;
constexpr Language En = Language::English;

// By these cases, no locale, C, C.UTF-8 and POSIX give Japanese. "jv_ID" gives English, so only a
// "ja" language counts, not any name starting with j. LC_ALL outranks LC_MESSAGES, which outranks
// LANG, and an empty LC_ALL is passed over.
INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageChoice,
    testing::Values(
        LocaleCase{"NoLocale", nullptr, nullptr, nullptr, nullptr, Ja, Ja},
        LocaleCase{"JapaneseLang", nullptr, nullptr, "ja_JP.UTF-8", nullptr, Ja, Ja},
        LocaleCase{"BareJa", nullptr, nullptr, "ja", nullptr, Ja, Ja},
        LocaleCase{"EnglishLang", nullptr, nullptr, "en_US.UTF-8", nullptr, En, En},
        LocaleCase{"GermanLang", nullptr, nullptr, "de_DE@euro", nullptr, En, En},
        LocaleCase{"LanguageStartingWithJ", nullptr, nullptr, "jv_ID", nullptr, En, En},
        LocaleCase{"CLang", nullptr, nullptr, "C", nullptr, Ja, Ja},
        LocaleCase{"CUtf8Lang", nullptr, nullptr, "C.UTF-8", nullptr, Ja, Ja},
        LocaleCase{"PosixLang", nullptr, nullptr, "POSIX", nullptr, Ja, Ja},
        LocaleCase{"LcAllBeforeLang", "en_GB.UTF-8", nullptr, "ja_JP.UTF-8", nullptr, En, En},
        LocaleCase{"LcAllCBeforeLang", "C", nullptr, "en_US.UTF-8", nullptr, Ja, Ja},
        LocaleCase{"LcMessagesBeforeLang", nullptr, "ja_JP.UTF-8", "en_US.UTF-8", nullptr, Ja, Ja},
        LocaleCase{"LcAllBeforeLcMessages", "fr_FR", "ja_JP", nullptr, nullptr, En, En},
        LocaleCase{"EmptyLcAllSkipped", "", nullptr, "en_US.UTF-8", nullptr, En, En},
        LocaleCase{"CommandLineChoiceEnglish", nullptr, nullptr, "ja_JP.UTF-8", "en", Ja, En},
        LocaleCase{"CommandLineChoiceJapanese", nullptr, nullptr, "en_US.UTF-8", "ja", En, Ja},
        LocaleCase{"CommandLineChoiceUnknown", nullptr, nullptr, "en_US.UTF-8", "fr", En, En}),
    [](const testing::TestParamInfo<LocaleCase> &info) { return std::string(info.param.name); });

// Only the exact lower-case "ja" and "en" are accepted; "EN", "" and other codes give nullopt.
TEST(LanguageSetting, NamesOnlyJapaneseOrEnglish) {
    EXPECT_EQ(LanguageFromSetting("ja"), Language::Japanese);
    EXPECT_EQ(LanguageFromSetting("en"), Language::English);
    EXPECT_EQ(LanguageFromSetting(""), std::nullopt);
    EXPECT_EQ(LanguageFromSetting("EN"), std::nullopt);
    EXPECT_EQ(LanguageFromSetting("de"), std::nullopt);
}

} // namespace
} // namespace segmora
