// Pictures of the strategy library in both themes: the STRATEGIES list (an example with its tags, an
// automatically named strategy, an example still being scored, the edit mode, the two empty texts), the
// picker, the strategy pill with and without its unsaved note, and the "Update Required" card.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "client_core/account/IAccountData.h"
#include "client_core/account/SavedItemStore.h"
#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyPicker.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/chart/CandleChart.h"
#include "devserver/DevServer.h"
#include "devserver/http/HttpServer.h"
#include "devserver/http/ScriptedResponse.h"
#include "devserver/hubs/HubServer.h"
#include "devserver/market/SyntheticMarket.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"
#include "tests/desktop/Views/features/strategy/StrategySamples.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// Brings the window to a repeatable state before a picture. Several rounds are run because
// handling one event can post another, and deferred deletions are sent explicitly since
// processEvents alone may leave them waiting. Hover and focus are cleared last, so that neither a
// crosshair nor a text cursor ends up in the image.
void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CandleChart::SetHover(false, -1);
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
}

// The theme is lowercased in the file name, so "strategy_list" with "Dark" gives
// strategy_list_dark.png.
QString Golden(const char* name, const char* theme) {
    return GoldenFolder("desktop/Views/features/strategy") + "/" + QString::fromLatin1(name) + "_" +
           QString::fromLatin1(theme).toLower() + ".png";
}

// A part of the window as it shows there, over the backgrounds of what holds it.
QImage InPlace(QWidget& window, QWidget* part) {
    // The part's corner is translated into window coordinates, because its own position is
    // relative to its parent.
    return window.grab(QRect(part->mapTo(&window, QPoint(0, 0)), part->size())).toImage();
}

// The order matters: the pill is pictured with the entry at index 3, the one with the overlong
// name. The id "scoring-example" has to match the one that the test reports as being scored.
std::vector<SavedStrategy> Library() {
    SavedStrategy example = Saved("Trend", "1f7e2c00-0000-4000-8000-00000000e001", "4h", 0.183, 74);
    example.IsExample = true;
    example.Market = TavlinMarket::Futures;
    example.Symbol = "ETHUSDT";
    example.Description = "Rides a trend once the momentum turns.";
    SavedStrategy autoNamed =
        Saved("1 entry / 1 exit \u00b7 BTCUSDT 1h", "5d1c0e2a-77b0-4c3e-9a4d-0000000077b0", "1h", -0.042, 31);
    autoNamed.AutoNamed = true;
    SavedStrategy scoring = Saved("Mean Reversion", "scoring-example", "1d");
    scoring.IsExample = true;
    scoring.Symbol = "SOLUSDT";
    SavedStrategy plain = Saved("Breakout with a name long enough to end in an ellipsis", "plain", "15m", 0.027, 55);
    SavedStrategy shortOne = Saved("Fade", "short", "1h", 0.011, 48, TradeDirection::Short);
    return {example, autoNamed, scoring, plain, shortOne};
}

// A new window is built for each theme, but within one theme the steps build on each other: list,
// edit mode, filter, empty list, picker, pill and card share the same window. Picture mismatches
// are only expected, so one difference does not hide the others, while asserts guard pointers that
// are used right after.
TEST(StrategyLibraryGoldenTest, TheListThePickerThePillAndTheUpdateCardInBothThemes) {
    ApplicationStyles::Install(*qApp);
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ChartWindow chart({}, {}, theme);
        MainWindow& w = chart.Window();
        // A fixed size keeps the layout, and so the size of the pictures, the same from run to
        // run.
        w.resize(1280, 900);
        w.show();
        Settle();
        IAccountData& accounts = *chart.Services().Services().Get<IAccountData>();
        // The store orders by the time saved, newest first: the given order is kept.
        const auto store = [&](std::vector<SavedStrategy> strategies) {
            // Each entry is dated a minute before the one in front of it: index 0 at midnight on 1
            // May, index 3 at 23:57 the evening before.
            for (std::size_t i = 0; i < strategies.size(); ++i) {
                strategies[i].SavedAtUtc = DateTime::Utc(2026, 5, 1) - TimeSpan::FromMinutes(static_cast<double>(i));
            }
            // Stored first, then reloaded, then drawn, so the list shows what came back from the
            // account's store.
            SavedItemStore::SaveStrategies(*accounts.Store(), strategies);
            w.SavedStrategies().ReloadStrategies();
            w.StrategyListing().BuildStrategyList();
            Settle();
        };

        // The list, with the watchlist collapsed to give it room.
        if (!w.SectionCollapsed(0)) w.OnToggleWatchSection(nullptr, nullptr);
        // Set before the list is first built, so that the entry is already drawn as being scored.
        w.SavedStrategies().SetExamplesBeingScored({"scoring-example"});
        store(Library());
        EXPECT_TRUE(MatchesGolden(InPlace(w, w.StrategyScroll), Golden("strategy_list", theme)));
        w.Watch().OnToggleStrategyEdit();
        Settle();
        EXPECT_TRUE(MatchesGolden(InPlace(w, w.StrategyScroll), Golden("strategy_list_edit", theme)));
        // A second toggle leaves the edit mode again, which would otherwise carry over into the
        // next pictures.
        w.Watch().OnToggleStrategyEdit();
        w.SavedStrategies().LibraryView().Filter = "zzz";
        w.StrategyListing().BuildStrategyList();
        Settle();
        EXPECT_TRUE(MatchesGolden(InPlace(w, w.StrategyScroll), Golden("strategy_list_nomatch", theme)));
        // The filter has to go before the library is emptied, so that the next picture shows the
        // text for an empty library and not the one for no match.
        w.SavedStrategies().LibraryView().Filter.clear();
        store({});
        EXPECT_TRUE(MatchesGolden(InPlace(w, w.StrategyScroll), Golden("strategy_list_empty", theme)));
        // The entries are needed again, since the pill below loads one of them by index.
        store(Library());

        // The picker.
        StrategyListView view;
        // The picker gets its own view state and its own copy of the library, so the filter and
        // edit mode used above do not affect it.
        Flyout* picker =
            StrategyPicker::ShowStrategyPicker(w, w.StrategySortBtn, Flyout::Placement::BottomEdgeAlignedLeft, view,
                                               Library(), {}, {}, QStringLiteral("No strategies yet."));
        Settle();
        EXPECT_TRUE(MatchesGolden(picker->grab().toImage(), Golden("strategy_picker", theme)));
        picker->hide();
        Settle();

        // The pill, loaded and then edited.
        RunTask(w.StrategyLoads().LoadStrategyAsync(w.SavedStrategies().Strategies()[3], false));
        Settle();
        ASSERT_NE(w.StrategyPills().Pill(), nullptr);
        // Loading alone must not count as a change, or the picture without the unsaved note would
        // be of the wrong state.
        ASSERT_FALSE(w.SavedStrategies().HasUnsavedStrategyChanges());
        EXPECT_TRUE(MatchesGolden(w.StrategyPills().Pill()->grab().toImage(), Golden("strategy_pill", theme)));
        // Editing the stop-loss field makes the form differ from the loaded strategy; the pill is
        // then refreshed to pick up the note.
        w.InSl->SetValue(Decimal::Parse(std::string_view("3")));
        w.StrategyPills().RefreshStrategyPill();
        Settle();
        EXPECT_TRUE(MatchesGolden(w.StrategyPills().Pill()->grab().toImage(), Golden("strategy_pill_unsaved", theme)));

        // The card a document of a newer version brings.
        SavedStrategy newer = Saved("From the future", "newer", "4h");
        newer.StrategyJson = R"({"formatVersion": 99})";
        // The card is answered only at the end of this pass, so the load is started without
        // waiting for it, and events are pumped for up to three seconds until the dialog is open.
        FireAndForget(w.StrategyLoads().LoadStrategyAsync(newer, false));
        ASSERT_TRUE(PumpUntil([&] { return w.Dialogs().OpenDialogCount() == 1; }, 3s));
        Settle();
        QWidget* card = nullptr;
        // Cards are looked up by object name, which hidden ones can share, so only a visible one
        // is taken.
        for (QWidget* c : w.findChildren<QWidget*>(QStringLiteral("ModalCard"))) {
            if (c->isVisible()) card = c;
        }
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(MatchesGolden(card->grab().toImage(), Golden("update_required", theme)));
        // Confirming answers the dialog while its window still exists, before the next theme
        // builds a new one.
        card->findChild<QPushButton*>(QStringLiteral("DialogConfirm"))->click();
        Settle();
    }
}

}  // namespace
}  // namespace tavlin::testing
