/*
 * Loads the listed icons and pictures from the Qt resources and requires that each is a valid SVG
 * and leaves visible pixels when drawn in white. The pixel check is needed because a file can
 * parse correctly and still draw nothing.
 */
#include <QImage>
#include <QSvgRenderer>
#include <gtest/gtest.h>

#include "ui/Icons.h"

namespace sonvarex::ui {
namespace {

// Whether any pixel of the picture is drawn (not fully transparent).
bool drawsSomething(const QPixmap& pixmap)
{
    // The conversion gives the pixels a common 32-bit layout with an alpha channel. An empty
    // pixmap has no pixels to visit and so counts as drawing nothing.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

TEST(Pictures, EveryIconAndPictureIsCompiledInAndRenders)
{
    const char* iconNames[] = {icons::menu,  icons::back,  icons::list,          icons::settings,
                               icons::help,  icons::info,  icons::phone,         icons::web,
                               icons::email, icons::bug,   icons::sensorWarning, icons::radioChecked,
                               icons::radioUnchecked};
    for (const char* name : iconNames) {
        const QString path = QStringLiteral(":/images/icons/%1.svg").arg(QLatin1String(name));
        QSvgRenderer renderer(path);
        ASSERT_TRUE(renderer.isValid()) << name;
        // Icons must share the 24 by 24 view box; the larger pictures below are not held to one.
        EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 24, 24)) << name;
        EXPECT_TRUE(drawsSomething(tintedIcon(name, Qt::white).pixmap(24, 24))) << name << " survives tinting";
    }
    const char* pictures[] = {"vibration", "acoustic", "records", "calibration", "trigger", "home-big"};
    for (const char* name : pictures) {
        const QString path = QStringLiteral(":/images/%1.svg").arg(QLatin1String(name));
        ASSERT_TRUE(QSvgRenderer(path).isValid()) << name;
        EXPECT_TRUE(drawsSomething(svgPixmap(path, QSize(72, 72), Qt::white))) << name;
    }
}

} // namespace
} // namespace sonvarex::ui
