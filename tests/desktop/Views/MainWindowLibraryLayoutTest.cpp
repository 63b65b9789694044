// The library's stored layout (open state, collapsed sections, section heights, width), kept per server,
// and what a window makes of missing or malformed stored values.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <stdexcept>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// The server the window talks to: the layout is kept under its address.
std::string Server() { return DevServerBase(); }

// A store whose reads and writes of the library's layout fail, as a broken database would.
class FailingStorage : public InMemoryLocalStorage {
public:
    // Only keys with the library prefix throw. Other settings still reach the in-memory store, so
    // a failure seen in a test comes from the layout code and not from, say, the sign-in entries.
    void Set(const std::string& key, const std::optional<std::string>& value) override {
        if (key.starts_with("library_")) {
            throw std::runtime_error("disk full");
        }
        InMemoryLocalStorage::Set(key, value);
    }
    // Reading throws instead of returning the fallback, so the window has to supply its own
    // defaults.
    std::string Get(const std::string& key, const std::string& fallback) const override {
        if (key.starts_with("library_")) {
            throw std::runtime_error("database is locked");
        }
        return InMemoryLocalStorage::Get(key, fallback);
    }
};

// Builds a window at a fixed size and lets its layout settle, so pixel heights and widths can be
// compared between windows. The window goes on writing to the store after this returns, so the
// store has to outlive it. When no server is passed, the tests look for the layout under Server().
std::unique_ptr<MainWindow> Shown(ILocalStorageService& store, const std::string& server = {}) {
    auto window = OwnedWindow(store, {server});
    window->resize(1200, 760);
    window->show();
    QApplication::processEvents();
    return window;
}

// Presses, moves and releases the left button on a section splitter; a positive dy pulls
// downwards. The final event loop run lets the new heights take effect before the caller reads
// them.
void Drag(QWidget* splitter, int dy) {
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(20, 2));
    const QPointF to(20, 2 + dy);
    // The move is built by hand so that it carries the left button as held down, with no button as
    // its cause, which is how Qt describes a drag. sendEvent delivers it at once, so it arrives
    // before the release.
    QMouseEvent move(QEvent::MouseMove, to, splitter->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(splitter, &move);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, to.toPoint());
    QApplication::processEvents();
}

class MainWindowLibraryLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeManager::ResetToDefaults(); }
    // Resets again afterwards, so later tests in the same process start from the default theme as
    // well.
    void TearDown() override { ThemeManager::ResetToDefaults(); }

    InMemoryLocalStorage store;
};

TEST_F(MainWindowLibraryLayoutTest, AWindowWritesNothingUntilTheUserChangesTheLayout) {
    auto window = Shown(store);
    EXPECT_TRUE(window->LibraryOpen());
    for (int section = 0; section < 4; ++section) {
        EXPECT_FALSE(window->SectionCollapsed(section));
        // A star height is a share of the free space and not a pixel count: four sections at 1 are
        // equally tall.
        EXPECT_DOUBLE_EQ(window->SectionStarHeight(section), 1);
    }
    EXPECT_EQ(window->LibraryPane->width(), 240);
    // Start-up writes only what a restored sign-in writes: this device's first sign-in and the session's
    // renewed refresh token (kept by the keychain, so its fallback entry is cleared); and the account's last
    // chart, which every chart load stores.
    for (const std::string& key : store.Writes()) {
        // The chart key goes on after its prefix, so only the start is compared; the other two
        // must match in full.
        EXPECT_TRUE(key == "signed_in_before" || key == "auth.refresh_token" || key.starts_with("last_chart::")) << key;
    }
}

TEST_F(MainWindowLibraryLayoutTest, TogglesAndDragsAreStoredAndComeBackInTheNextWindow) {
    {
        // The inner scope destroys the first window before the second is built, so whatever comes
        // back can only have come through the store.
        auto window = Shown(store);
        QTest::mouseClick(window->StrategyChevron->parentWidget(), Qt::LeftButton);
        QTest::mouseClick(window->PortfolioChevron->parentWidget(), Qt::LeftButton);
        // A single toggle writes the flags of all four sections, 1 meaning collapsed. The order is
        // that of the section indexes: watch 0, strategy 1, discovery 2, portfolio 3.
        EXPECT_EQ(store.Get("library_collapsed::" + Server(), ""), "watch=0,strategy=1,discovery=0,portfolio=1");
        QTest::mouseClick(window->PortfolioChevron->parentWidget(), Qt::LeftButton);
        QApplication::processEvents();
        // Watch and strategy bodies are not both expanded: that splitter does nothing.
        Drag(window->LibSplitStrat, 30);
        // A drag without effect must not store heights either, or the defaults would be frozen as
        // if the user had chosen them.
        EXPECT_FALSE(store.Has("library_sections::" + Server()));
        // Discovery and portfolio are both expanded again by now, so this splitter has two
        // sections to shift height between.
        Drag(window->LibSplitDisc, -40);
        EXPECT_TRUE(store.Has("library_sections::" + Server()));
        QTest::mouseClick(window->LibraryRailHost, Qt::LeftButton);
        EXPECT_EQ(store.Get("library_open::" + Server(), ""), "0");
    }
    EXPECT_EQ(store.Get("library_collapsed::" + Server(), ""), "watch=0,strategy=1,discovery=0,portfolio=0");
    const QStringList heights = QString::fromStdString(store.Get("library_sections::" + Server(), "")).split(',');
    ASSERT_EQ(heights.size(), 4);
    // The strategy section was collapsed from the start and has no height of its own to keep.
    EXPECT_EQ(heights[1], "0");
    // The drag by -40 takes 40 from discovery and gives it to portfolio. From equal heights h that
    // is (h - 40) - (h + 40) = -80, with 2 allowed for rounding.
    EXPECT_NEAR(heights[2].toDouble() - heights[3].toDouble(), -80, 2);

    auto again = Shown(store);
    EXPECT_FALSE(again->LibraryOpen());
    EXPECT_FALSE(again->LibraryPane->isVisible());
    EXPECT_TRUE(again->SectionCollapsed(1));
    EXPECT_FALSE(again->SectionCollapsed(2));
    EXPECT_FALSE(again->StrategyScroll->isVisibleTo(again.get()));
    // This path is the chevron pointing right, the sign of a collapsed section.
    EXPECT_EQ(again->StrategyChevron->GeometryData(), IconGeometry::FromText("M9 18 L15 12 L9 6"));
    QTest::mouseClick(again->LibraryRailHost, Qt::LeftButton);
    QApplication::processEvents();
    // The heights were restored while the library was closed, so their difference shows in pixels
    // only after it has been opened and laid out.
    EXPECT_NEAR(again->DiscoveryScroll->height() - again->PortfolioScroll->height(), 80, 3);
    // The collapsed strategy section opens to the average of the others, not to a sliver.
    QTest::mouseClick(again->StrategyChevron->parentWidget(), Qt::LeftButton);
    QApplication::processEvents();
    // The section being opened is left out of the average. With heights of about h, h - 40 and h +
    // 40 the drag cancels out and strategy gets about h.
    const double others = (again->SectionStarHeight(0) + again->SectionStarHeight(2) + again->SectionStarHeight(3)) / 3;
    EXPECT_NEAR(again->SectionStarHeight(1), others, 0.01);
}

TEST_F(MainWindowLibraryLayoutTest, StoredValuesAreReadAsTheyAreWrittenAndBadOnesFallBack) {
    // One row of stored text and the layout expected from it. A null text means that the key is
    // not stored at all, which differs from storing an empty value. The arrays follow the section
    // indexes, and an empty brace sets all four flags to false.
    struct Case {
        const char* Name;
        const char* Open;
        const char* Collapsed;
        const char* Sections;
        const char* Width;
        bool ExpectOpen;
        bool ExpectCollapsed[4];
        // A collapsed section reports 0 here even when a height is stored for it, as in the row
        // with 90 for watch.
        double ExpectHeights[4];
        int ExpectWidth;
    };
    // A list of heights with the wrong count is dropped whole, while in a list of four each bad
    // entry falls back alone: "abc,-5,0,250.5" gives 1, 1, 1, 250.5. Flags are also read one by
    // one, so a section that is not named stays expanded, and so does one whose flag is not 1.
    const Case cases[] = {
        {"nothing stored", nullptr, nullptr, nullptr, nullptr, true, {}, {1, 1, 1, 1}, 240},
        {"closed library", "0", nullptr, nullptr, nullptr, false, {}, {1, 1, 1, 1}, 240},
        {"only exactly 0 closes", "false", nullptr, nullptr, nullptr, true, {}, {1, 1, 1, 1}, 240},
        {"watch collapsed, portfolio left alone",
         nullptr,
         "watch=1,strategy=0,discovery=0",
         nullptr,
         nullptr,
         true,
         {true, false, false, false},
         {0, 1, 1, 1},
         240},
        {"portfolio and discovery",
         nullptr,
         "discovery=1,portfolio=1",
         nullptr,
         nullptr,
         true,
         {false, false, true, true},
         {1, 1, 0, 0},
         240},
        {"entries without one =, unknown names and other flags",
         nullptr,
         "watch,=1,strategy=1=1,tide=1,watch=yes",
         nullptr,
         nullptr,
         true,
         {},
         {1, 1, 1, 1},
         240},
        {"four heights", nullptr, nullptr, "300,100,100,100", "320", true, {}, {300, 100, 100, 100}, 320},
        {"three heights are ignored", nullptr, nullptr, "300,100,100", nullptr, true, {}, {1, 1, 1, 1}, 240},
        {"bad heights are skipped one by one",
         nullptr,
         nullptr,
         "abc,-5,0,250.5",
         nullptr,
         true,
         {},
         {1, 1, 1, 250.5},
         240},
        {"heights past any screen, and not numbers",
         nullptr,
         nullptr,
         "1e300,inf,nan,2",
         nullptr,
         true,
         {},
         {1, 1, 1, 2},
         240},
        {"a collapsed section keeps its height for later",
         nullptr,
         "watch=1",
         "90,100,100,100",
         nullptr,
         true,
         {true, false, false, false},
         {0, 100, 100, 100},
         240},
        {"width below the minimum", nullptr, nullptr, nullptr, "120", true, {}, {1, 1, 1, 1}, 240},
        {"width that is not a number", nullptr, nullptr, nullptr, "wide", true, {}, {1, 1, 1, 1}, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row gets a fresh store, so nothing a previous window saved can leak into it.
        InMemoryLocalStorage stored;
        const auto put = [&](const char* literal, const char* value) {
            // Skipping null keeps the key absent, which exercises the path where the window gets
            // its fallback.
            if (value != nullptr) {
                stored.Set(literal + Server(), value);
            }
        };
        put("library_open::", c.Open);
        put("library_collapsed::", c.Collapsed);
        put("library_sections::", c.Sections);
        put("library_width::", c.Width);
        auto window = Shown(stored);
        EXPECT_EQ(window->LibraryOpen(), c.ExpectOpen);
        for (int section = 0; section < 4; ++section) {
            EXPECT_EQ(window->SectionCollapsed(section), c.ExpectCollapsed[section]) << section;
            EXPECT_DOUBLE_EQ(window->SectionStarHeight(section), c.ExpectHeights[section]) << section;
        }
        // A closed library is hidden, so its width says nothing about the stored value.
        if (c.ExpectOpen) {
            EXPECT_EQ(window->LibraryPane->width(), c.ExpectWidth);
        }
    }
}

TEST_F(MainWindowLibraryLayoutTest, EachServerKeepsItsOwnLayout) {
    // Only the address after the prefix differs, and the entry has to affect the second window
    // alone although both share one store.
    store.Set("library_open::" + NobodyListens, "0");
    auto here = Shown(store);
    EXPECT_TRUE(here->LibraryOpen());
    auto there = Shown(store, NobodyListens);
    EXPECT_FALSE(there->LibraryOpen());
}

TEST_F(MainWindowLibraryLayoutTest, ADraggedLibraryWidthIsStoredOnceTheDragRests) {
    auto window = Shown(store);
    auto* columns = qobject_cast<QSplitter*>(window->LibraryPane->parentWidget());
    ASSERT_NE(columns, nullptr);
    // Index 0 is the library and index 1 its neighbour. Moving 60 from one to the other turns 240
    // into 300 and keeps the total, so the splitter has no reason to rescale the sizes.
    QList<int> sizes = columns->sizes();
    sizes[1] -= 60;
    sizes[0] += 60;
    columns->setSizes(sizes);
    // setSizes does not emit splitterMoved, which Qt sends when a handle is dragged, so the test
    // emits it. Handle 1 lies between widgets 0 and 1.
    emit columns->splitterMoved(sizes[0], 1);
    // Nothing may be written during the drag itself, or every small movement would cause a write.
    EXPECT_FALSE(store.Has("library_width::" + Server()));
    // The save comes 600 ms after the drag; a loaded machine may run the timer late.
    QElapsedTimer clock;
    // The wait ends as soon as the key appears. After 10 seconds it gives up, and the comparison
    // below then fails on the missing value.
    clock.start();
    while (!store.Has("library_width::" + Server()) && clock.elapsed() < 10000) QTest::qWait(20);
    EXPECT_EQ(store.Get("library_width::" + Server(), ""), "300");
    // Closed and opened again, the library comes back at the dragged width.
    QTest::mouseClick(window->LibraryRailHost, Qt::LeftButton);
    QTest::mouseClick(window->LibraryRailHost, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(window->LibraryPane->width(), 300);
}

TEST_F(MainWindowLibraryLayoutTest, AStoreThatFailsLeavesTheDefaultsAndTheWindowWorking) {
    // Declared before the window, so it is destroyed after it.
    FailingStorage broken;
    auto window = Shown(broken);
    EXPECT_TRUE(window->LibraryOpen());
    // Toggling a section and closing the library save at once, so these clicks run into the
    // throwing Set. An exception that escaped the handlers would end the test here; the checks
    // below also require that the state changed although nothing could be stored.
    QTest::mouseClick(window->WatchChevron->parentWidget(), Qt::LeftButton);
    Drag(window->LibSplitPort, 20);
    QTest::mouseClick(window->LibraryRailHost, Qt::LeftButton);
    EXPECT_TRUE(window->SectionCollapsed(0));
    EXPECT_FALSE(window->LibraryOpen());
}

}  // namespace
}  // namespace tavlin::testing
