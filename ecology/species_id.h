#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

// 64-bit FNV-1a over the bytes of a text.
constexpr std::uint64_t fnv1a64(std::string_view text)
{
    std::uint64_t h = 0xcbf29ce484222325u;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3u;
    }
    return h;
}

// The species ID of a topology key: "species-" and the key's hash in
// lower-case hexadecimal without leading zeros, so 1 to 16 digits.
inline std::string speciesIdOf(std::string_view topologyKey)
{
    char digits[16];
    auto const end = std::to_chars(digits, digits + sizeof digits, fnv1a64(topologyKey), 16).ptr;
    std::string id = "species-";
    id.append(digits, end);
    return id;
}

} // namespace vesk
