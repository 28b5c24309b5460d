#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace vesk {

// Numbers and tokens of the program's text files. Both directions ignore the
// process locale: a file written under one locale reads back under any other.

// General notation with 17 significant digits and "." as the decimal point,
// as printf's "%.17g" in the C locale; every finite double reads back
// bit for bit.
std::string formatNumber(double value);

// True when the whole token is one decimal number (optional sign, digits with
// an optional point, optional exponent) within the range of a double.
// "inf", "nan", hexadecimal and values that overflow, or underflow to zero,
// are refused; value is left unchanged then.
bool parseNumber(std::string_view token, double& value);

// True when the whole token is one whole number (optional sign, digits) that
// fits an int; value is left unchanged otherwise.
bool parseWhole(std::string_view token, int& value);

// True when the whole token is one unsigned whole number (digits, an optional
// plus) that fits 64 bits; a minus sign is refused, so "-1" never wraps.
bool parseUnsigned(std::string_view token, std::uint64_t& value);

// Splits a stream into tokens separated by runs of white space (space, tab,
// line feed, carriage return, vertical tab, form feed); line structure
// carries no meaning.
class TokenReader {
public:
    explicit TokenReader(std::istream& in) : in_(in) {}

    // The next token, or false at the end of the data or on a read error
    // (the token read so far is dropped then).
    bool next(std::string& token);

private:
    std::istream& in_;
};

} // namespace vesk
