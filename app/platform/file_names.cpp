/*
 * Adjusts names and patterns for the file dialogs. The catch-all pattern is reduced to "*", and a
 * default extension is added unless the name already ends with it, using a case fold local to this
 * file.
 */
#include "app/platform/file_names.h"

namespace ombrel::platform {

namespace {

// Folds only A to Z. Every other UTF-16 unit, accented letters included, is compared as it stands.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool endsWithIgnoringCase(std::u16string_view text, std::u16string_view tail)
{
    if (tail.size() > text.size())
        return false;
    std::u16string_view const end = text.substr(text.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (lower(end[i]) != lower(tail[i]))
            return false;
    return true;
}

} // namespace

std::u16string dialogPattern(std::u16string_view pattern)
{
    if (pattern == u"*.*")
        return u"*";
    return std::u16string(pattern);
}

std::filesystem::path withDefaultExtension(std::filesystem::path const& name, std::u16string_view extension)
{
    if (extension.empty() || name.empty())
        return name;
    std::u16string const text = name.u16string();
    std::u16string const suffix = u"." + std::u16string(extension);
    // For example, the name "Map.TXT" with the extension "txt" matches the suffix ".txt" without
    // case, so the name comes back unchanged.
    if (endsWithIgnoringCase(text, suffix))
        return name;
    if (text.back() == u'.')
        return std::filesystem::path(text + std::u16string(extension));
    return std::filesystem::path(text + suffix);
}

} // namespace ombrel::platform
