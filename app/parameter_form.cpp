/*
 * Moves values between the controller's settings and the parameter rows of the panel. fields()
 * pairs each row with a pointer to a double member of Settings, and checkRow marks the rows shown
 * as check boxes. syncSettings writes settings into the controls. apply reads every row into a
 * copy of the settings and stops at the first bad row through reject. It then validates the copy
 * and commits it only if validation passes, so a failure leaves the live settings as they were.
 * readRow is the per-row parser that apply uses.
 */
#include "app/parameter_form.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "app/control_table.h"
#include "app/pages.h"
#include "app/platform/controls.h"
#include "app/platform/window.h"
#include "app/state.h"
#include "ecology/text_format.h"
#include "lab/lab.h"

namespace ombrel {

namespace {

// Matches space and the controls from tab through carriage return (U+0009 to U+000D), the set C's
// isspace uses in the "C" locale.
bool asciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The shortest text that reads back as exactly the value, in plain or
// exponent notation, whichever is shorter.
std::u16string shortest(double value)
{
    char buffer[64];
    // to_chars with no format or precision writes the shortest round-trip form, so 0.1 becomes
    // "0.1". The 64-byte buffer holds any double written that way.
    auto const end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    // The output is ASCII, so widening byte by byte to char16_t keeps every character.
    return std::u16string(buffer, end);
}

// Throws instead of returning, so apply leaves its loop before anything is committed.
[[noreturn]] void reject(State& s, int row)
{
    // Typing into an input nobody can see helps no one.
    int const page = row / rowsPerPage;
    // With integer division, the row's page is row / rowsPerPage. The page is switched, and
    // mode(false) is called, only when the atlas is showing or another page is open.
    if (s.atlasMode || s.parameterPage != page) {
        s.parameterPage = page;
        mode(false);
    }
    platform::focusControl(s.edits[static_cast<std::size_t>(row)]);
    platform::selectAll(s.edits[static_cast<std::size_t>(row)]);
    // The row is reported 1-based: row 0 reads as "#1".
    throw std::runtime_error("Invalid parameter #" + std::to_string(row + 1) +
                             "; enter a finite number (count and seed require integers)");
}

} // namespace

// The length test comes before trimming, so surrounding white space counts toward the limit.
std::optional<double> readRow(std::u16string_view text)
{
    // Longer text is refused, never cut into another number.
    if (text.size() > static_cast<std::size_t>(inputLength))
        return std::nullopt;
    while (!text.empty() && asciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && asciiSpace(text.back()))
        text.remove_suffix(1);
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t const c : text) {
        // Any non-ASCII unit, full-width digits included, refuses the whole text instead of being
        // dropped or mapped.
        if (c > 0x7f)
            return std::nullopt;
        narrow += static_cast<char>(c);
    }
    double value = 0.0;
    // A parsed value that is infinite or NaN is refused as well.
    if (!vesk::parseNumber(narrow, value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void syncSettings()
{
    State& s = state();
    auto const& table = fields();
    // Bounded by both sizes, so rows without a control, or controls without a row, are left
    // untouched.
    for (std::size_t j = 0; j < table.size() && j < s.edits.size(); ++j) {
        double const value = s.lab->settings.*table[j].member;
        // Any nonzero setting shows as a checked box.
        if (checkRow(static_cast<int>(j)))
            platform::setChecked(s.edits[j], value != 0.0);
        else
            platform::setText(s.edits[j], shortest(value));
    }
}

void apply()
{
    State& s = state();
    Settings copy = s.lab->settings;
    auto const& table = fields();
    // Expects s.edits to hold a control for every row of the table.
    for (std::size_t j = 0; j < table.size(); ++j) {
        int const row = static_cast<int>(j);
        if (checkRow(row)) {
            // Check-box rows store exactly 1.0 or 0.0 and can never be rejected.
            copy.*table[j].member = platform::checked(s.edits[j]) ? 1.0 : 0.0;
            continue;
        }
        std::optional<double> const value = readRow(platform::text(s.edits[j]));
        // Integer rows must have no fraction: 3.0 passes, while 3.5 differs from its floor 3.0 and
        // is rejected.
        if (!value || (table[j].integer && *value != std::floor(*value)))
            reject(s, row);
        copy.*table[j].member = *value;
    }
    // A throw from validate leaves the live settings untouched, because only the copy has been
    // changed.
    copy.validate();
    s.lab->settings = copy;
    s.status = u"参数已应用。新生参数只影响后续投放。";
    platform::focusWindow();
}

} // namespace ombrel
