/*
 * Converts between UTF-8 and UTF-16 strings through QString, passing explicit lengths so views
 * need no terminator.
 */
#include "app/platform/text.h"

#include "app/platform/qt_text.h"

namespace ombrel::platform {

std::u16string fromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
}

std::string toUtf8(std::u16string_view utf16)
{
    return toQString(utf16).toStdString();
}

} // namespace ombrel::platform
