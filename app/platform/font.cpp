/*
 * Builds the toolkit font from a Font record with the fixed family list. The pixel size is clamped
 * to at least 1 and the weight to 1 through 1000.
 */
#include "app/platform/qt_font.h"

#include <QStringList>

namespace ombrel::platform {

QFont toQFont(Font font)
{
    QFont result;
    result.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei")});
    result.setPixelSize(font.pixelHeight > 0 ? font.pixelHeight : 1);
    result.setWeight(static_cast<QFont::Weight>(font.weight < 1 ? 1 : (font.weight > 1000 ? 1000 : font.weight)));
    result.setStyleStrategy(QFont::PreferAntialias);
    return result;
}

} // namespace ombrel::platform
