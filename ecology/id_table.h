#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace vesk {

// A map from 64-bit keys (organism ids, id pairs) to 32-bit values with open
// addressing. Nothing ever walks it, so its layout decides no result. It
// keeps its storage between uses; emptying it only moves to a new generation.
class IdTable {
public:
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    // Empties the table and makes room for `count` keys at under half load.
    void reset(std::size_t count)
    {
        std::size_t size = 16;
        while (size < 2 * count + 2)
            size *= 2;
        if (size > slots_.size() || ++generation_ == 0) {
            slots_.assign(std::max(size, slots_.size()), Slot{});
            generation_ = 1;
        }
        mask_ = slots_.size() - 1;
        count_ = 0;
        limit_ = slots_.size() / 2;
    }

    // Sets the value of `key`, overwriting an earlier one.
    void set(std::uint64_t key, std::uint32_t value) { slot(key).value = value; }

    // Adds `step` to the value of `key` (0 when new).
    void add(std::uint64_t key, std::uint32_t step) { slot(key).value += step; }

    std::uint32_t find(std::uint64_t key) const
    {
        if (slots_.empty())
            return none;
        for (std::size_t i = mix(key) & mask_;; i = (i + 1) & mask_) {
            Slot const& s = slots_[i];
            if (s.generation != generation_)
                return none;
            if (s.key == key)
                return s.value;
        }
    }

    bool contains(std::uint64_t key) const { return find(key) != none; }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t value = 0;
        std::uint32_t generation = 0; // the slot is empty unless this is the table's
    };

    static std::size_t mix(std::uint64_t key)
    {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdull;
        key ^= key >> 33;
        return static_cast<std::size_t>(key);
    }

    // The slot of `key`, claimed with value 0 when new; grows as needed.
    Slot& slot(std::uint64_t key)
    {
        if (slots_.empty() || count_ + 1 > limit_)
            grow();
        for (std::size_t i = mix(key) & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.generation != generation_) {
                s = {key, 0, generation_};
                ++count_;
                return s;
            }
            if (s.key == key)
                return s;
        }
    }

    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        std::uint32_t const was = generation_;
        generation_ = 0;
        reset(old.empty() ? 8 : old.size());
        for (Slot const& s : old)
            if (s.generation == was && was != 0)
                set(s.key, s.value);
    }

    std::vector<Slot> slots_;
    std::uint32_t generation_ = 0;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    std::size_t limit_ = 0;
};

} // namespace vesk
