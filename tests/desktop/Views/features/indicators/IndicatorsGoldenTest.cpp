// Pictures of the chart's indicators on the still market, in both themes: three overlays with their
// chips over the chart and three lower panes under it, the legend of seven overlays, the flyout, an
// overlay's and the Tide pane's settings panels and the Tide's info card.
#include <gtest/gtest.h>

#include <QApplication>

#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/Flyout.h"
#include "devserver/hubs/HubServer.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {
namespace {

const QString Folder = QStringLiteral("desktop/Views/features/indicators");

// A panel as its flyout shows it: on the raised card colour, padded, at its own size.
QImage Card(QWidget* content, double padding) {
    Border frame;
    frame.Background("CardRaised").Padding(padding);
    frame.SetChild(content);
    frame.resize(frame.sizeHint());
    frame.ensurePolished();
    frame.show();
    QApplication::processEvents();
    frame.resize(frame.sizeHint());
    QApplication::processEvents();
    QImage shot = frame.grab().toImage();
    frame.hide();
    return shot;
}

TEST(IndicatorsGoldenTest, GoldenIndicatorsOnTheChartFlyoutAndPanelsInBothThemes) {
    ApplicationStyles::Install(*qApp);
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ChartWindow chart({}, {}, theme);
        MainWindow& window = chart.Window();
        window.resize(1200, 900);
        window.show();
        ASSERT_TRUE(PumpUntil([&] { return window.AccountData().IsLoadedForAccount("indicators"); }));
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(theme).toLower() + ".png";
        const auto settle = [] {
            PumpFor(std::chrono::milliseconds(300));
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            CandleChart::SetHover(false, -1);
        };
        IndicatorFlyout& menu = window.IndicatorMenu();
        menu.AddOverlay(OverlayKind::Ema, 50, 2);
        menu.AddOverlay(OverlayKind::Bb, 20, 2);
        menu.AddOsc(OscKind::Rsi, 14, 0, 0);
        menu.AddOsc(OscKind::Macd, 12, 26, 9);
        settle();
        EXPECT_TRUE(MatchesGolden(window.ChartHostPanel->grab().toImage(), GoldenFolder(Folder) + "/chart" + suffix));

        // The flyout as the button opens it.
        Flyout* flyout = window.FxButton->AttachedFlyout();
        flyout->Open();
        settle();
        EXPECT_TRUE(MatchesGolden(flyout->grab().toImage(), GoldenFolder(Folder) + "/flyout" + suffix));
        flyout->hide();

        const std::shared_ptr<OverlaySpec> bands = window.Indicators().Overlays()[2];
        EXPECT_TRUE(MatchesGolden(Card(window.IndicatorPanels().BuildOverlayRow(bands), 10),
                                  GoldenFolder(Folder) + "/overlay_settings" + suffix));
        const std::shared_ptr<OscSpec> tide = window.Indicators().Oscillators()[0];
        EXPECT_TRUE(MatchesGolden(Card(window.IndicatorPanels().BuildOscRow(tide), 10),
                                  GoldenFolder(Folder) + "/tide_settings" + suffix));
        EXPECT_TRUE(MatchesGolden(Card(window.IndicatorPanels().OscInfoCard(*tide), 12),
                                  GoldenFolder(Folder) + "/tide_info" + suffix));

        menu.AddOverlay(OverlayKind::Dc, 20, 2);
        menu.AddOverlay(OverlayKind::St, 10, 3);
        menu.AddOverlay(OverlayKind::Sma, 100, 2);
        menu.AddOverlay(OverlayKind::Ema, 200, 2);
        settle();
        EXPECT_TRUE(
            MatchesGolden(window.OverlayLegendHost->grab().toImage(), GoldenFolder(Folder) + "/legend_more" + suffix));
    }
    ThemeManager::ResetToDefaults();
}

}  // namespace
}  // namespace tavlin::testing
