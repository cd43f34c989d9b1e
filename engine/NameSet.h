#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/HashSlots.h"

namespace segmora {

// The file names one run made, kept compactly: the names one after another
// in one block of bytes, and an open hash table of their places in it, so
// that a run of a million programs costs some twenty bytes a name rather
// than two strings and a node each. Names are compared as they are, or with
// their ASCII letters folded to lower case (a folder that takes such names
// for one); a name holds no NUL byte.
class NameSet {
public:
    // Empties the set and says how names are compared from now on.
    void Clear(bool foldCase);
    // Adds name. When a name equal to it is in the set already, the set is
    // unchanged and that name (as first added) is returned; otherwise an
    // empty view. The view stays valid until the next Add or Clear.
    std::string_view Add(std::string_view name);
    bool Contains(std::string_view name) const;
    size_t Size() const { return Count; }
    // Calls visit(name) for every name, in the order added.
    template <class Visit> void ForEach(Visit &&visit) const {
        for (size_t at = 0; at < Names.size();) {
            const size_t end = Names.find('\0', at);
            visit(std::string_view(Names).substr(at, end - at));
            at = end + 1;
        }
    }

private:
    std::uint64_t HashOf(std::string_view name) const;
    bool Equal(std::string_view stored, std::string_view name) const;
    std::string_view At(size_t place) const; // the name at place in Names
    // The slot holding name, or the empty slot where it would go.
    size_t Find(std::string_view name, std::uint64_t hash) const;

    bool FoldCase = false;
    std::string Names; // each name followed by a NUL byte
    HashSlots Slots;   // the places of the names in Names
    size_t Count = 0;
};

} // namespace segmora
