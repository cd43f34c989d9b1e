/*
 * Keeps each name NUL-terminated in Names and its place in Slots, keyed by a hash. Add grows the
 * table first, then Find returns either the slot of an equal name or the empty slot where the new
 * place is filled in. Folding is applied to both the hash and the comparison, so names that
 * compare equal always land on the same chain.
 */
#include "engine/NameSet.h"

#include <cstring>

namespace segmora {
namespace {

// Only ASCII A to Z are lowered; every other byte, including non-ASCII ones, stays as it is.
char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

void NameSet::Clear(bool foldCase) {
    FoldCase = foldCase;
    Names = std::string();
    Slots.Clear();
    Count = 0;
}

std::uint64_t NameSet::HashOf(std::string_view name) const {
    std::uint64_t hash = 0xCBF29CE484222325ull; // FNV-1a
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(FoldCase ? Folded(c) : c);
        hash *= 0x100000001B3ull;
    }
    return hash ^ (hash >> 29);
}

bool NameSet::Equal(std::string_view stored, std::string_view name) const {
    if (stored.size() != name.size())
        return false;
    if (!FoldCase)
        return stored == name;
    for (size_t k = 0; k < name.size(); ++k)
        if (Folded(stored[k]) != Folded(name[k]))
            return false;
    return true;
}

std::string_view NameSet::At(size_t place) const {
    const char *name = Names.data() + place;
    return std::string_view(name, std::strlen(name));
}

size_t NameSet::Find(std::string_view name, std::uint64_t hash) const {
    return Slots.Find(hash, [&](size_t place) { return Equal(At(place), name); });
}

std::string_view NameSet::Add(std::string_view name) {
    // At most three quarters full, so that a search ends soon.
    if ((Count + 1) * 4 > Slots.Size() * 3)
        Slots.Grow(6, [this](size_t place) { return HashOf(At(place)); });
    const std::uint64_t hash = HashOf(name);
    const size_t k = Find(name, hash);
    if (Slots[k] != 0)
        return At(HashSlots::PlaceOf(Slots[k]));
    // Appending may reallocate Names, which is why a view returned earlier lasts only until the
    // next Add.
    const size_t place = Names.size();
    Names.append(name);
    Names.push_back('\0');
    Slots.Fill(k, hash, place);
    ++Count;
    return {};
}

bool NameSet::Contains(std::string_view name) const {
    // A set with no slots yet has nothing to search.
    return !Slots.Empty() && Slots[Find(name, HashOf(name))] != 0;
}

} // namespace segmora
