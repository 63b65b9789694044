/*
 * Renders a progress bar off screen and reads single pixels back to check the done and undone
 * colours, then checks that its height follows the interface scale. Theme and scale outlive a
 * test, so the fixture puts both back.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "desktop/elements/ProgressBar.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {
namespace {

class ProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeManager::ResetToDefaults(); }
    void TearDown() override {
        InterfaceScale::SetFactor(1.0);
        ThemeManager::ResetToDefaults();
    }
};

TEST_F(ProgressBarTest, TheDonePartIsBrandAndTheRestTheTrackInTheCurrentTheme) {
    ProgressBar bar;
    bar.Height(6);
    bar.resize(200, bar.height());
    struct Case {
        int value;
        bool leftDone;
        bool rightDone;
    };
    // In a 200 wide bar a value of 50 ends the done part near x = 100, between the two probes at
    // 50 and 150. So the left probe is done and the right one is not.
    const Case cases[] = {{0, false, false}, {50, true, false}, {100, true, true}};
    for (const char* theme : {"Dark", "Light"}) {
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(theme) + " " + std::to_string(c.value));
            bar.setValue(c.value);
            const QImage shot = bar.grab().toImage();
            const auto colourOf = [](bool done) { return ThemeManager::GetColor(done ? "Brand" : "Divider"); };
            EXPECT_EQ(shot.pixelColor(50, 3), colourOf(c.leftDone));
            EXPECT_EQ(shot.pixelColor(150, 3), colourOf(c.rightDone));
        }
        // A reset bar (value below the minimum) shows nothing done.
        bar.reset();
        EXPECT_EQ(bar.grab().toImage().pixelColor(50, 3), ThemeManager::GetColor("Divider"));
    }
}

TEST_F(ProgressBarTest, ItsHeightFollowsTheInterfaceScale) {
    ProgressBar bar;
    bar.Height(4);
    EXPECT_EQ(bar.height(), 4);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_FALSE(bar.isTextVisible());
    InterfaceScale::SetFactor(1.5);
    // 4 × 1.5 = 6. Height is not called again, so the bar must keep its unscaled height and apply
    // the new factor itself.
    EXPECT_EQ(bar.height(), 6);
}

}  // namespace
}  // namespace tavlin::testing
