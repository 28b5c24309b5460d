#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace vesk {

// List positions gathered with repeats and in any order, handed out once
// each and ascending without a sort: a bit per position. Only the words a
// gathering marked are read and cleared, so that they are all zero between
// gatherings.
class PositionBits {
public:
    // Room for positions below `count`; drops nothing that is marked.
    void cover(std::size_t count)
    {
        std::size_t const needed = (count + 63) / 64;
        if (words.size() < needed)
            words.resize(needed, 0);
    }

    void mark(std::uint32_t i)
    {
        std::size_t const w = i >> 6;
        words[w] |= std::uint64_t{1} << (i & 63);
        first = std::min(first, w);
        last = std::max(last, w);
    }

    // Appends the marked positions in ascending order and clears them.
    void drain(std::vector<std::uint32_t>& out)
    {
        for (std::size_t w = first; w <= last && w < words.size(); ++w) {
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
                out.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
            words[w] = 0;
        }
        first = SIZE_MAX;
        last = 0;
    }

private:
    std::vector<std::uint64_t> words;
    std::size_t first = SIZE_MAX;
    std::size_t last = 0;
};

} // namespace vesk
