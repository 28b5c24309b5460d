#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace vesk {

// A map from 32-bit keys (organism ids, id pairs) to 32-bit values with open
// addressing. Nothing ever walks it, so its layout decides no result; it
// keeps its storage between uses.
class IdTable {
public:
    static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    // Empties the table and makes room for `count` keys at under half load.
    void reset(std::size_t count)
    {
        std::size_t size = 16;
        while (size < 2 * count + 2)
            size *= 2;
        keys_.assign(size, empty);
        values_.resize(size);
        mask_ = size - 1;
        count_ = 0;
        limit_ = size / 2;
    }

    // Sets the value of `key`, overwriting an earlier one.
    void set(std::uint64_t key, std::uint32_t value) { values_[slot(key)] = value; }

    // Adds `step` to the value of `key` (0 when new).
    void add(std::uint64_t key, std::uint32_t step) { values_[slot(key)] += step; }

    std::uint32_t find(std::uint64_t key) const
    {
        if (keys_.empty())
            return none;
        for (std::size_t i = mix(key) & mask_;; i = (i + 1) & mask_) {
            if (keys_[i] == key)
                return values_[i];
            if (keys_[i] == empty)
                return none;
        }
    }

    bool contains(std::uint64_t key) const { return find(key) != none; }

private:
    static constexpr std::uint64_t empty = std::numeric_limits<std::uint64_t>::max();

    static std::size_t mix(std::uint64_t key)
    {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdull;
        key ^= key >> 33;
        return static_cast<std::size_t>(key);
    }

    // The slot of `key`, claimed with value 0 when new; grows as needed.
    std::size_t slot(std::uint64_t key)
    {
        if (keys_.empty() || count_ + 1 > limit_)
            grow();
        for (std::size_t i = mix(key) & mask_;; i = (i + 1) & mask_) {
            if (keys_[i] == key)
                return i;
            if (keys_[i] == empty) {
                keys_[i] = key;
                values_[i] = 0;
                ++count_;
                return i;
            }
        }
    }

    void grow()
    {
        std::vector<std::uint64_t> oldKeys;
        std::vector<std::uint32_t> oldValues;
        oldKeys.swap(keys_);
        oldValues.swap(values_);
        reset(oldKeys.empty() ? 8 : oldKeys.size());
        for (std::size_t i = 0; i < oldKeys.size(); ++i)
            if (oldKeys[i] != empty)
                set(oldKeys[i], oldValues[i]);
    }

    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> values_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    std::size_t limit_ = 0;
};

} // namespace vesk
