// The theme's scroll bars as the user reads them: one thumb, where the slider stands, set off from its groove.
#include "ui/Theme.h"

#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace sonvarex::ui {
namespace {

struct DarkRun {
    int from;
    int to; // past the last
};

// The runs of rows along the bar's middle column that are clearly darker than the lightest row between the
// arrows: what reads as a thumb.
std::vector<DarkRun> darkRuns(const QImage& image, int top, int bottom)
{
    const int x = image.width() / 2;
    int lightest = 0;
    for (int y = top; y < bottom; ++y)
        lightest = std::max(lightest, qGray(image.pixel(x, y)));
    std::vector<DarkRun> runs;
    for (int y = top; y < bottom; ++y) {
        const bool dark = qGray(image.pixel(x, y)) < lightest - 40;
        if (dark && (runs.empty() || runs.back().to != y))
            runs.push_back({y, y + 1});
        else if (dark)
            runs.back().to = y + 1;
    }
    return runs;
}

TEST(Theme, AScrollBarShowsOneThumbWhereItsSliderIs)
{
    const std::unique_ptr<QStyle> style(makeThemeStyle());
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(style.get());
    bar.setPalette(themePalette());
    bar.resize(14, 600);
    bar.setRange(0, 1800);
    bar.setPageStep(600);
    // The top of a page, a wheel notch down, the middle and the end.
    for (const int value : {0, 60, 900, 1800}) {
        SCOPED_TRACE(value);
        bar.setValue(value);
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.pageStep = bar.pageStep();
        option.singleStep = bar.singleStep();
        const QRect groove = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar);
        const QRect slider = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        // A quarter of the groove: the page is a quarter of the content.
        EXPECT_NEAR(slider.height(), groove.height() / 4.0, 2.0);

        const QImage image = bar.grab().toImage();
        const std::vector<DarkRun> runs = darkRuns(image, groove.top(), groove.bottom() + 1);
        ASSERT_EQ(runs.size(), 1u) << "one thumb, not the groove's ends";
        // The thumb may keep a pixel or two of the groove round it.
        EXPECT_NEAR(runs[0].from, slider.top(), 3);
        EXPECT_NEAR(runs[0].to, slider.bottom() + 1, 3);
    }
}

} // namespace
} // namespace sonvarex::ui
