/*
 * Takes a picture of the main window for seven pairs of size and drawer in each of two themes, and
 * compares each with a stored golden image. A round applies a theme, saves it to a fresh key-value
 * store, starts a window over that store, sizes it, sets the drawer and grabs it. The theme state
 * belongs to the process and not to a window, so it is reset before each round and after the last.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <memory>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/GoldenImage.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// The whole window as a trader first meets it: at its default size with each drawer open, at a
// common laptop size and at its minimum, in both themes.
TEST(MainWindowSizesGoldenTest, GoldenWindowAtEachDrawerAndSizeInBothThemes) {
    ApplicationStyles::Install(*qApp);
    struct Shot {
        const char* name;
        QSize size;  // empty: the window's minimum
        int drawer;
    };
    const Shot shots[] = {
        {"drawer_research", {1200, 760}, MainWindow::ResearchTools},
        {"drawer_history", {1200, 760}, MainWindow::History},
        {"drawer_discovery", {1200, 760}, MainWindow::Discovery},
        {"drawer_backtest", {1200, 760}, MainWindow::BacktestDrawer},
        {"drawer_portfolio", {1200, 760}, MainWindow::PortfolioTools},
        {"1280x720", {1280, 720}, MainWindow::NoDrawer},
        {"minimum", {}, MainWindow::NoDrawer},
    };
    for (const char* theme : {"Dark", "Light"}) {
        for (const Shot& s : shots) {
            SCOPED_TRACE(std::string(s.name) + " " + theme);
            ThemeManager::ResetToDefaults();
            ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
            // Declared before the window so that it is destroyed after it: the window's services
            // keep a pointer to the store without owning it.
            InMemoryLocalStorage settings;
            ThemeManager::SaveThemeSettings(settings);
            auto windowOwner = OwnedWindow(settings);
            MainWindow& window = *windowOwner;
            window.resize(s.size.isEmpty() ? window.minimumSizeHint() : s.size);
            window.show();
            QApplication::processEvents();
            window.SetDrawerState(s.drawer);
            QApplication::processEvents();
            if (s.size.isEmpty()) {
                EXPECT_EQ(window.size(), QSize(631, 355));
            }
            // Focus is dropped so that a focus frame or a blinking caret cannot make two pictures
            // differ.
            if (QWidget* focused = QApplication::focusWidget()) {
                focused->clearFocus();
            }
            const QImage shot = window.grab().toImage();
            // The file name joins shot and theme: "1280x720" with "Light" gives
            // window_1280x720_light.png.
            EXPECT_TRUE(MatchesGolden(shot, GoldenFolder("desktop/Views") + "/window_" + s.name + "_" +
                                                QString::fromLatin1(theme).toLower() + ".png"));
        }
    }
    ThemeManager::ResetToDefaults();
}

}  // namespace
}  // namespace tavlin::testing
