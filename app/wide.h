#pragma once

#include <string>
#include <string_view>

namespace ombrel {

// Engine texts and error messages as the user sees them: UTF-8 to UTF-16,
// ill-formed bytes shown as replacement characters.
std::u16string wide(std::string_view utf8);

} // namespace ombrel
