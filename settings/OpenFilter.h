#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace segmora {

// One file type of the open dialog: the text its type list shows and the
// patterns of the files it lists (none: the files without an extension).
struct FilterEntry {
    std::string Display;
    std::vector<std::string> Patterns;
    bool operator==(const FilterEntry &) const = default;
};

// The open dialog's file types, in this order (the settings' FilterIndex
// counts them from 1): NC text, text, the two user types, all files, and
// "no extension" with no pattern. A user type shows name + "(" + mask + ")"
// and takes the mask split at ";" as its patterns, empty pieces left out.
// The four values go in as they stand (UTF-8), with no trimming and no check
// of their characters.
std::vector<FilterEntry> OpenFilterEntries(const std::string &user1Name,
                                           const std::string &user1Mask,
                                           const std::string &user2Name,
                                           const std::string &user2Mask);

// Completes a typed extension into a mask: unchanged when it holds "*."
// anywhere; "*" + mask when it holds a "."; "*." + mask otherwise. Blanks are
// kept. The mask is not empty (an empty one comes back as "*.").
std::string NormalizeMask(std::string_view mask);

// The pattern that lists the files a mask means: the mask without blanks at
// its ends, and "*" for "*.*", which means every file, with an extension or
// without one, as it does where file names need no dot.
std::string ListingPattern(std::string_view mask);

// The entries in the form Qt's file dialog takes as name filters, each
// pattern as ListingPattern gives it:
// "display (pattern pattern ...)". The dialog finds the patterns in the last
// parentheses, so showing it with QFileDialog::HideNameFilterDetails shows
// the display text. An entry with no pattern gives "display ()", which the
// dialog takes as "no name filter". The dialog reads the patterns only when
// they are plain ASCII without "(", ")", a backslash or quotes; a caller that
// must list other masks applies the entries' patterns to the file list
// itself.
std::vector<std::string> ToNameFilters(const std::vector<FilterEntry> &entries);

} // namespace segmora
