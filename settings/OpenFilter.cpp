/*
 * Builds the open dialog's file types, with the two user types split from their masks, and turns
 * them into the "display (patterns)" strings Qt takes as name filters. NormalizeMask and
 * ListingPattern shape masks the user typed.
 */
#include "settings/OpenFilter.h"

#include "engine/Text.h"
#include "settings/IniFile.h"
#include "settings/SettingsTexts.h"

namespace segmora {

namespace {

// A user type's entry: its mask is its pattern list, split at ";".
FilterEntry UserType(const std::string &name, const std::string &mask) {
    FilterEntry entry{name + "(" + mask + ")", {}};
    size_t from = 0;
    // The "<=" takes the piece after the last ";", and empty pieces are skipped, so "*.a;;*.b;"
    // gives "*.a" and "*.b".
    while (from <= mask.size()) {
        size_t semicolon = mask.find(';', from);
        if (semicolon == std::string::npos)
            semicolon = mask.size();
        if (semicolon > from)
            entry.Patterns.push_back(mask.substr(from, semicolon - from));
        from = semicolon + 1;
    }
    return entry;
}

} // namespace

std::vector<FilterEntry> OpenFilterEntries(const std::string &user1Name,
                                           const std::string &user1Mask,
                                           const std::string &user2Name,
                                           const std::string &user2Mask) {
    return {
        {Text(TextId::FilterNcName), {"*.NC", "*.NC1", "*.NC0"}},
        {Text(TextId::FilterTextName), {"*.TXT"}},
        UserType(user1Name, user1Mask),
        UserType(user2Name, user2Mask),
        {Text(TextId::FilterAllName), {"*.*"}},
        {Text(TextId::FilterNoExtensionName), {}},
    };
}

std::string NormalizeMask(std::string_view mask) {
    // For example, "*.txt" stays as it is, ".txt" becomes "*.txt", and "txt" becomes "*.txt".
    if (mask.find("*.") != std::string_view::npos)
        return std::string(mask);
    if (mask.find('.') != std::string_view::npos)
        return "*" + std::string(mask);
    return "*." + std::string(mask);
}

std::string ListingPattern(std::string_view mask) {
    const std::string_view trimmed = TrimBlanks(mask);
    // Only an exact "*.*" after trimming is widened; "*.*;x" stays as it is.
    return trimmed == "*.*" ? std::string("*") : std::string(trimmed);
}

std::vector<std::string> ToNameFilters(const std::vector<FilterEntry> &entries) {
    std::vector<std::string> names;
    for (const FilterEntry &entry : entries) {
        std::string name = entry.Display + " (";
        for (size_t i = 0; i < entry.Patterns.size(); ++i) {
            // Patterns are joined by single spaces, the separator the dialog splits on.
            if (i > 0)
                name += ' ';
            name += ListingPattern(entry.Patterns[i]);
        }
        name += ')';
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace segmora
