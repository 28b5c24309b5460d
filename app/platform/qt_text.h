#pragma once

// Inside the layer only: UTF-16 views to and from the toolkit's strings.

#include <QString>

#include <string>
#include <string_view>

namespace ombrel::platform {

inline QString toQString(std::u16string_view text)
{
    return QString(reinterpret_cast<QChar const*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string fromQString(QString const& text) { return text.toStdU16String(); }

} // namespace ombrel::platform
