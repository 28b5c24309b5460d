#include "app/wide.h"

#include "app/platform/text.h"

namespace ombrel {

// Passes the UTF-8 text to the platform's converter unchanged.
std::u16string wide(std::string_view utf8) { return platform::fromUtf8(utf8); }

} // namespace ombrel
