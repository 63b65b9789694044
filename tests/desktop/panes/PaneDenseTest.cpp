#include <vector>

#include <gtest/gtest.h>

#include "PaneTesting.h"
#include "desktop/panes/TavlinTidePane.h"

namespace tavlin::testing {
namespace {

template <class Pane>
class Probe : public Pane {
public:
    using Pane::IndexToX;
    using Pane::ValueToY;
};

// Thousands of slots across the plot take the dense forms of lines and areas; they must still show the
// same picture: the fast wave's area between the zero line and the wave, nothing on the other side.
TEST(PaneDenseTest, DenseTideStillFillsTheWaveArea) {
    EnsureApplication();
    UseTheme();
    ResetSharedViewport();
    constexpr int Count = 4000;
    Probe<TavlinTidePane> pane;
    pane.resize(1200, 200);
    PaneSeries wave(Count, 80.0);
    for (int i = Count / 2; i < Count; ++i) wave[static_cast<std::size_t>(i)] = -80.0;
    pane.ShowTitle = false;
    pane.SetData(wave, {}, {}, {}, {}, {}, {}, {}, {});
    CandleChart::Viewport().StartIndex = 1000;
    CandleChart::Viewport().VisibleCount = 2000;
    const QImage image = PaintPane(pane);
    const QColor background = ThemeManager::GetColor("ChartBg");
    const auto at = [&](int slot, double value) {
        return image.pixelColor(static_cast<int>(pane.IndexToX(slot)), static_cast<int>(pane.ValueToY(value))).rgb();
    };
    EXPECT_NE(at(1500, 30), background.rgb()) << "area above zero where the wave is up";
    EXPECT_EQ(at(1500, -30), background.rgb()) << "nothing below zero there";
    EXPECT_NE(at(2500, -30), background.rgb()) << "area below zero where the wave is down";
    EXPECT_EQ(at(2500, 30), background.rgb());
    EXPECT_NE(at(1500, 80), background.rgb()) << "the line on top of the area";
    ResetSharedViewport();
}

}  // namespace
}  // namespace tavlin::testing
