#include "app/number.h"

#include <charconv>
#include <string>
#include <vector>

namespace ombrel {

namespace {

std::u16string widen(char const* first, char const* last) { return std::u16string(first, last); }

} // namespace

std::u16string number(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    // Sign, up to 309 integer digits, the point and the decimals: the usual
    // counts stay on the stack.
    std::size_t const size = static_cast<std::size_t>(decimals) + 320;
    char small[400];
    std::vector<char> large;
    char* first = small;
    if (size > sizeof small) {
        large.resize(size);
        first = large.data();
    }
    auto const result = std::to_chars(first, first + size, value, std::chars_format::fixed, decimals);
    return widen(first, result.ptr);
}

std::u16string whole(std::uint64_t value)
{
    char buffer[24];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return widen(buffer, result.ptr);
}

} // namespace ombrel
