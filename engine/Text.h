#pragma once

#include <optional>
#include <string_view>

// The program's user-visible texts in the interface language: Japanese (the
// program's own language) or English. The texts are in engine/TextTable.inc;
// the language is chosen once at start-up, before any text is taken.
namespace segmora {

enum class Language { Japanese, English };

enum class TextId {
#define SEGMORA_TEXT(id, japanese, english) id,
#include "engine/TextTable.inc"
#undef SEGMORA_TEXT
};

// How many texts the table holds (every TextId is below it).
extern const int TextCount;

// The text of id in the interface language, or in the language given. UTF-8,
// never null, valid for the program's whole run.
const char *Text(TextId id);
const char *Text(TextId id, Language language);

// The interface language, Japanese until SetLanguage is called.
Language CurrentLanguage();
void SetLanguage(Language language);

// The language a locale name asks for: Japanese for "ja..." and for "C",
// "POSIX" or an empty name; English for any other language.
Language LanguageOfLocale(std::string_view locale);

// The language of the locale the environment sets for messages: the first
// of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
Language LanguageFromEnvironment();

// A stored choice ("ja", "en"); nothing for an empty or unknown value, which
// leaves the choice to the locale.
std::optional<Language> LanguageFromSetting(std::string_view value);

// The interface language of a command-line program: SEGMORA_LANGUAGE ("ja"
// or "en") when set, else the locale's.
Language CommandLineLanguage();

} // namespace segmora
