#include "engine/NameSet.h"

#include <cstring>

namespace segmora {
namespace {

// A slot: the place of a name in the block, plus one, in the low 40 bits
// (a terabyte of names), and the high 24 bits of its hash, which spare most
// comparisons of names that merely share a slot. A name's first slot to try
// is given by the high bits of its hash as well, so that the table grows
// without reading a name again, up to 2^24 slots.
constexpr int PlaceBits = 40;
constexpr int TagBits = 64 - PlaceBits;
constexpr std::uint64_t PlaceMask = (std::uint64_t{1} << PlaceBits) - 1;

char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

void NameSet::Clear(bool foldCase) {
    FoldCase = foldCase;
    Names = std::string();
    Slots = std::vector<std::uint64_t>();
    SlotBits = 0;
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

std::string_view NameSet::At(std::uint64_t slot) const {
    const char *name = Names.data() + ((slot & PlaceMask) - 1);
    return std::string_view(name, std::strlen(name));
}

size_t NameSet::Find(std::string_view name, std::uint64_t hash) const {
    const size_t mask = Slots.size() - 1;
    const std::uint64_t tag = hash >> PlaceBits;
    for (size_t k = static_cast<size_t>(hash >> (64 - SlotBits));; k = (k + 1) & mask) {
        const std::uint64_t slot = Slots[k];
        if (slot == 0 || ((slot >> PlaceBits) == tag && Equal(At(slot), name)))
            return k;
    }
}

void NameSet::Grow() {
    std::vector<std::uint64_t> old = std::move(Slots);
    SlotBits = old.empty() ? 6 : SlotBits + 1;
    Slots.assign(size_t{1} << SlotBits, 0);
    const size_t mask = Slots.size() - 1;
    for (const std::uint64_t slot : old) {
        if (slot == 0)
            continue;
        size_t k = SlotBits <= TagBits
                       ? static_cast<size_t>((slot >> PlaceBits) >> (TagBits - SlotBits))
                       : static_cast<size_t>(HashOf(At(slot)) >> (64 - SlotBits));
        while (Slots[k] != 0)
            k = (k + 1) & mask;
        Slots[k] = slot;
    }
}

std::string_view NameSet::Add(std::string_view name) {
    // At most three quarters full, so that a search ends soon.
    if ((Count + 1) * 4 > Slots.size() * 3)
        Grow();
    const std::uint64_t hash = HashOf(name);
    const size_t k = Find(name, hash);
    if (Slots[k] != 0)
        return At(Slots[k]);
    const std::uint64_t place = Names.size() + 1;
    Names.append(name);
    Names.push_back('\0');
    Slots[k] = (hash >> PlaceBits << PlaceBits) | place;
    ++Count;
    return {};
}

bool NameSet::Contains(std::string_view name) const {
    return !Slots.empty() && Slots[Find(name, HashOf(name))] != 0;
}

} // namespace segmora
