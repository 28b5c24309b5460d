#pragma once

// Inside the layer only: the toolkit font for a Font record.

#include "app/platform/font.h"

#include <QFont>

namespace ombrel::platform {

QFont toQFont(Font font);

} // namespace ombrel::platform
