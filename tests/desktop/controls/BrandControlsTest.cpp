/*
 * Exercises the coin icons, the orb and the animated star background, mainly through their state
 * and single pixels, and last through a picture compared with a stored one. The icon tests use a
 * fake service that answers from the event loop after a short wait. They therefore run the loop
 * until the service has finished, then a little longer so the panel can react, before they look at
 * the result.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QPainter>
#include <QTest>
#include <chrono>
#include <stdexcept>

#include "client_core/icons/ICoinIconService.h"
#include "desktop/controls/CoinIconView.h"
#include "desktop/controls/StarfieldBackdrop.h"
#include "desktop/controls/TavlinOrb.h"
#include "golden/GoldenImage.h"

namespace tavlin::testing {
namespace {

// Answers after a short wait, as the cache or the server would.
class SlowIcons : public ICoinIconService {
public:
    // Read after the wait, so the object must outlive each request it was asked to serve.
    std::optional<QByteArray> answer;
    bool fail = false;
    int calls = 0;
    int answered = 0;  // calls that ended, by answer or failure

    QCoro::Task<std::optional<QByteArray>> GetIconAsync(QString) override {
        ++calls;
        // Suspends until the event loop runs a timer, so the caller gets its panel back before
        // there is an answer.
        auto wait = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await wait;
        // Counted before the throw, so a test can wait for a failed request as well.
        ++answered;
        if (fail) throw std::runtime_error("cache unreadable");
        co_return answer;
    }
};

QByteArray PngOf(QColor colour) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    // The PNG is written to memory; the buffer fills the byte array that is returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QWidget* Disc(QWidget* panel) { return panel->findChild<QWidget*>(QStringLiteral("CoinDisc")); }
QWidget* Logo(QWidget* panel) { return panel->findChild<QWidget*>(QStringLiteral("CoinLogo")); }

TEST(CoinIconViewTest, LetterAndColourFollowTheSymbol) {
    struct Case {
        std::optional<QString> symbol;
        const char* letter;
        const char* colour;
    };
    // An empty colour means that only the letter is checked. "BTC" and "btc" share a letter but
    // not a colour, because the letter is upper-cased while the colour comes from the text as
    // given. A missing symbol takes the colour of "?".
    const Case cases[] = {{QStringLiteral("BTC"), "B", "#ec407a"}, {QStringLiteral("ETH"), "E", "#42a5f5"},
                          {std::nullopt, "?", "#ab47bc"},          {QStringLiteral(""), "?", "#5c6bc0"},
                          {QStringLiteral("btc"), "B", "#ab47bc"}, {QStringLiteral("   "), "?", ""},
                          {QStringLiteral(" sol "), "S", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(CoinIconView::LetterFor(c.symbol), QString::fromLatin1(c.letter));
        if (*c.colour != 0) {
            EXPECT_EQ(CoinIconView::ColorFor(c.symbol.value_or(QStringLiteral("?"))).name(), c.colour);
        }
    }
    EXPECT_DOUBLE_EQ(CoinIconView::LetterPixelSize(24), 11.04);
    // Trimmed for the letter, hashed as given for the colour.
    EXPECT_EQ(CoinIconView::ColorFor(QStringLiteral(" sol ")), CoinIconView::ColorFor(QStringLiteral(" sol ")));
    EXPECT_NE(CoinIconView::ColorFor(QStringLiteral(" sol ")), CoinIconView::ColorFor(QStringLiteral("sol")));
}

TEST(CoinIconViewTest, TheLogoReplacesTheDiscWhenTheServiceAnswers) {
    SlowIcons icons;
    icons.answer = PngOf(Qt::red);
    std::unique_ptr<QWidget> panel(CoinIconView::Create(QStringLiteral("BTC"), 24, &icons));
    EXPECT_EQ(panel->size(), QSize(24, 24));
    // The panel is never shown, so isVisible would be false for both children. isHidden tells
    // which of them was explicitly hidden.
    EXPECT_FALSE(Disc(panel.get())->isHidden());
    EXPECT_TRUE(Logo(panel.get())->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Logo(panel.get())->isHidden(); }, 2000));
    EXPECT_TRUE(Disc(panel.get())->isHidden());
    EXPECT_EQ(icons.calls, 1);
}

TEST(CoinIconViewTest, NoUsableAnswerKeepsTheDisc) {
    struct Case {
        const char* name;
        std::optional<QByteArray> answer;
        bool fail;
    };
    const Case cases[] = {{"nothing", std::nullopt, false},
                          {"empty", QByteArray(), false},
                          {"not an image", QByteArray("<html>404</html>"), false},
                          {"service fails", PngOf(Qt::red), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlowIcons icons;
        icons.answer = c.answer;
        icons.fail = c.fail;
        std::unique_ptr<QWidget> panel(CoinIconView::Create(QStringLiteral("ETH"), 18, &icons));
        EXPECT_TRUE(QTest::qWaitFor([&] { return icons.answered == 1; }, 10000));
        // The answer has been counted, but the panel may still have to process it. Without this
        // pause the test could pass before a wrong logo appears.
        QTest::qWait(20);
        EXPECT_EQ(icons.calls, 1);
        EXPECT_FALSE(Disc(panel.get())->isHidden());
        EXPECT_TRUE(Logo(panel.get())->isHidden());
    }
    SlowIcons icons;
    // A blank symbol must not reach the service at all; the wait gives a late call time to show
    // up.
    std::unique_ptr<QWidget> blank(CoinIconView::Create(QStringLiteral("  "), 18, &icons));
    QTest::qWait(20);
    EXPECT_EQ(icons.calls, 0);
}

TEST(CoinIconViewTest, APanelDeletedBeforeTheAnswerIsLeftAlone) {
    SlowIcons icons;
    icons.answer = PngOf(Qt::blue);
    // Deletes the panel while its request is still waiting. The service stays alive until the
    // request has ended.
    delete CoinIconView::Create(QStringLiteral("BTC"), 20, &icons);
    // Under the address sanitizer, a write to the deleted panel fails here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return icons.answered == 1; }, 10000));
    QTest::qWait(20);
    EXPECT_EQ(icons.calls, 1);
}

TEST(TavlinOrbTest, SizesAndSmallBoxes) {
    // An unlimited or zero size falls back to 24 x 24.
    EXPECT_EQ(TavlinOrb::DesiredSize(std::numeric_limits<double>::infinity()), QSizeF(24, 24));
    EXPECT_EQ(TavlinOrb::DesiredSize(0), QSizeF(24, 24));
    EXPECT_EQ(TavlinOrb::DesiredSize(14), QSizeF(14, 14));

    QImage tiny(1, 1, QImage::Format_ARGB32);
    tiny.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&tiny);
        TavlinOrb::Render(painter, 0.9, 0.9);
    }
    EXPECT_EQ(tiny.pixel(0, 0), qRgba(0, 0, 0, 0));

    // 100 x 60: a disc of diameter 59.5 centred in the box, nothing at the sides.
    QImage box(100, 60, QImage::Format_ARGB32);
    box.fill(Qt::transparent);
    {
        QPainter painter(&box);
        TavlinOrb::Render(painter, 100, 60);
    }
    // The disc spans x 20.25 .. 79.75, so columns 19 and 80 are just outside and 22 is well
    // inside.
    EXPECT_EQ(qAlpha(box.pixel(19, 30)), 0);
    EXPECT_EQ(qAlpha(box.pixel(80, 30)), 0);
    EXPECT_EQ(qAlpha(box.pixel(50, 2)), 255);
    EXPECT_EQ(qAlpha(box.pixel(22, 30)), 255);
}

TEST(StarfieldBackdropTest, EveryBackdropShowsTheSameSky) {
    StarfieldBackdrop first;
    // Makes the first backdrop measurably older, so the elapsed times differ while the stars and
    // orbs must still be equal.
    QTest::qWait(5);
    StarfieldBackdrop second;
    ASSERT_EQ(first.Stars().size(), 140U);
    ASSERT_EQ(first.Orbs().size(), 6U);
    EXPECT_EQ(first.Stars(), second.Stars());
    EXPECT_EQ(first.Orbs(), second.Orbs());
    EXPECT_GT(first.ElapsedSeconds(), second.ElapsedSeconds());
    EXPECT_TRUE(first.testAttribute(Qt::WA_TransparentForMouseEvents));
    // The six orbs repeat three colours in order.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(first.Orbs()[n].Color, first.Orbs()[n % 3].Color);
    for (const auto& star : first.Stars()) {
        EXPECT_TRUE(star.Radius >= 0.5 && star.Radius < 1.6);
        EXPECT_TRUE(star.BaseAlpha == 0.55 || (star.BaseAlpha >= 0.18 && star.BaseAlpha < 0.48));
    }
}

TEST(StarfieldBackdropTest, TwinkleAndEnvelopeBounds) {
    const StarfieldBackdrop::Star star{0.5, 0.5, 1.2, Qt::white, 0.55, 4, 0};
    // With a cycle of 4, times 1 and 3 are the peak and the trough: a star fades between its full
    // base alpha and 44% of it, 0.55 x 0.44 = 0.242.
    EXPECT_NEAR(StarfieldBackdrop::StarOpacity(star, 1), 0.55, 1e-12);   // sin = 1
    EXPECT_NEAR(StarfieldBackdrop::StarOpacity(star, 3), 0.242, 1e-12);  // sin = -1
    const StarfieldBackdrop::Orb orb{0.5, 0.5, 2, Qt::white, 0.05, 20, 20, 0};
    // An orb is almost invisible at both ends of its cycle, so it can start over without a visible
    // jump.
    EXPECT_LE(StarfieldBackdrop::OrbEnvelope(orb, 0), 0.01);
    EXPECT_LE(StarfieldBackdrop::OrbEnvelope(orb, 19.999), 0.01);
    EXPECT_NEAR(StarfieldBackdrop::OrbEnvelope(orb, 10), 0.55, 1e-12);
}

TEST(StarfieldBackdropTest, TheFrameTimerRunsOnlyWhileShown) {
    StarfieldBackdrop backdrop;
    backdrop.resize(80, 60);
    EXPECT_FALSE(backdrop.IsAnimating());
    backdrop.show();
    EXPECT_TRUE(backdrop.IsAnimating());
    backdrop.hide();
    EXPECT_FALSE(backdrop.IsAnimating());
    // Showing it again must restart the timer that hiding stopped.
    backdrop.show();
    EXPECT_TRUE(backdrop.IsAnimating());
}

TEST(BrandControlsGoldenTest, CoinDiscsOrbsAndStarfield) {
    QImage sheet(550, 200, QImage::Format_ARGB32);
    sheet.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&sheet);
    int x = 8;
    for (const auto& symbol :
         {std::optional<QString>(QStringLiteral("BTC")), std::optional<QString>(QStringLiteral("eth")),
          std::optional<QString>(), std::optional<QString>(QStringLiteral(" sol "))}) {
        for (const double size : {16.0, 24.0}) {
            // Without a service no logo can arrive, so only the lettered disc is drawn.
            std::unique_ptr<QWidget> panel(CoinIconView::Create(symbol, size, nullptr));
            // A widget that was never shown has not been polished yet, so its style would be
            // missing from the picture.
            panel->ensurePolished();
            // Draws the children without the panel's own background, so the grey sheet shows
            // around the disc.
            panel->render(&painter, QPoint(x, 8), QRegion(), QWidget::DrawChildren);
            x += static_cast<int>(size) + 6;
        }
    }
    const QSizeF orbs[] = {{14, 14}, {48, 48}, {100, 60}, {120, 120}};
    x = 8;
    for (const QSizeF size : orbs) {
        painter.save();
        painter.translate(x, 40);
        TavlinOrb::Render(painter, size.width(), size.height());
        painter.restore();
        x += static_cast<int>(size.width()) + 8;
    }
    const StarfieldBackdrop backdrop;
    painter.save();
    painter.translate(332, 8);
    // The time is passed in rather than taken from the clock, which makes the picture repeatable.
    // The two skies are 96 px apart and 90 px high, so they do not overlap.
    backdrop.Render(painter, 210, 90, 0);
    painter.translate(0, 96);
    backdrop.Render(painter, 210, 90, 9.5);
    painter.restore();
    // Painting must be finished before the image is compared.
    painter.end();
    EXPECT_TRUE(MatchesGolden(sheet, GoldenFolder(QStringLiteral("desktop/controls")) + QStringLiteral("/brand.png"),
                              GoldenTolerance{16, 0.003}));
}

}  // namespace
}  // namespace tavlin::testing
