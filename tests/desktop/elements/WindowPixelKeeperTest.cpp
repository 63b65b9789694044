#include "desktop/elements/WindowPixelKeeper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <map>

#include "desktop/elements/Border.h"
#include "desktop/elements/Grid.h"
#include "desktop/elements/LayoutTransformControl.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/ImageDifference.h"

namespace tavlin::testing {
namespace {

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
public:
    void Watch(QWidget* widget) {
        widget->installEventFilter(this);
        paints_[widget] = 0;
    }
    int Of(QWidget* widget) const { return paints_.at(widget); }
    void Reset() {
        for (auto& [widget, count] : paints_) count = 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints_[static_cast<QWidget*>(watched)];
        return false;
    }

private:
    std::map<QWidget*, int> paints_;
};

// What the window's backing store holds now: the pixels a trader sees.
QImage StoreImage(QWidget& window) {
    QPaintDevice* device = window.backingStore()->paintDevice();
    EXPECT_EQ(device->devType(), QInternal::Image);
    return static_cast<QImage*>(device)->convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Pixels beyond the golden tolerance (24 a channel) between what the window shows and a fresh render of
// it; the goldens allow one pixel in a thousand.
long long StalePixels(QWidget& window) {
    const QImage shown = StoreImage(window);
    const QImage fresh = window.grab().toImage();
    EXPECT_EQ(shown.size(), fresh.size());
    return PixelsBeyond(shown, fresh, 24);
}

// A window built as the main window is: an opaque bar over an opaque root, a fixed column beside a
// stretching one of rounded and square boxes with edges, a pill as round as it is high, and texts at
// the ends of the stretching row.
class WindowPixelKeeperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme("Dark", "#0077EE");
        auto* dock = new QVBoxLayout(&window);
        dock->setContentsMargins(0, 0, 0, 0);
        dock->setSpacing(0);
        auto* bar = new Border;
        bar->Height(24).Background("PageBg").BorderBrush("Divider").BorderThickness({0, 0, 0, 1});
        bar->setAttribute(Qt::WA_OpaquePaintEvent);
        barGrid = bar->SetChild(new Grid);
        title = barGrid->PlaceWithMargin(new TextBlock("Centred title"), 0, 0, {}, Qt::AlignCenter);
        dock->addWidget(bar);
        auto* root = new LayoutTransformControl;
        root->SetBackground("PageBg");
        dock->addWidget(root, 1);
        auto* grid = root->SetChild(new Grid);
        grid->Columns({{GridLength::Pixels(90)}, {GridLength::Star()}, {GridLength::Pixels(60)}})
            .Rows({{GridLength::Pixels(20)}, {GridLength::Pixels(40)}, {GridLength::Star()}, {GridLength::Pixels(30)}});

        fixedText = grid->Place(new TextBlock("Fixed"), 0, 0);
        fixedCard = grid->Place(new Border, 1, 0);
        fixedCard->Background("PaneBg").BorderBrush("Amber").BorderThickness(Thickness(2)).CornerRadius(6);

        auto* stretch = grid->Place(new StackPanel(Qt::Vertical), 0, 1, 3, 1);
        card = stretch->Add(new Border);
        card->Background("BrandFill").BorderBrush("Amber").BorderThickness(Thickness(2)).CornerRadius(10).Height(60);
        auto* cardRow = card->SetChild(new Grid);
        cardRow->Columns({{GridLength::Star()}, {GridLength::Auto()}});
        cardRow->Place(new TextBlock("Left"), 0, 0);
        rightText = cardRow->Place(new TextBlock("Right end"), 0, 1);
        square = stretch->Add(new Border);
        square->Background("PaneBg").BorderBrush("Divider").BorderThickness({1, 1, 3, 2}).Height(30);
        pill = stretch->Add(new Border);
        pill->Background("AccentRed").CornerRadius(10).Height(20);

        auto* side = grid->Place(new Border, 0, 2, 3, 1);
        side->Background("PaneBg").BorderBrush("Divider").BorderThickness({1, 0, 0, 0});
        auto* status = grid->Place(new Border, 3, 0, 1, 3);
        status->Background("PaneBg").BorderBrush("Divider").BorderThickness({0, 1, 0, 0});

        keeper = new WindowPixelKeeper(&window);
        window.resize(400, 300);
        window.show();
        // The first paints after showing are over.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        for (QWidget* w : {static_cast<QWidget*>(fixedText), static_cast<QWidget*>(fixedCard),
                           static_cast<QWidget*>(card), static_cast<QWidget*>(pill), static_cast<QWidget*>(title)}) {
            paints.Watch(w);
        }
    }
    void TearDown() override { ThemeManager::ResetToDefaults(); }

    void ResizeTo(QSize size) {
        paints.Reset();
        window.resize(size);
        QApplication::processEvents();
    }

    QWidget window;
    WindowPixelKeeper* keeper = nullptr;
    Grid* barGrid = nullptr;
    TextBlock* title = nullptr;
    TextBlock* fixedText = nullptr;
    Border* fixedCard = nullptr;
    Border* card = nullptr;
    TextBlock* rightText = nullptr;
    Border* square = nullptr;
    Border* pill = nullptr;
    PaintCounter paints;
};

// Wider and narrower, taller and lower, by a pixel and by many, and both at once: after each resize the
// window shows what a fresh paint of it shows, though the boxes that neither moved nor changed were not
// painted again.
TEST_F(WindowPixelKeeperTest, AResizeShowsAFreshPaintWhileUnchangedWidgetsKeepTheirPixels) {
    const QSize sizes[] = {{401, 300}, {400, 300}, {460, 300}, {330, 300}, {330, 340},
                           {330, 260}, {520, 380}, {310, 250}, {311, 251}, {400, 300}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        ResizeTo(size);
        ASSERT_EQ(window.size(), size);
        EXPECT_TRUE(keeper->KeptLastResize());
        // The fixed column keeps its place and size: nothing in it is painted again.
        EXPECT_EQ(paints.Of(fixedText), 0);
        EXPECT_EQ(paints.Of(fixedCard), 0);
        // The stretched row is.
        EXPECT_GT(paints.Of(card), 0);
        EXPECT_GT(paints.Of(pill), 0);
        // Checked last: a fresh render paints every widget.
        EXPECT_LE(StalePixels(window), size.width() * size.height() / 1000);
    }
}

// A box stretched by a pixel repaints only its right edge, where its border and corners move; its
// picture equals a fresh paint of the same box at both widths.
TEST_F(WindowPixelKeeperTest, AStretchedBoxRepaintsItsMovingEdgesToAFreshLook) {
    for (int step : {1, -1, 7, -12, 30}) {
        SCOPED_TRACE(step);
        const int before = card->width();
        ResizeTo(window.size() + QSize(step, 0));
        ASSERT_EQ(card->width(), before + step);
        const QImage shown = StoreImage(window).copy(QRect(card->mapTo(&window, QPoint()), card->size()));
        const QImage fresh = window.grab(QRect(card->mapTo(&window, QPoint()), card->size())).toImage();
        EXPECT_EQ(PixelsBeyond(shown, fresh, 24), 0);
    }
}

// What else changes in the frame of a resize is painted over the pixels carried over, never under
// them: a text or a colour that changes where nothing moved, widgets a later layout pass moves, two
// resizes before one paint, a widget hidden. Each time the window shows what a fresh paint shows.
TEST_F(WindowPixelKeeperTest, ChangesInTheFrameOfAResizeShowAFreshPaint) {
    struct Case {
        const char* Name;
        QSize Size;
        std::function<void()> Change;
    };
    const Case cases[] = {
        {"a text where nothing moved", {430, 300}, [this] { fixedText->setText("Fixed, changed"); }},
        {"a box's colour where nothing moved", {380, 320}, [this] { fixedCard->Background("AccentRed"); }},
        {"boxes moved by a later layout pass", {450, 290}, [this] { card->Height(80); }},
        {"two resizes before one paint", {360, 330}, [this] { window.resize(470, 270); }},
        {"a box hidden", {340, 300}, [this] { pill->hide(); }},
        {"the title centred anew", {500, 310}, [this] { title->setText("A much longer centred title"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        paints.Reset();
        window.resize(c.Size);
        c.Change();
        QApplication::processEvents();
        EXPECT_TRUE(keeper->KeptLastResize());
        EXPECT_LE(StalePixels(window), window.width() * window.height() / 1000);
    }
}

// A hidden window, or one never shown, is left to Qt: nothing is kept, and the next show paints it whole.
TEST_F(WindowPixelKeeperTest, AHiddenWindowIsLeftAlone) {
    window.hide();
    window.resize(350, 280);
    EXPECT_FALSE(keeper->KeptLastResize());
    window.show();
    QApplication::processEvents();
    EXPECT_LE(StalePixels(window), 350 * 280 / 1000);
}

}  // namespace
}  // namespace tavlin::testing
