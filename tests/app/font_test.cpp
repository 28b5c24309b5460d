/*
 * Checks that toQFont turns a {pixel height, weight} record into a QFont. The family resolves to
 * the preferred family when installed, otherwise to the fallback, and 600 maps to DemiBold while
 * 400 maps to Normal.
 */
#include "app/platform/qt_font.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace {

namespace platform = ombrel::platform;

TEST(Font, FallsBackToAFamilyWithTheChineseGlyphs)
{
    QFont const font = platform::toQFont({16, 400});
    QString const family = QFontInfo(font).family();
    bool const preferred = QFontDatabase::families().contains(QStringLiteral("Microsoft YaHei"));
    EXPECT_EQ(family, preferred ? QStringLiteral("Microsoft YaHei") : QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(QFontInfo(font).pixelSize(), 16);
}

TEST(Font, WeightAndHeightFollowTheRecord)
{
    QFont const title = platform::toQFont({28, 600});
    EXPECT_EQ(title.pixelSize(), 28);
    EXPECT_EQ(title.weight(), QFont::DemiBold);
    EXPECT_EQ(platform::toQFont({12, 400}).weight(), QFont::Normal);
}

} // namespace
