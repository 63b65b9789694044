// The chart's indicators in the started window against the development server: the setup a new
// account shows and stores, the overlays and their legend, the lower panes in the chart grid with their
// splitters and heights, editing from a chip (period, fixed timeframe) surviving a restart, removal of
// the very spec a chip or row shows, the strategy pill, and a window that goes while a load waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "client_core/account/IAccountData.h"
#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorKinds.h"
#include "desktop/Views/MainWindow/features/indicators/LegendChip.h"
#include "desktop/controls/TavlinStepper.h"
#include "desktop/elements/Flyout.h"
#include "desktop/panes/OscillatorPane.h"
#include "desktop/panes/RsiPane.h"
#include "devserver/hubs/HubServer.h"
#include "indicators/catalogue/IIndicator.h"
#include "indicators/catalogue/IndicatorFactory.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {
namespace {

// Reads the text saved under "indicators" / "main" straight from the account store, not from the
// window, so a test sees what was really written. An empty optional means that nothing has been
// stored yet, which is different from a stored setup with empty lists.
std::optional<std::string> StoredSetup(ChartWindow& chart) {
    return chart.Services().Services().Get<IAccountData>()->Store()->Get("indicators", "main");
}

// Runs the event loop until the account's indicators have arrived, and returns false if the wait
// gives up. Tests call it before they look at or change the setup, so that a late load cannot
// overwrite what they added.
bool AccountSetupLoaded(ChartWindow& chart) {
    return PumpUntil([&] { return chart.Window().AccountData().IsLoadedForAccount("indicators"); });
}

// The open menu's item with this label, pressed.
bool PressMenuItem(const QString& label) {
    // An open flyout is a top-level widget, so the search starts there and not in the window.
    // Hidden flyouts are skipped, as one closed earlier may still hold an item with the same
    // label.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<Flyout*>(top);
        if (menu == nullptr || !menu->isVisible()) continue;
        for (auto* text : menu->findChildren<TextBlock*>()) {
            if (text->text() == label) {
                // The press goes to the text's parent, the item itself. The function returns at
                // once because the press may close the menu, after which the lists being walked
                // could hold widgets that are gone. No release is sent, so items must act on the
                // press.
                QTest::mousePress(text->parentWidget(), Qt::LeftButton);
                return true;
            }
        }
    }
    // No visible flyout has exactly this text; callers assert on the result, so a renamed item
    // fails there.
    return false;
}

// Collects the labels of visible menus named "GroupedMenu", in the order of their items. The name
// check keeps out other flyouts that may be open, and only the first text of an item is taken.
std::vector<QString> MenuLabels() {
    std::vector<QString> labels;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<Flyout*>(top);
        if (menu == nullptr || !menu->isVisible() || menu->objectName() != "GroupedMenu") continue;
        for (auto* item : menu->findChildren<Border*>("MenuItem")) {
            if (auto* text = item->findChild<TextBlock*>()) labels.push_back(text->text());
        }
    }
    return labels;
}

void Press(QWidget* widget) { QTest::mousePress(widget, Qt::LeftButton); }

// Climbs from the label, itself included, to the nearest widget named "LegendChip". Starting from
// a pane's own label gives the chip of that pane even when another chip shows the same text. Null
// if no ancestor has the name.
QWidget* ChipOf(QWidget* label) {
    for (QWidget* w = label; w != nullptr; w = w->parentWidget()) {
        if (w->objectName() == "LegendChip") return w;
    }
    return nullptr;
}

// A drag of the splitter above pane `index` by `dy` pixels, as the pointer makes it.
void DragSplitter(MainWindow& window, std::size_t index, int dy) {
    const auto splitters = window.ChartGrid->findChildren<QWidget*>("PaneSplitter");
    QWidget* hit = nullptr;
    for (QWidget* s : splitters) {
        if (s->isVisibleTo(&window) || true) {
            // A splitter stands in the grid row just above its pane: the pane at index 1 is in row
            // 4, so its splitter is the one in row 3.
            const int row = window.Panes().OscPanes()[index].Row - 1;
            int r = 0, c = 0, rs = 0, cs = 0;
            const int at = window.ChartGrid->Layout()->indexOf(s);
            // A splitter can be a child of the grid without being in its layout, for example one
            // taken out and waiting to be deleted. It has no row, and asking for its position
            // would leave the numbers at 0.
            if (at < 0) continue;
            window.ChartGrid->Layout()->getItemPosition(at, &r, &c, &rs, &cs);
            if (r == row) hit = s;
        }
    }
    // A fatal assertion leaves only this helper, which is why it returns void; the calling test
    // goes on and fails at its own height check.
    ASSERT_NE(hit, nullptr);
    const QPointF local(5, 3);
    // Local and global positions are both given and later moved by the same dy, so the drag has
    // one length whichever of them the splitter measures.
    const QPointF global = hit->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(hit, &press);
    // In a move event no button changes, so the button is NoButton while the held buttons still
    // include the left one. The release below is the reverse: the left button changes and none is
    // held any more.
    QMouseEvent move(QEvent::MouseMove, local + QPointF(0, dy), global + QPointF(0, dy), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(hit, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(0, dy), global + QPointF(0, dy), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers directly, without the queue, so the new height can be read as soon as
    // this helper returns.
    QCoreApplication::sendEvent(hit, &release);
}

// Follows one account from nothing stored, through the first edit, to a setup emptied by hand,
// comparing the window and the stored text at each stage.
TEST(IndicatorsWindowTest, ANewAccountShowsTheDefaultsAndStoresTheWholeSetupAtTheFirstEdit) {
    ChartWindow chart;
    MainWindow& window = chart.Window();
    ASSERT_TRUE(AccountSetupLoaded(chart));
    ASSERT_EQ(window.Indicators().Overlays().size(), 1u);
    EXPECT_EQ(IndicatorKinds::OverlayLegendLabel(*window.Indicators().Overlays()[0]), "SMA (20)");
    ASSERT_EQ(window.Panes().OscPanes().size(), 1u);
    EXPECT_EQ(window.Panes().OscPanes()[0].Label->text(), "Tavlin Tide (9,12,3)");
    // The defaults are on the chart but not in the store: showing them must not count as an edit.
    EXPECT_EQ(StoredSetup(chart), std::nullopt);
    // The flyout lists both, with their remove buttons.
    ASSERT_EQ(window.OverlayHost->findChildren<TextBlock*>("IndicatorListText").size(), 1);
    EXPECT_EQ(window.OverlayHost->findChild<TextBlock*>("IndicatorListText")->text(), "SMA 20");
    EXPECT_EQ(window.OscHost->findChild<TextBlock*>("IndicatorListText")->text(), "Tavlin Tide (9,12,3)");

    window.OnAddOsc(nullptr, nullptr);
    const std::vector<QString> expected{"Relative Strength Index",
                                        "MACD",
                                        "Money Flow Index",
                                        "Stochastic RSI",
                                        "Chaikin Money Flow",
                                        "Money Flow Wave",
                                        "Average True Range",
                                        "Relative Volume",
                                        "Average Directional Index",
                                        "Stochastic",
                                        "Tavlin Tide"};
    // The order is compared too, so moving an entry in the menu fails here.
    EXPECT_EQ(MenuLabels(), expected);
    ASSERT_TRUE(PressMenuItem("Relative Strength Index"));
    QApplication::processEvents();
    // One added RSI stores the untouched defaults with it: the SMA 20, the Tide with 9, 12 and 3,
    // then the new entry at the end. The comparison is of the whole text, so a change in key
    // order, number format or kind number shows up here.
    EXPECT_EQ(StoredSetup(chart),
              std::optional<std::string>(
                  R"({"Version":1,"Overlays":[{"Kind":0,"Period":20,"Std":2,"Color":"#2196f3","Tf":null}],)"
                  R"("Oscillators":[{"Kind":6,"P1":9,"P2":12,"P3":3,"Tf":null,"RsiTrigger":0,"Color":null},)"
                  R"({"Kind":0,"P1":14,"P2":0,"P3":0,"Tf":null,"RsiTrigger":0,"Color":null}]})"));
    ASSERT_EQ(window.Panes().OscPanes().size(), 2u);
    EXPECT_EQ(window.Panes().OscPanes()[1].Label->text(), "RSI (14)");

    // An EMA after the default SMA takes the second palette colour; removing every overlay and pane
    // from the flyout shows the two empty texts and clears the chart's lines.
    window.OnAddOverlay(nullptr, nullptr);
    ASSERT_TRUE(PressMenuItem("Exponential Moving Average"));
    QApplication::processEvents();
    ASSERT_EQ(window.Indicators().Overlays().size(), 2u);
    EXPECT_EQ(window.Indicators().Overlays()[1]->Color, QStringLiteral("#26c6da"));
    EXPECT_EQ(window.Overlays().LegendTexts().size(), 2u);
    for (QWidget* host : {static_cast<QWidget*>(window.OverlayHost), static_cast<QWidget*>(window.OscHost)}) {
        // The icon is looked up afresh for each press because a removal rebuilds the list. Rows
        // given to deleteLater stay children until the deferred deletes are sent; without that
        // step the loop could find the same old icon again and not end.
        while (auto* trash = host->findChild<Border*>("TrashIcon")) {
            Press(trash);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    EXPECT_EQ(window.OverlayHost->findChild<TextBlock*>("IndicatorListEmpty")->text(),
              QString::fromUtf8("No overlays \u2014 click + Add."));
    EXPECT_EQ(window.OscHost->findChild<TextBlock*>("IndicatorListEmpty")->text(),
              QString::fromUtf8("No lower panes \u2014 click + Add."));
    EXPECT_TRUE(window.Panes().OscPanes().empty());
    // Only the chart's own row is left; the rows of the splitters and panes went with the panes.
    EXPECT_EQ(window.ChartGrid->RowDefinitions().size(), 1u);
    EXPECT_TRUE(window.Overlays().OverlayValues().empty());
    // Empty lists are stored as such. That keeps an account that removed everything apart from a
    // new one, which has no entry and gets the defaults.
    EXPECT_EQ(StoredSetup(chart), std::optional<std::string>(R"({"Version":1,"Overlays":[],"Oscillators":[]})"));
}

TEST(IndicatorsWindowTest, OverlaysDrawTheirSeriesAndTheLegendShowsSixChipsOrFiveAndTheRest) {
    ChartWindow chart;
    MainWindow& window = chart.Window();
    ASSERT_TRUE(AccountSetupLoaded(chart));
    ASSERT_NE(window.ChartLoad().Candles(), nullptr);
    IndicatorFlyout& menu = window.IndicatorMenu();
    // With the default SMA in front, these five additions make six overlays, the largest number
    // that the legend shows in full.
    menu.AddOverlay(OverlayKind::Bb, 20, 2);
    menu.AddOverlay(OverlayKind::Sma, 0, 2);  // cannot be computed: costs only its own lines
    menu.AddOverlay(OverlayKind::Dc, 20, 2);
    menu.AddOverlay(OverlayKind::St, 10, 3);
    menu.AddOverlay(OverlayKind::Ema, 50, 2);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto& values = window.Overlays().OverlayValues();
    ASSERT_EQ(values.size(), 6u);
    const std::size_t slotCount = window.Chart->Slots().size();
    // Lines per overlay in the order added: SMA 1, BB 3, the SMA of period 0 none, DC 3, ST 1, EMA
    // 1. The failed one keeps its empty place, so later overlays do not shift to another index.
    const std::size_t kept[] = {1, 3, 0, 3, 1, 1};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(values[i].size(), kept[i]);
        // Each line has one entry per chart slot, also where the indicator has no value yet, so a
        // slot index can be used directly on it.
        for (const auto& line : values[i]) EXPECT_EQ(line.size(), slotCount);
    }
    // Six chips, no more text.
    EXPECT_EQ(window.Overlays().LegendTexts().size(), 6u);
    EXPECT_EQ(window.OverlayLegendHost->findChild<TextBlock*>("OverlayLegendMore"), nullptr);
    // The hovered candle's values follow each label; the failed overlay shows only its label.
    const int last = static_cast<int>(slotCount) - 1;
    // The hover is static, shared by the charts and not held by this window, so it is switched off
    // again below and does not leak into later tests.
    CandleChart::SetHover(true, last);
    const auto texts = window.Overlays().LegendTexts();
    const QString bb = texts[1]->text();
    EXPECT_TRUE(bb.startsWith("BB (20,2)  ")) << bb.toStdString();
    // Three band values are joined by two separators.
    EXPECT_EQ(bb.count(" / "), 2);
    EXPECT_EQ(texts[2]->text(), "SMA (0)");
    CandleChart::SetHover(false, -1);
    // The text is read through the list taken during the hover, so this also shows that the chips
    // are updated in place and not rebuilt.
    EXPECT_EQ(texts[1]->text(), "BB (20,2)");

    menu.AddOverlay(OverlayKind::Sma, 100, 2);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The seventh overlay crosses the limit: five chips stay, and the remaining 7 - 5 = 2 are
    // counted in the text "+2 more".
    EXPECT_EQ(window.Overlays().LegendTexts().size(), 5u);
    auto* more = window.OverlayLegendHost->findChild<TextBlock*>("OverlayLegendMore");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), "+2 more");
}

TEST(IndicatorsWindowTest, ThreePanesStandInTheirRowsAndSplittersResizeWithinLimits) {
    ChartWindow chart;
    MainWindow& window = chart.Window();
    window.resize(1200, 900);
    window.show();
    ASSERT_TRUE(AccountSetupLoaded(chart));
    window.IndicatorMenu().AddOsc(OscKind::Rsi, 14, 0, 0);
    window.IndicatorMenu().AddOsc(OscKind::Macd, 12, 26, 9);
    QApplication::processEvents();
    const auto& rows = window.ChartGrid->RowDefinitions();
    // One row for the chart and two for each pane, a splitter and the pane: 1 + 3 * 2 = 7. The
    // pane at index i is therefore in row 2 + 2 * i, which gives rows 2, 4 and 6.
    ASSERT_EQ(rows.size(), 7u);
    const GridLength::Unit kinds[] = {GridLength::Unit::Star, GridLength::Unit::Auto,  GridLength::Unit::Pixel,
                                      GridLength::Unit::Auto, GridLength::Unit::Pixel, GridLength::Unit::Auto,
                                      GridLength::Unit::Pixel};
    // Only the pixel rows are compared with this table; the zeros just fill the places of the
    // chart and the splitters.
    const double heights[] = {0, 0, 150, 0, 110, 0, 120};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].Length.Kind, kinds[i]);
        if (kinds[i] == GridLength::Unit::Pixel) {
            EXPECT_EQ(rows[i].Length.Value, heights[i]);
            EXPECT_EQ(rows[i].Minimum, 60);
        }
    }
    const auto& panes = window.Panes().OscPanes();
    ASSERT_EQ(panes.size(), 3u);
    EXPECT_EQ(panes[0].Row, 2);
    EXPECT_EQ(panes[2].Row, 6);
    // The panes are fed from the chart's candles, one value per slot.
    auto* rsi = qobject_cast<RsiPane*>(panes[1].Pane.data());
    ASSERT_NE(rsi, nullptr);
    EXPECT_EQ(rsi->Values().size(), window.Chart->Slots().size());
    EXPECT_EQ(rsi->Title, "RSI(14)");
    EXPECT_FALSE(rsi->ShowTitle);

    struct Drag {
        int Dy;
        double Height;
    };
    const Drag drags[] = {{-50, 160}, {30, 80}, {200, 60}, {-1000, 600}};
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.Dy);
        // Read anew for every drag, as each one starts from the height the previous one left.
        const double before = *window.Panes().PaneHeight(1);
        DragSplitter(window, 1, d.Dy);
        // Dragging up, a negative dy, makes the pane below the splitter taller. From 110 the drags
        // lead to 160, then 130, then 60 because 130 - 200 falls under the minimum, then 600
        // because 60 + 1000 passes the maximum.
        EXPECT_EQ(*window.Panes().PaneHeight(1), std::clamp(before - d.Dy, 60.0, 600.0));
        (void)d.Height;
    }
    // Heights set by code are held to the same 60 to 600 as dragged ones.
    window.Panes().SetPaneHeight(2, 10);
    EXPECT_EQ(*window.Panes().PaneHeight(2), 60);
    window.Panes().SetPaneHeight(2, 10000);
    EXPECT_EQ(*window.Panes().PaneHeight(2), 600);
    // A rebuild keeps the heights remembered for equal specs.
    window.Panes().BuildOscPanes();
    EXPECT_EQ(*window.Panes().PaneHeight(1), 600);
    EXPECT_EQ(*window.Panes().PaneHeight(2), 600);
}

TEST(IndicatorsWindowTest, EditingAPaneFromItsChipFixesItToFourHoursAndARestartBringsItBack) {
    // The store and the services are declared outside the inner block, so they outlive the first
    // window and the second one starts from what it saved.
    InMemoryLocalStorage store;
    WindowServices services(store);
    {
        auto window = StartedWindow(services);
        ASSERT_TRUE(PumpUntil([&] { return window->AccountData().IsLoadedForAccount("indicators"); }));
        ChartSelection& selection = window->ChartLoad().Selection();
        // Hourly candles make the fixed 4h timeframe four times as coarse as the chart, which the
        // step check below relies on.
        selection.Timeframe = TavlinTimeframe::Parse("1h");
        RunTask(window->ChartLoad().ReloadCandlesAsync());
        window->IndicatorMenu().AddOsc(OscKind::Rsi, 14, 0, 0);
        // Copied, not referenced, because edits may rebuild the list of panes. The copy still
        // shares the spec, so the changes made in the panel can be read through it.
        const LowerPanes::PaneEntry entry = window->Panes().OscPanes()[1];
        QWidget* panel = window->IndicatorPanels().BuildOscRow(entry.Spec);
        auto* stepper = panel->findChild<TavlinStepper*>("IndicatorStepper");
        ASSERT_NE(stepper, nullptr);
        EXPECT_EQ(stepper->Value()->ToDouble(), 14);
        stepper->TextBox()->setText("21");
        // Setting the text alone is not the user's edit; the Return key commits it.
        QTest::keyClick(stepper->TextBox(), Qt::Key_Return);
        EXPECT_EQ(entry.Spec->P1, 21);
        EXPECT_EQ(window->Panes().OscPanes()[1].Label->text(), "RSI (21)");
        // Unlocked, it offers "Pick TF"; 4h from the menu fixes it and reloads the candles of 4h.
        Press(panel->findChild<Border*>("TfLock"));
        // The press may replace the picker's widgets; sending the deferred deletes first keeps the
        // search below from finding an old label.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* pick = panel->findChild<TextBlock*>("TfPickerLabel");
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->text(), "Pick TF");
        Press(panel->findChild<Border*>("TfPicker"));
        EXPECT_EQ(MenuLabels().size(), 17u);
        ASSERT_TRUE(PressMenuItem("4h"));
        EXPECT_EQ(entry.Spec->Tf, QStringLiteral("4h"));
        // Two waits: first for the 4h candles to arrive, then for the pane to be shown with them,
        // which its label tells.
        ASSERT_TRUE(PumpUntil([&] { return window->StrategyIndicators().MtfCandlesFor(QStringLiteral("4h")); }));
        ASSERT_TRUE(PumpUntil([&] { return window->Panes().OscPanes()[1].Label->text() == "RSI (21) @4h"; }));
        // Taken from the current list and not from the entry copied above, whose pane may have
        // been replaced.
        auto* rsi = qobject_cast<RsiPane*>(window->Panes().OscPanes()[1].Pane.data());
        ASSERT_NE(rsi, nullptr);
        EXPECT_EQ(rsi->Title, "RSI(21) @4h");
        // Step-shaped: the hourly slotCount of one 4h candle share its value.
        const PaneSeries& values = rsi->Values();
        // Counts the neighbouring slots that both have a value, and among them the pairs whose
        // values differ.
        int steps = 0;
        int changes = 0;
        for (std::size_t i = 1; i < values.size(); ++i) {
            if (!values[i] || !values[i - 1]) continue;
            ++steps;
            if (*values[i] != *values[i - 1]) ++changes;
        }
        // Without enough pairs the next check would pass on an empty series.
        ASSERT_GT(steps, 100);
        // At most one pair in four may differ. The extra 4 allows for a series that begins just
        // before a change: 101 pairs can hold 26 changes, and 26 * 4 = 104 is within 105.
        EXPECT_LE(changes * 4, steps + 4);
        // A height that is inside the limits and is not the 110 an RSI pane starts with, so
        // finding it after the restart proves that it was remembered.
        window->Panes().SetPaneHeight(1, 222);
        // The panel was never put into a flyout, so the test deletes it, while the window it edits
        // still exists.
        delete panel;
        PumpFor(std::chrono::milliseconds(800));  // the layout's delayed save
    }
    auto window = StartedWindow(services);
    // The defaults have one pane, so two panes mean that the stored setup has been applied.
    ASSERT_TRUE(PumpUntil([&] { return window->Panes().OscPanes().size() == 2; }));
    EXPECT_EQ(window->Panes().OscPanes()[1].Label->text(), "RSI (21) @4h");
    EXPECT_EQ(*window->Panes().PaneHeight(1), 222);
}

TEST(IndicatorsWindowTest, ChipsRemoveTheSpecTheyShowEvenAmongEqualOnes) {
    ChartWindow chart;
    MainWindow& window = chart.Window();
    ASSERT_TRUE(AccountSetupLoaded(chart));
    window.IndicatorMenu().AddOsc(OscKind::Rsi, 14, 0, 0);
    window.IndicatorMenu().AddOsc(OscKind::Rsi, 14, 0, 0);
    // Index 0 is the default Tide, so the two equal RSI specs are at 1 and 2. The pointers are
    // kept because the values cannot tell them apart.
    const std::shared_ptr<OscSpec> first = window.Indicators().Oscillators()[1];
    const std::shared_ptr<OscSpec> second = window.Indicators().Oscillators()[2];
    // Both show one label.
    EXPECT_EQ(window.Panes().OscPanes()[1].Label->text(), window.Panes().OscPanes()[2].Label->text());
    // The settings of the second are open while its chip removes it.
    QWidget* panel = window.IndicatorPanels().BuildOscRow(second);
    QWidget* chip = ChipOf(window.Panes().OscPanes()[2].Label);
    ASSERT_NE(chip, nullptr);
    Press(chip->findChild<Border*>("TrashIcon"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(window.Indicators().Oscillators().size(), 2u);
    // Compares the pointers, not the contents: removing the first equal spec by value would leave
    // the wrong object here and fail.
    EXPECT_EQ(window.Indicators().Oscillators()[1], first);
    ASSERT_EQ(window.Panes().OscPanes().size(), 2u);
    // The orphaned panel's stepper edits nothing that is shown.
    auto* stepper = panel->findChild<TavlinStepper*>("IndicatorStepper");
    stepper->TextBox()->setText("30");
    QTest::keyClick(stepper->TextBox(), Qt::Key_Return);
    // The stepper still holds the removed spec, so 30 must not reach the equal one that stayed.
    EXPECT_EQ(first->P1, 14);
    delete panel;
    // A pane whose stored period cannot be computed is shown, empty, beside the others.
    window.Indicators().Oscillators()[1]->P1 = 1;
    window.Panes().BuildOscPanes();
    EXPECT_EQ(window.Panes().OscPanes().size(), 2u);
}

TEST(IndicatorsWindowTest, TheStrategyPillOffersTheMissingIndicatorsAndAddsThem) {
    ChartWindow chart;
    MainWindow& window = chart.Window();
    ASSERT_TRUE(AccountSetupLoaded(chart));
    // The series come from a function, not a fixed list, so that the test can later swap in one
    // that throws. RSI 14 is missing from the chart, while SMA 20 is already there as the default
    // overlay.
    window.StrategyIndicators().SetStrategySeries([] {
        std::vector<PendingIndicators::Series> series;
        auto rsi = IndicatorFactory::Create(IndicatorType::Rsi);
        rsi->SetParameterValue(0, 14);
        series.emplace_back(rsi, std::nullopt);
        auto sma = IndicatorFactory::Create(IndicatorType::Sma);
        sma->SetParameterValue(0, 20);
        series.emplace_back(sma, std::nullopt);
        return series;
    });
    window.StrategyIndicators().RefreshPendingIndicators();
    // isVisibleTo asks whether the pill would show if the window did, so the result does not
    // depend on the window being on screen.
    EXPECT_TRUE(window.ApplyIndicatorsPill->isVisibleTo(&window));
    // The pill counts all indicators the strategy uses, 2, while the tooltip also gives the number
    // still to add, 1.
    EXPECT_EQ(window.ApplyIndicatorsCount->text(), "2");
    EXPECT_EQ(window.ApplyIndicatorsPill->toolTip(),
              QString::fromUtf8("This strategy uses 2 indicators: RSI (14), SMA (20) \u2014 click to add the 1 not on "
                                "the chart."));
    window.OnApplyIndicatorsPill(nullptr, nullptr);
    // The click may finish its work later, so the test waits for the pill to go before it counts
    // the panes.
    ASSERT_TRUE(PumpUntil([&] { return !window.ApplyIndicatorsPill->isVisibleTo(&window); }));
    // The Tide and the new RSI.
    ASSERT_EQ(window.Indicators().Oscillators().size(), 2u);
    EXPECT_EQ(window.Panes().OscPanes()[1].Label->text(), "RSI (14)");
    // Everything on the chart now: the pill stays hidden; a failing strategy hides it too.
    window.StrategyIndicators().RefreshPendingIndicators();
    EXPECT_FALSE(window.ApplyIndicatorsPill->isVisibleTo(&window));
    window.StrategyIndicators().SetStrategySeries(
        []() -> std::vector<PendingIndicators::Series> { throw std::runtime_error("no strategy"); });
    // The exception must end inside the refresh; if it came out here, the test would fail.
    window.StrategyIndicators().RefreshPendingIndicators();
    EXPECT_FALSE(window.ApplyIndicatorsPill->isVisibleTo(&window));
}

TEST(IndicatorsWindowTest, AWindowClosedWhileAFixedTimeframeLoadsResumesIntoNothing) {
    InMemoryLocalStorage store;
    WindowServices services(store);
    auto window = StartedWindow(services);
    ASSERT_TRUE(PumpUntil([&] { return window->AccountData().IsLoadedForAccount("indicators"); }));
    // Set directly on the spec, past the panel, so nothing is loaded until the reapply below asks
    // for the candles.
    window->Indicators().Oscillators()[0]->Tf = QStringLiteral("1w");
    // Must come before the reapply: the candle request then stays open and the load is still
    // waiting when the window goes.
    BreakCandleRoute(devserver::ScriptedResponse::Hanging());
    // Not waited for, as the request gets no answer until the connections are released.
    FireAndForget(window->StrategyIndicators().ReapplyIndicatorsAsync());
    window->IndicatorMenu().AddOsc(OscKind::Rsi, 14, 0, 0);
    window->OnApplyIndicatorsPill(nullptr, nullptr);
    // Gives the requests time to go out, so that the window is destroyed in the middle of a load
    // and not before it.
    PumpFor(std::chrono::milliseconds(100));
    window.reset();
    // The server is shared with other tests, so the route is restored. The held connections are
    // released only after the window is gone, which lets the waiting loads resume without it.
    MendCandleRoute();
    SharedDevServer().Http().ReleaseHangingConnections();
    // Runs whatever resumes. There is no assertion: the test passes if nothing that continues here
    // touches the destroyed window and crashes.
    PumpFor(std::chrono::milliseconds(300));
}

}  // namespace
}  // namespace tavlin::testing
