/*
 * Compares pictures of the results panel, its badge and the run button with stored golden images,
 * once in the dark and once in the light theme. Each test rebuilds the window for a theme, puts it
 * into several states, grabs a widget in each and joins the grabs into one sheet, so one file per
 * theme covers all the states. Fixed badge sources and a fixed run clock keep the pictures
 * repeatable.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "desktop/Views/MainWindow/features/workspace/ResultsPanel.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/strategy/StrategyWindow.h"

namespace tavlin::testing {
namespace {

// Pictures side by side in rows of `columns`, on grey, 8 apart.
QImage Sheet(const std::vector<QImage>& shots, int columns) {
    // Every cell takes the largest width and height, so shots of different sizes still line up,
    // each at the top left of its cell.
    int w = 0, h = 0;
    for (const QImage& shot : shots) {
        w = std::max(w, shot.width());
        h = std::max(h, shot.height());
    }
    // Rounds up, so a partly filled last row still gets its space: 6 shots in 3 columns make 2
    // rows. At least one shot is needed, or the height comes out negative.
    const int rows = (static_cast<int>(shots.size()) + columns - 1) / columns;
    QImage sheet(w * columns + 8 * (columns - 1), h * rows + 8 * (rows - 1), QImage::Format_ARGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        painter.drawImage((static_cast<int>(i) % columns) * (w + 8), (static_cast<int>(i) / columns) * (h + 8),
                          shots[i]);
    }
    return sheet;
}

// The panel's sizes in the strategy and portfolio modes, the badge with its unsaved mark and the run
// button's two looks, in both themes.
class ResultsPanelGoldenTest : public StrategyWindowTest {
protected:
    // The old window goes before the defaults are restored, and the theme is applied to the new
    // one. References into the previous window dangle after this call, so tests take *window
    // afterwards.
    void Theme(const char* theme) {
        window.reset();
        Settle();
        ThemeManager::ResetToDefaults();
        Window();
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        Settle();
    }
    QImage Shot(QWidget& widget) {
        Settle();
        // A focused field would bring its focus look and blinking caret into the picture, which
        // could then differ between runs.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        return widget.grab().toImage();
    }
    // The theme becomes a lower-case suffix, as in panel_sizes_dark.png.
    void Expect(const QImage& sheet, const char* name, const char* theme) {
        EXPECT_TRUE(MatchesGolden(sheet, GoldenFolder("desktop/Views/features/workspace") + "/" + name + "_" +
                                             QString::fromLatin1(theme).toLower() + ".png"))
            << name;
    }
};

TEST_F(ResultsPanelGoldenTest, ThePanelSizesInTheStrategyAndPortfolioModes) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        Theme(theme);
        MainWindow& w = *window;
        std::vector<QImage> shots;
        for (int mode : {1, 2}) {
            w.Results().SetPanelMode(mode);
            for (const char* size : {"normal", "min", "max"}) {
                w.Results().SetPanelSize(size);
                // Half width keeps the sheet of six small. The shots fill it row by row: strategy
                // mode on top, portfolio mode below, each as normal, min and max.
                shots.push_back(Shot(*w.CenterGrid).scaledToWidth(w.CenterGrid->width() / 2, Qt::SmoothTransformation));
            }
        }
        w.Results().SetPanelMode(1);
        w.Results().SetPanelSize("normal");
        Expect(Sheet(shots, 3), "panel_sizes", theme);
    }
}

TEST_F(ResultsPanelGoldenTest, TheBadgeWithTheUnsavedMark) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        Theme(theme);
        MainWindow& w = *window;
        std::vector<QImage> shots;
        // Fixed contents stand in for a loaded strategy and portfolio, and are set before the mode
        // changes that precede each shot.
        w.Results().UseStrategyBadgeSource([] {
            return std::optional<ResultsPanel::LoadedStrategyBadge>({"Momentum", "5d1c0e2a-77b0", true, true});
        });
        w.Results().UsePortfolioBadgeSource([] {
            return ResultsPanel::PortfolioBadge{QStringLiteral("Core"), {"BTC", "ETH", "SOL"}, true};
        });
        for (int mode : {1, 2}) {
            w.Results().SetPanelMode(mode);
            shots.push_back(Shot(*w.BadgeHost->parentWidget()));
        }
        Expect(Sheet(shots, 1), "badge_unsaved", theme);
    }
}

TEST_F(ResultsPanelGoldenTest, TheRunButtonInItsTwoLooks) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        Theme(theme);
        MainWindow& w = *window;
        // Theme has just built a new window, so the drawer has to be opened again for each theme.
        OpenBacktestDrawer();
        std::vector<QImage> shots;
        for (std::int64_t last : {0, 1000}) {
            // The clock keeps its own copy of the value, since the window may still call it after
            // this loop step. The button is updated after the swap, so the shot shows the look for
            // the new value.
            w.AutoRuns().UseRunClock([last] { return last; });
            w.AutoRuns().UpdateAutoRunButton();
            shots.push_back(Shot(*w.RunBtn->parentWidget()));
        }
        Expect(Sheet(shots, 2), "run_button", theme);
    }
}

}  // namespace
}  // namespace tavlin::testing
