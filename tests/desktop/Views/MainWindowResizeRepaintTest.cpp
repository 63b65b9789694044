#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <memory>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/elements/WindowPixelKeeper.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/ImageDifference.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// Counts the paints of one widget and of everything inside it.
class SubtreePaints : public QObject {
public:
    explicit SubtreePaints(QWidget* root) {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>()) child->installEventFilter(this);
    }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// The window's Results tab laid out again as a trader drags its width across the breakpoint of 594 and
// back, and its height: what the window shows must stay what a fresh paint of it shows.
class MainWindowResizeRepaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        window = OwnedWindow(settings);
        window->resize(1200, 760);
        window->show();
        QApplication::processEvents();
        window->Results().SetPanelMode(1);
        window->Results().SelectTab(QStringLiteral("results"), false);
        QApplication::processEvents();
        keeper = window->findChild<WindowPixelKeeper*>();
    }
    void TearDown() override {
        window.reset();
        ThemeManager::ResetToDefaults();
    }

    // Makes the results `width` wide (the content less its margins of 16 on each side) and the window
    // `height` high, then lets it lay out and paint.
    void Resize(int width, int height) {
        const int side = window->width() - window->ResultsContent->width();
        window->resize(width + 32 + side, height);
        QApplication::processEvents();
        ASSERT_EQ(window->ResultsContent->width(), width + 32);
    }

    // Pixels beyond the golden tolerance between the window's backing store and a fresh render.
    long long StalePixels() {
        QPaintDevice* device = window->backingStore()->paintDevice();
        EXPECT_EQ(device->devType(), QInternal::Image);
        const QImage shown = static_cast<QImage*>(device)->copy();
        const QImage fresh = window->grab().toImage();
        EXPECT_EQ(shown.size(), fresh.size());
        return PixelsBeyond(shown, fresh, 24);
    }

    InMemoryLocalStorage settings;
    std::unique_ptr<MainWindow> window;
    WindowPixelKeeper* keeper = nullptr;
};

TEST_F(MainWindowResizeRepaintTest, EveryResizeAcrossTheBreakpointShowsAFreshPaint) {
    ASSERT_NE(keeper, nullptr);
    ASSERT_EQ(window->Tour().Overlay(), nullptr);
    struct Case {
        int ResultsWidth;
        int Height;
        bool Narrow;
    };
    const Case cases[] = {{594, 760, false}, {593, 760, true}, {594, 760, false}, {593, 760, true},
                          {700, 760, false}, {420, 760, true}, {593, 800, true},  {594, 720, false},
                          {900, 700, false}, {560, 820, true}, {595, 760, false}, {594, 761, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ResultsWidth << " by " << c.Height);
        Resize(c.ResultsWidth, c.Height);
        EXPECT_EQ(window->Results().ResultsLayoutNarrow().value_or(!c.Narrow), c.Narrow);
        EXPECT_TRUE(keeper->KeptLastResize());
        EXPECT_LE(StalePixels(), window->width() * window->height() / 1000);
    }
}

// Only what the resize moved or resized is painted again: the library beside the centre keeps its
// place and its pixels, the chart that widens paints anew.
TEST_F(MainWindowResizeRepaintTest, TheLibraryIsNotPaintedAgainWhileTheChartIs) {
    Resize(594, 760);
    SubtreePaints library(window->LibraryPane);
    SubtreePaints chart(window->Chart);
    for (int width : {593, 594, 700, 593}) {
        SCOPED_TRACE(width);
        library.Paints = 0;
        chart.Paints = 0;
        Resize(width, 760);
        EXPECT_EQ(library.Paints, 0);
        EXPECT_GT(chart.Paints, 0);
    }
}

// A text that changes beside the resize, in the library that the resize leaves in place, shows its new
// words: the pixels carried over from before the resize never cover what the same frame painted.
TEST_F(MainWindowResizeRepaintTest, AChangeWhereNothingMovedShowsBesideTheResize) {
    Resize(594, 760);
    TextBlock* header = nullptr;
    for (TextBlock* text : window->LibraryPane->findChildren<TextBlock*>()) {
        if (text->isVisible() && text->width() > 40 && !text->text().isEmpty()) {
            header = text;
            break;
        }
    }
    ASSERT_NE(header, nullptr);
    const QString words[] = {QStringLiteral("CHANGED WORDS"), QStringLiteral("Other"), header->text()};
    int width = 593;
    for (const QString& text : words) {
        SCOPED_TRACE(text.toStdString());
        const QPoint at = header->mapTo(window.get(), QPoint());
        header->setText(text);
        Resize(width, 760);
        width = width == 593 ? 594 : 593;
        ASSERT_EQ(header->mapTo(window.get(), QPoint()), at);
        EXPECT_TRUE(keeper->KeptLastResize());
        EXPECT_LE(StalePixels(), window->width() * window->height() / 1000);
        const QRect box(at, header->size());
        QPaintDevice* device = window->backingStore()->paintDevice();
        const QImage shown = static_cast<QImage*>(device)->copy(box);
        const QImage fresh = window->grab(box).toImage();
        EXPECT_EQ(PixelsBeyond(shown, fresh, 24), 0);
    }
}

}  // namespace
}  // namespace tavlin::testing
