#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace segmora {

// The slots of an open hash table (linear probing) whose entries live
// elsewhere, for a run's tables of names. A slot is 0 when empty; otherwise
// its low 40 bits hold the entry's place plus one (a terabyte of names) and
// its high 24 bits those of the entry's hash, which spare most comparisons
// of entries that merely share a slot. An entry's first slot is given by the
// high bits of its hash as well, so that the table grows from its slots
// alone, without reading an entry again, up to 2^24 slots.
class HashSlots {
public:
    static constexpr int PlaceBits = 40;

    bool Empty() const { return Slots.empty(); }
    size_t Size() const { return Slots.size(); }
    std::uint64_t operator[](size_t k) const { return Slots[k]; }
    // The place stored in a slot that is not empty.
    static size_t PlaceOf(std::uint64_t slot) {
        return static_cast<size_t>((slot & PlaceMask) - 1);
    }

    // The slot of the entry of the given hash for which matches(place) holds,
    // or the empty slot where it would go. The table must not be empty.
    template <class Matches> size_t Find(std::uint64_t hash, Matches &&matches) const {
        const std::uint64_t tag = hash >> PlaceBits;
        for (size_t k = First(hash);; k = (k + 1) & (Slots.size() - 1)) {
            const std::uint64_t slot = Slots[k];
            if (slot == 0 || ((slot >> PlaceBits) == tag && matches(PlaceOf(slot))))
                return k;
        }
    }
    // Fills slot k, an empty one from Find, with the entry at place.
    void Fill(size_t k, std::uint64_t hash, size_t place) {
        Slots[k] = (hash >> PlaceBits << PlaceBits) | (place + 1);
    }

    // Doubles the slots (an empty table gets 2^firstBits). hashOf(place)
    // makes an entry's hash again, needed only beyond 2^24 slots.
    template <class HashOf> void Grow(int firstBits, HashOf &&hashOf) {
        const std::vector<std::uint64_t> old = std::exchange(Slots, {});
        Bits = old.empty() ? firstBits : Bits + 1;
        Slots.assign(size_t{1} << Bits, 0);
        const size_t mask = Slots.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0)
                continue;
            size_t k = Bits <= TagBits
                           ? static_cast<size_t>((slot >> PlaceBits) >> (TagBits - Bits))
                           : First(hashOf(PlaceOf(slot)));
            while (Slots[k] != 0)
                k = (k + 1) & mask;
            Slots[k] = slot;
        }
    }

    void Clear() {
        Slots = {};
        Bits = 0;
    }

private:
    static constexpr int TagBits = 64 - PlaceBits;
    static constexpr std::uint64_t PlaceMask = (std::uint64_t{1} << PlaceBits) - 1;
    size_t First(std::uint64_t hash) const { return static_cast<size_t>(hash >> (64 - Bits)); }

    std::vector<std::uint64_t> Slots;
    int Bits = 0; // Slots holds 2^Bits
};

} // namespace segmora
