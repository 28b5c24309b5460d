#pragma once

// Text conversions. The front end's user-visible texts are UTF-16 held in
// std::u16string (the parameter labels are std::u16string_view already);
// the engine and the files speak UTF-8, and paths are std::filesystem::path.

#include <string>
#include <string_view>

namespace ombrel::platform {

// UTF-8 to UTF-16. Ill-formed bytes become U+FFFD, never an error; an empty
// text gives an empty text.
std::u16string fromUtf8(std::string_view utf8);

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view utf16);

} // namespace ombrel::platform
