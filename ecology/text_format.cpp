#include "ecology/text_format.h"

#include <array>
#include <charconv>
#include <system_error>

namespace vesk {

namespace {

bool space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool digit(char c) { return c >= '0' && c <= '9'; }

// from_chars refuses a leading plus, which is still a plain number.
std::string_view withoutPlus(std::string_view token)
{
    if (token.size() > 1 && token[0] == '+' && token[1] != '-')
        token.remove_prefix(1);
    return token;
}

} // namespace

std::string formatNumber(double value)
{
    // The longest result, "-2.2250738585072014e-308", has 24 characters.
    std::array<char, 32> buffer{};
    auto const result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 17);
    return std::string(buffer.data(), result.ptr);
}

bool parseNumber(std::string_view token, double& value)
{
    token = withoutPlus(token);
    // from_chars also takes "inf" and "nan"; a file holds decimal numbers only.
    std::size_t const start = !token.empty() && token[0] == '-' ? 1 : 0;
    if (start >= token.size() || !(digit(token[start]) || token[start] == '.'))
        return false;
    double parsed = 0.0;
    auto const result = std::from_chars(token.data(), token.data() + token.size(), parsed, std::chars_format::general);
    if (result.ec != std::errc{} || result.ptr != token.data() + token.size())
        return false;
    value = parsed;
    return true;
}

namespace {

// The whole token as one integer of type T (an unsigned type refuses a sign).
template <typename T>
bool parseInteger(std::string_view token, T& value)
{
    token = withoutPlus(token);
    T parsed{};
    auto const result = std::from_chars(token.data(), token.data() + token.size(), parsed);
    if (result.ec != std::errc{} || result.ptr != token.data() + token.size())
        return false;
    value = parsed;
    return true;
}

} // namespace

bool parseWhole(std::string_view token, int& value) { return parseInteger(token, value); }

bool parseUnsigned(std::string_view token, std::uint64_t& value) { return parseInteger(token, value); }

bool TokenReader::next(std::string& token)
{
    token.clear();
    std::streambuf* const buffer = in_.rdbuf();
    if (buffer == nullptr)
        return false;
    using Traits = std::streambuf::traits_type;
    // A file buffer reports a read error (a folder opened as a file, a
    // failing disk) by throwing; to the reader it is the end of the data.
    try {
        int c = buffer->sgetc();
        while (c != Traits::eof() && space(c))
            c = buffer->snextc();
        while (c != Traits::eof() && !space(c)) {
            token.push_back(Traits::to_char_type(c));
            c = buffer->snextc();
        }
    } catch (std::ios_base::failure const&) {
        token.clear();
        return false;
    }
    return !token.empty();
}

} // namespace vesk
