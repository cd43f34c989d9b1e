/*
 * Holds the Japanese and English text of each TextId and the interface language chosen for the
 * run. Text looks a pair up by index and picks one side according to the language stored in a
 * relaxed atomic, which SetLanguage replaces. CommandLineLanguage decides that language in order:
 * SEGMORA_LANGUAGE, then the first of LC_ALL, LC_MESSAGES and LANG that is set, then Japanese.
 */
#include "engine/Text.h"

#include <atomic>
#include <cstdlib>
#include <iterator>

namespace segmora {
namespace {

struct TextPair {
    const char *Japanese;
    const char *English;
};

// Both this table and the TextId enumeration expand the same SEGMORA_TEXT list in the same order,
// so a TextId's value is its row here.
constexpr TextPair Table[] = {
#define SEGMORA_TEXT(id, japanese, english) {japanese, english},
#include "engine/TextTable.inc"
#undef SEGMORA_TEXT
};

std::atomic<Language> Chosen{Language::Japanese};

// An empty variable counts as unset, so "LANG=" falls through to the next name, or to the default.
const char *Variable(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

const int TextCount = static_cast<int>(std::size(Table));

const char *Text(TextId id, Language language) {
    // There is no bounds check here; id must be below TextCount.
    const TextPair &pair = Table[static_cast<int>(id)];
    return language == Language::English ? pair.English : pair.Japanese;
}

const char *Text(TextId id) {
    return Text(id, Chosen.load(std::memory_order_relaxed));
}

Language CurrentLanguage() {
    return Chosen.load(std::memory_order_relaxed);
}

void SetLanguage(Language language) {
    Chosen.store(language, std::memory_order_relaxed);
}

Language LanguageOfLocale(std::string_view locale) {
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.") ||
        locale.starts_with("POSIX."))
        return Language::Japanese;
    // language[_territory][.codeset][@modifier]
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    return language == "ja" ? Language::Japanese : Language::English;
}

Language LanguageFromEnvironment() {
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char *value = Variable(name))
            return LanguageOfLocale(value);
    }
    return Language::Japanese;
}

std::optional<Language> LanguageFromSetting(std::string_view value) {
    if (value == "ja")
        return Language::Japanese;
    if (value == "en")
        return Language::English;
    return std::nullopt;
}

Language CommandLineLanguage() {
    const char *setting = Variable("SEGMORA_LANGUAGE");
    // An unknown value such as "fr" is treated like an unset one and leaves the choice to the
    // locale.
    return LanguageFromSetting(setting != nullptr ? setting : "")
        .value_or(LanguageFromEnvironment());
}

} // namespace segmora
