/*
 * Drives a real main window against the shared development server and checks how saving, loading,
 * listing, clearing and synchronising strategies change the library, the chart, the builder and
 * the account's store. The fixture creates the window on first use, and its helpers build on that:
 * they fill the builder, replace the stored list or answer the name prompt. Prompts and loads
 * finish on the event loop, so the tests pump events until a condition holds before they read a
 * result. State that outlives a window, such as the locale, the theme and the candle route, has to
 * be put back afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <memory>

#include "backtesting/strategy/model/StrategyMapper.h"
#include "client_core/account/IAccountData.h"
#include "client_core/account/SavedItemStore.h"
#include "client_core/account/sync/ISyncService.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/auth/IAuthSession.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyCard.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyNaming.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyPicker.h"
#include "desktop/app/ApplicationStyles.h"
#include "devserver/DevServer.h"
#include "devserver/http/HttpServer.h"
#include "devserver/http/ScriptedResponse.h"
#include "devserver/hubs/HubServer.h"
#include "devserver/market/SyntheticMarket.h"
#include "devserver/routes/SyncRoutes.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"
#include "tests/desktop/Views/features/strategy/StrategySamples.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// The shared server's ticker of this market.
TickerDto MarketTicker(const std::string& exchange, const std::string& symbol, const std::string& market) {
    for (const TickerDto& t : SharedDevServer().Market().Tickers()) {
        // The symbol alone does not identify a ticker: the exchange and the market type have to
        // match as well.
        if (t.ExchangeName == exchange && t.Symbol == symbol && t.MarketType == market) return t;
    }
    // A miss records a failure without stopping the test, which then carries on with the default
    // ticker returned below.
    ADD_FAILURE() << "no ticker " << symbol;
    return {};
}

// The window of a signed-in account over the shared server, with the strategy library's handles.
class StrategyLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed locale keeps number formatting independent of the machine. It is set before a
        // window exists, because Qt reads the default at the moment a QLocale is constructed
        // without arguments.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ThemeManager::ResetToDefaults();
        ApplicationStyles::Install(*qApp);
    }
    void TearDown() override {
        // The window goes first, while the theme and the locale it was built with still stand. The
        // event pass then runs what is still queued before those globals are reset.
        chart_.reset();
        QApplication::processEvents();
        ThemeManager::ResetToDefaults();
        QLocale::setDefault(QLocale::c());
    }

    // Makes the window on the first call and keeps it until TearDown or an explicit reset. W() and
    // the helpers built on it come through here, so using them after a reset would quietly open a
    // second window.
    ChartWindow& Chart() {
        if (!chart_) {
            chart_ = std::make_unique<ChartWindow>();
            chart_->Window().resize(1280, 820);
            // The window has to be shown: isVisible() is false for every child of a hidden window,
            // and the dialog helpers rely on it.
            chart_->Window().show();
            QApplication::processEvents();
        }
        return *chart_;
    }
    MainWindow& W() { return Chart().Window(); }
    IAccountData& Accounts() { return *Chart().Services().Services().Get<IAccountData>(); }

    // The builder holds this strategy (its conditions and settings), as a user would have made it.
    void Build(const Strategy& strategy) {
        MainWindow& w = W();
        // Both groups are moved into the builder together with the logic that joins each. The
        // rendering comes after SetGroups, so the widgets are drawn from the new groups.
        auto [entry, exit] = StrategyMapper::ToGroups(strategy);
        w.Builder().SetGroups(std::move(entry), std::move(exit), strategy.EntryLogic, strategy.ExitLogic);
        w.Builder().RenderConditionGroups();
    }
    // The account's stored list, replaced by these, read into the window and listed.
    // The store orders by the time saved, newest first: the given order is kept.
    void Store(std::vector<SavedStrategy> strategies) {
        for (std::size_t i = 0; i < strategies.size(); ++i) {
            if (!strategies[i].SavedAtUtc) {
                // Strategies without a time get one minute less per position: the first has the
                // base time, the second is a minute older, the third two minutes. A strategy that
                // brings its own time keeps it and is ordered by that.
                strategies[i].SavedAtUtc = DateTime::Utc(2026, 5, 1) - TimeSpan::FromMinutes(static_cast<double>(i));
            }
        }
        // This writes to the account's store behind the window's back, so the window must first
        // reload its copy and only then rebuild the cards from it.
        SavedItemStore::SaveStrategies(*Accounts().Store(), strategies);
        W().SavedStrategies().ReloadStrategies();
        W().StrategyListing().BuildStrategyList();
        QApplication::processEvents();
    }
    // Reads the store and not the window's copy, so a test can tell whether a change was really
    // written.
    std::vector<SavedStrategy> StoredList() { return SavedItemStore::LoadStrategies(*Accounts().Store()); }

    // The dialog on top, if one is open.
    QWidget* TopModal() {
        QWidget* top = nullptr;
        for (QWidget* overlay : W().findChildren<QWidget*>(QStringLiteral("ModalOverlay"))) {
            // Overlays that are hidden but still exist are passed over, and the last visible one
            // found counts as the top.
            if (overlay->isVisible()) top = overlay;
        }
        return top;
    }
    // Types the name into the open prompt and presses Save; whether the prompt then closed.
    bool AnswerPrompt(const QString& name) {
        // The prompt may open only after some events have run, hence the wait. False means either
        // that no prompt came within three seconds or that it was still open two seconds after the
        // click, as happens when the name is refused.
        if (!PumpUntil([&] { return TopModal() != nullptr; }, 3s)) return false;
        QWidget* modal = TopModal();
        modal->findChild<QLineEdit*>(QStringLiteral("NamePromptBox"))->setText(name);
        modal->findChild<QPushButton*>(QStringLiteral("DialogConfirm"))->click();
        return PumpUntil([&] { return W().Dialogs().OpenDialogCount() == 0; }, 2s);
    }
    QString PromptError() {
        QWidget* modal = TopModal();
        auto* error = modal ? modal->findChild<QLabel*>(QStringLiteral("NamePromptError")) : nullptr;
        // An empty string covers three cases: no dialog is open, the dialog has no error label, or
        // the label is hidden.
        return error && error->isVisible() ? error->text() : QString();
    }
    // Stores a new strategy when none is loaded and otherwise rewrites the loaded one under its
    // id. It expects the name to be accepted, so a test of a refusal has to work the prompt by
    // hand.
    void Save(const QString& name) {
        W().OnSaveStrategy(nullptr);
        EXPECT_TRUE(AnswerPrompt(name));
    }
    void SaveAsNew(const QString& name) {
        W().StrategySaves().OnSaveStrategyAsNew();
        EXPECT_TRUE(AnswerPrompt(name));
    }
    std::vector<std::string> ListedLabels() {
        std::vector<std::string> labels;
        for (const auto& [card, id] : W().StrategyListing().StrategyCards()) {
            // This reads the label, not the stored name: for an automatically named strategy the
            // two differ by the id's tail. Null cards are skipped.
            if (card) labels.push_back(card->findChild<QLabel*>(QStringLiteral("StrategyLabel"))->text().toStdString());
        }
        return labels;
    }
    // Null when no card has this id, so check it before clicking. Ask again after the list may
    // have been rebuilt instead of keeping the pointer.
    Border* CardOf(const std::string& id) {
        for (const auto& [card, cardId] : W().StrategyListing().StrategyCards()) {
            if (cardId == id) return card;
        }
        return nullptr;
    }
    // Null once the loaded strategy has been cleared. The tests fetch it anew after each step that
    // may have redrawn it.
    QWidget* Pill() { return W().StrategyPills().Pill(); }

    // Null until Chart() is first called. One test resets it early to close the window in the
    // middle of a load.
    std::unique_ptr<ChartWindow> chart_;
};

TEST_F(StrategyLibraryTest, ASavedStrategyReadsBackUnchangedFromTheAccount) {
    MainWindow& w = W();
    Build(SampleStrategy());
    Save(QStringLiteral("Momentum"));
    ASSERT_TRUE(w.SavedStrategies().LoadedStrategy().has_value());
    // Copied before the reload, so the comparison below uses the strategy as it was saved and not
    // whatever the window holds afterwards.
    const SavedStrategy saved = *w.SavedStrategies().LoadedStrategy();
    EXPECT_EQ(saved.Name, "Momentum");
    EXPECT_FALSE(saved.AutoNamed);
    EXPECT_EQ(saved.Symbol, w.ChartLoad().Selection().Symbol);
    EXPECT_EQ(saved.Timeframe, w.ChartLoad().Selection().Timeframe);
    EXPECT_EQ(saved.TickerId, w.ChartLoad().ChartTickerId());
    // The text form of a GUID has 32 hexadecimal digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(saved.Id.size(), 36u);

    w.SavedStrategies().ReloadStrategies();
    ASSERT_EQ(w.SavedStrategies().Strategies().size(), 1u);
    // Compares the whole record, not just its name and id, after a round trip through the store.
    EXPECT_EQ(w.SavedStrategies().Strategies().front(), saved);
    EXPECT_EQ(ListedLabels(), std::vector<std::string>{"Momentum"});
    EXPECT_FALSE(w.SavedStrategies().HasUnsavedStrategyChanges());
    // isHidden() looks at the label's own flag, so the result does not depend on whether the
    // drawer around it is open.
    EXPECT_TRUE(w.StrategyUnsavedLabel->isHidden());
}

TEST_F(StrategyLibraryTest, TheNamePromptKeepsTheSuggestionRefusesClashesAndTakesBlanks) {
    MainWindow& w = W();
    Build(SampleStrategy());
    const std::string suggested = w.SavedStrategies().SuggestedStrategyName();
    // The sample has one entry and one exit condition, hence the two ones; the symbol and the
    // timeframe come from the chart.
    EXPECT_EQ(suggested, StrategyNaming::SuggestedStrategyName(1, 1, w.ChartLoad().Selection().Symbol,
                                                               w.ChartLoad().Selection().Timeframe));

    // The suggestion kept: named automatically, the label tells alike ones apart.
    Save(QString::fromStdString(suggested));
    SavedStrategy first = *w.SavedStrategies().LoadedStrategy();
    // Typing exactly the suggested text counts as accepting it, so the flag depends on the name
    // and not on whether the box was edited.
    EXPECT_TRUE(first.AutoNamed);
    EXPECT_EQ(first.Name, suggested);
    // With 36 characters in the id, substr(32) leaves the last four: an id ending in 0001 would
    // give a label ending in "#0001".
    EXPECT_EQ(ListedLabels(), std::vector<std::string>{suggested + " \u00b7 #" + first.Id.substr(32)});

    // A blank name is the suggestion too; Save As New gets a new id on top.
    SaveAsNew(QStringLiteral("   "));
    const SavedStrategy blank = *w.SavedStrategies().LoadedStrategy();
    EXPECT_TRUE(blank.AutoNamed);
    EXPECT_NE(blank.Id, first.Id);
    EXPECT_EQ(w.SavedStrategies().Strategies().front().Id, blank.Id);

    // Named, then a clash ignoring case keeps the prompt open and overwrites nothing.
    Save(QStringLiteral("Momentum"));
    // Two strategies exist here: the first one and the blank one, which the save above renamed to
    // Momentum. Carry makes three, and neither the refused name nor the later renaming may add
    // another, hence size() + 1 at the end.
    const std::vector<SavedStrategy> before = w.SavedStrategies().Strategies();
    SaveAsNew(QStringLiteral("Carry"));
    w.StrategySaves().OnSaveStrategyAsNew();
    ASSERT_TRUE(PumpUntil([&] { return TopModal() != nullptr; }, 3s));
    // The prompt is answered by hand because SaveAsNew() would expect it to close.
    TopModal()->findChild<QLineEdit*>(QStringLiteral("NamePromptBox"))->setText(QStringLiteral("mOMENTUM"));
    TopModal()->findChild<QPushButton*>(QStringLiteral("DialogConfirm"))->click();
    QApplication::processEvents();
    // The dialog must stay open for this to be readable: PromptError() finds its label through the
    // top dialog.
    EXPECT_EQ(PromptError(), QString::fromUtf8(StrategyNaming::DuplicateNameText));
    EXPECT_EQ(w.Dialogs().OpenDialogCount(), 1u);
    // Save (not As New) keeps the loaded strategy's own name.
    TopModal()->findChild<QPushButton*>(QStringLiteral("DialogCancel"))->click();
    ASSERT_TRUE(PumpUntil([&] { return w.Dialogs().OpenDialogCount() == 0; }, 2s));
    const std::string carryId = w.SavedStrategies().LoadedStrategy()->Id;
    w.OnSaveStrategy(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return TopModal() != nullptr; }, 3s));
    EXPECT_EQ(TopModal()->findChild<QLineEdit*>(QStringLiteral("NamePromptBox"))->text(), QStringLiteral("Carry"));
    // The new name differs from the strategy's own only in case. The clash check has to leave out
    // the strategy being saved, or this renaming would be refused.
    EXPECT_TRUE(AnswerPrompt(QStringLiteral("CARRY")));
    EXPECT_EQ(w.SavedStrategies().LoadedStrategy()->Id, carryId);
    EXPECT_EQ(w.SavedStrategies().LoadedStrategy()->Name, "CARRY");
    EXPECT_EQ(w.SavedStrategies().Strategies().size(), before.size() + 1);
    EXPECT_EQ(StoredList().size(), before.size() + 1);
}

TEST_F(StrategyLibraryTest, SaveKeepsThePlaceAndADeletedLoadedStrategyComesBackOnTop) {
    MainWindow& w = W();
    Store({Saved("Alpha", "id-a"), Saved("Beta", "id-b"), Saved("Gamma", "id-c")});
    // Loading Beta first is what makes the next save rewrite id-b in place instead of adding an
    // entry. The load has to be complete before Save() runs, since that acts on the loaded
    // strategy.
    RunTask(w.StrategyLoads().LoadStrategyAsync(w.SavedStrategies().Strategies()[1], true));
    Save(QStringLiteral("Beta 2"));
    EXPECT_EQ(ListedLabels(), (std::vector<std::string>{"Alpha", "Beta 2", "Gamma"}));
    EXPECT_EQ(w.SavedStrategies().Strategies()[1].Id, "id-b");

    // Deleted from the list, it stays loaded; saving puts it back on top under its id.
    w.Watch().OnToggleStrategyEdit();
    Border* card = CardOf("id-b");
    ASSERT_NE(card, nullptr);
    auto* trash = card->findChild<Border*>(QStringLiteral("TrashIcon"));
    // isVisibleTo(card) asks whether the icon would show if the card did, so it checks the effect
    // of edit mode without depending on the widgets around the card.
    ASSERT_TRUE(trash->isVisibleTo(card));
    QTest::mouseClick(trash, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(ListedLabels(), (std::vector<std::string>{"Alpha", "Gamma"}));
    // Counted in the store, so the deletion must have been written and not only taken off the
    // list.
    EXPECT_EQ(StoredList().size(), 2u);
    EXPECT_EQ(w.SavedStrategies().LoadedStrategy()->Id, "id-b");
    Save(QStringLiteral("Beta 3"));
    EXPECT_EQ(ListedLabels(), (std::vector<std::string>{"Beta 3", "Alpha", "Gamma"}));
    EXPECT_EQ(w.SavedStrategies().Strategies().front().Id, "id-b");
}

TEST_F(StrategyLibraryTest, AClickLoadsAStrategyOfAnotherMarketOntoTheChartAndRunsIt) {
    MainWindow& w = W();
    const TickerDto eth = MarketTicker("binance", "ETHUSDT", "futures");
    Strategy strategy = SampleStrategy(TradeDirection::Short);
    // The settings have different values, so two fields swapped on the way into the form would
    // show.
    strategy.StopLossPct = 0.02;
    strategy.TakeProfitPct = 0.05;
    strategy.SlippageRate = 0.0008;
    strategy.PositionSizePct = 0.5;
    strategy.TakerFeeRate = 0.0007;
    SavedStrategy saved = Saved("Short ETH", "id-eth", "4h", 0.1, 60);
    // The settings travel inside the JSON document, while the ticker, symbol, exchange, market and
    // timeframe are fields of the record and decide which chart is opened.
    saved.StrategyJson = Strategy::WriteStrategyJson(strategy);
    saved.TickerId = eth.TickerId;
    saved.Symbol = eth.Symbol;
    saved.Exchange = TavlinExchange::Binance;
    saved.Market = TavlinMarket::Futures;
    Store({saved});
    // Taken before the click, so runs from the set-up are not mistaken for the one the click
    // should start.
    const int runs = w.Backtests().EngineRuns();

    Border* card = CardOf("id-eth");
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(4, 4));
    // The click returns before the load is done. The results tab and the engine run are waited for
    // separately, as one does not prove the other; on a timeout the loaded chart and its message
    // show how far it got.
    ASSERT_TRUE(PumpUntil([&] { return w.Results().SelectedTab() == QStringLiteral("results"); }, 15s));
    ASSERT_TRUE(PumpUntil([&] { return w.Backtests().EngineRuns() > runs; }, 15s))
        << w.ChartLoad().LoadedChartKey().value_or("none") << " " << Chart().Message().toStdString();

    const ChartSelection& chart = w.ChartLoad().Selection();
    EXPECT_EQ(chart.Symbol, "ETHUSDT");
    EXPECT_EQ(chart.Exchange, TavlinExchange::Binance);
    EXPECT_EQ(chart.Market, TavlinMarket::Futures);
    EXPECT_EQ(chart.Timeframe, TavlinTimeframe::FourHours());
    EXPECT_EQ(w.ChartLoad().ChartTickerId(), eth.TickerId);
    // The key joins the exchange, symbol, timeframe and market, so it confirms the candles that
    // were loaded and not just the selection that was asked for.
    EXPECT_EQ(w.ChartLoad().LoadedChartKey(), std::optional<std::string>("Binance|ETHUSDT|4h|Futures"));
    EXPECT_EQ(w.TickerLabel->text(), QStringLiteral("ETHUSDT"));
    EXPECT_TRUE(w.TickerFutTag->isVisibleTo(&w));
    // The builder and the form.
    EXPECT_EQ(w.EntryConditionCount(), 1);
    EXPECT_EQ(w.ExitConditionCount(), 1);
    // The strategy stores fractions, while the form shows basis points for slippage and percent
    // for the others: 0.0008 becomes 8, 0.02 becomes 2, 0.5 becomes 50 and 0.0007 becomes 0.07.
    EXPECT_EQ(w.InSlippage->Value(), Decimal::Parse(std::string_view("8")));
    EXPECT_EQ(w.InSl->Value(), Decimal::Parse(std::string_view("2")));
    EXPECT_EQ(w.InTp->Value(), Decimal::Parse(std::string_view("5")));
    EXPECT_EQ(w.InPosSize->Value(), Decimal::Parse(std::string_view("50")));
    EXPECT_EQ(w.InTakerFee->Value(), Decimal::Parse(std::string_view("0.07")));
    // Index 1 is the short direction, as set on the strategy above.
    EXPECT_EQ(w.CbDirection->currentIndex(), 1);
    EXPECT_FALSE(w.AutoRuns().SuppressAutoRun());
    // The drawer, the strategy results and the run.
    EXPECT_FALSE(w.BtDrawer->isHidden());
    // Mode 1 is the panel's strategy results. Portfolios are mode 2, and clearing the strategy
    // brings it back to 0.
    EXPECT_EQ(w.Results().Mode(), 1);
    EXPECT_GT(w.Backtests().EngineRuns(), runs);
    EXPECT_TRUE(w.Backtests().StrategyOnChart());
    ASSERT_NE(Pill(), nullptr);
    EXPECT_EQ(Pill()->findChild<QLabel*>(QStringLiteral("CurrentStrategyLabel"))->text(), QStringLiteral("Short ETH"));
    EXPECT_EQ(Pill()->findChild<QLabel*>(QStringLiteral("StrategyPillUnsaved")), nullptr);
    // The pill has to be the first item of the legend's layout.
    EXPECT_EQ(w.OverlayLegendHost->Layout()->itemAt(0)->widget(), Pill());
    EXPECT_EQ(w.Layout().CurrentDrawer(), LayoutPersistence::BacktestDrawer);
    // The loaded card is highlighted, but not while the panel shows portfolios.
    EXPECT_TRUE(w.StrategyListing().IsStrategyCardSelected("id-eth"));
    EXPECT_EQ(CardOf("id-eth")->BackgroundRef().Key(), "SelectedPill");
    w.Results().SetPanelMode(2);
    // The highlight depends on the panel's mode, so it is worked out again after the mode changes,
    // and the card is then looked up afresh.
    w.StrategyListing().HighlightStrategyCards();
    EXPECT_FALSE(w.StrategyListing().IsStrategyCardSelected("id-eth"));
    EXPECT_NE(CardOf("id-eth")->BackgroundRef().Key(), "SelectedPill");
}

TEST_F(StrategyLibraryTest, OnlyTheSymbolAndTheTimeframeOfTheChartMakeALoadedStrategyUnsaved) {
    MainWindow& w = W();
    Store({Saved("Momentum", "id-m", "1h")});
    RunTask(w.StrategyLoads().LoadStrategyAsync(w.SavedStrategies().Strategies()[0], false));
    ASSERT_FALSE(w.SavedStrategies().HasUnsavedStrategyChanges());
    struct Case {
        const char* name;
        // Edits the live selection in place, one field per case.
        std::function<void(ChartSelection&)> change;
        bool unsaved;
    };
    const Case cases[] = {
        {"another exchange", [](ChartSelection& c) { c.Exchange = TavlinExchange::Kraken; }, false},
        {"another market", [](ChartSelection& c) { c.Market = TavlinMarket::Futures; }, false},
        {"another symbol", [](ChartSelection& c) { c.Symbol = "ETHUSDT"; }, true},
        {"another timeframe", [](ChartSelection& c) { c.Timeframe = TavlinTimeframe::FourHours(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartSelection kept = w.ChartLoad().Selection();
        // Writing through the reference changes the selection without going through a load. The
        // saved copy is put back after each case, since otherwise the changes would add up and a
        // symbol changed earlier would make later cases unsaved too.
        c.change(w.ChartLoad().Selection());
        EXPECT_EQ(w.SavedStrategies().HasUnsavedStrategyChanges(), c.unsaved);
        w.ChartLoad().Selection() = kept;
    }
    // An edit of the settings shows on the pill, the drawer's label and the card's mark.
    w.InSl->SetValue(Decimal::Parse(std::string_view("3")));
    // Called directly, so the marks are up to date without waiting for the edit to be handled.
    w.Backtests().RefreshLoadedStrategyUi();
    ASSERT_NE(Pill(), nullptr);
    EXPECT_NE(Pill()->findChild<QLabel*>(QStringLiteral("StrategyPillUnsaved")), nullptr);
    EXPECT_FALSE(w.StrategyUnsavedLabel->isHidden());
    // The marks are kept by strategy id, not by position in the list.
    const auto dot = w.StrategyListing().StrategyUnsavedDots().find("id-m");
    ASSERT_NE(dot, w.StrategyListing().StrategyUnsavedDots().end());
    EXPECT_TRUE(dot->second->isVisibleTo(CardOf("id-m")));
}

TEST_F(StrategyLibraryTest, ADocumentOfANewerVersionShowsUpdateRequiredAndChangesNothing) {
    MainWindow& w = W();
    Build(SampleStrategy());
    SavedStrategy newer = Saved("From the future", "id-new", "4h");
    // Version 99 is higher than the program can read, so the load has to stop at the version and
    // not try to make sense of the empty entry.
    newer.StrategyJson = R"({"formatVersion": 99, "entry": {}})";
    // The record names its own symbol and timeframe, so a load that moved the chart before
    // checking the version could be caught by comparing the selection.
    newer.Symbol = "ETHUSDT";
    Store({newer});
    const ChartSelection chart = w.ChartLoad().Selection();
    // The chart, the builder and one form value are recorded before the load. As JSON text, the
    // whole strategy can be compared in one step.
    const std::string builder = Strategy::WriteStrategyJson(w.Backtests().BuildStrategy());
    const auto sl = w.InSl->Value();

    // Started without waiting for its end, because the test itself has to answer the dialog that
    // the load opens.
    FireAndForget(w.StrategyLoads().LoadStrategyAsync(newer, false));
    ASSERT_TRUE(PumpUntil([&] { return TopModal() != nullptr; }, 3s));
    QWidget* card = TopModal();
    QStringList texts;
    for (QLabel* label : card->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Update Required")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("This strategy was saved by a newer version of Tavlin. Update Tavlin to open it.")));
    // There is nothing to choose here, so the dialog offers a single button.
    EXPECT_EQ(card->findChild<QPushButton*>(QStringLiteral("DialogCancel")), nullptr);
    card->findChild<QPushButton*>(QStringLiteral("DialogConfirm"))->click();
    ASSERT_TRUE(PumpUntil([&] { return w.Dialogs().OpenDialogCount() == 0; }, 2s));

    EXPECT_EQ(w.ChartLoad().Selection(), chart);
    EXPECT_EQ(Strategy::WriteStrategyJson(w.Backtests().BuildStrategy()), builder);
    EXPECT_EQ(w.InSl->Value(), sl);
    EXPECT_FALSE(w.SavedStrategies().LoadedStrategy().has_value());
    EXPECT_FALSE(w.AutoRuns().SuppressAutoRun());
}

TEST_F(StrategyLibraryTest, OfTwoLoadsTheLaterDecidesAndAClosedWindowGetsNothing) {
    MainWindow& w = W();
    Store({Saved("One", "id-1", "1h"), Saved("Two", "id-2", "4h")});
    FireAndForget(w.StrategyLoads().LoadStrategyAsync(w.SavedStrategies().Strategies()[0], false));
    // Started with no event pass in between, so the first load gets no turn of the test's event
    // loop before the second one is requested.
    FireAndForget(w.StrategyLoads().LoadStrategyAsync(w.SavedStrategies().Strategies()[1], false));
    ASSERT_TRUE(PumpUntil([&] { return w.Results().SelectedTab() == QStringLiteral("results"); }, 15s));
    // Gives the overtaken load time to finish, so that it would be noticed if it still put its own
    // strategy in place.
    PumpFor(300ms);
    EXPECT_EQ(w.SavedStrategies().LoadedStrategy()->Id, "id-2");
    EXPECT_EQ(w.ChartLoad().Selection().Timeframe, TavlinTimeframe::FourHours());

    // A load still waiting for its candles when the window goes resumes into nothing.
    devserver::ScriptedResponse slow;
    // The reply comes after 400 ms, well after the window is closed, and the 600 ms pumped below
    // are long enough for it to arrive with no window left.
    slow.Delay = 400ms;
    slow.Body = "[]";
    BreakCandleRoute(slow);
    // The chart is on 4h by now and this strategy is on 1h, so the load needs other candles than
    // those shown.
    FireAndForget(w.StrategyLoads().LoadStrategyAsync(w.SavedStrategies().Strategies()[0], false));
    QApplication::processEvents();
    // Destroys the window and its services while the load is under way. No expectation follows:
    // the test passes if the late reply is handled without a crash.
    chart_.reset();
    PumpFor(600ms);
    // The route belongs to the shared server, so left as it is it would slow down the tests that
    // run afterwards.
    MendCandleRoute();
}

TEST_F(StrategyLibraryTest, ClearingAndDetachingEmptyTheDrawerAndAskFirstWhenUnsaved) {
    MainWindow& w = W();
    Store({Saved("Momentum", "id-m", "1h")});
    RunTask(w.StrategyLoads().LoadStrategyAsync(w.SavedStrategies().Strategies()[0], true));
    ASSERT_NE(Pill(), nullptr);
    // A stop loss other than the saved one is what makes the strategy unsaved and brings up the
    // question.
    w.InSl->SetValue(Decimal::Parse(std::string_view("3")));

    // The pill's delete icon asks, since the changes are unsaved; "Cancel" keeps everything.
    QTest::mouseClick(Pill()->findChild<QWidget*>(QStringLiteral("StrategyPillRemove")), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return TopModal() != nullptr; }, 3s));
    TopModal()->findChild<QPushButton*>(QStringLiteral("DialogCancel"))->click();
    PumpUntil([&] { return w.Dialogs().OpenDialogCount() == 0; }, 2s);
    QApplication::processEvents();
    EXPECT_TRUE(w.SavedStrategies().LoadedStrategy().has_value());

    QTest::mouseClick(Pill()->findChild<QWidget*>(QStringLiteral("StrategyPillRemove")), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return TopModal() != nullptr; }, 3s));
    TopModal()->findChild<QPushButton*>(QStringLiteral("DialogConfirm"))->click();
    // Clearing may go on after the dialog is answered, so the test waits for the strategy itself
    // to be gone and then lets the remaining events run before it looks at the widgets.
    ASSERT_TRUE(PumpUntil([&] { return !w.SavedStrategies().LoadedStrategy().has_value(); }, 3s));
    QApplication::processEvents();
    EXPECT_EQ(Pill(), nullptr);
    EXPECT_EQ(w.EntryConditionCount(), 0);
    // Clearing restores defaults and does not just zero the form: the stop loss goes to 0, but the
    // next three boxes return to 10000, 5 and 8.
    EXPECT_EQ(w.InSl->Value(), Decimal::Parse(std::string_view("0")));
    EXPECT_EQ(w.InCap->Value(), Decimal::Parse(std::string_view("10000")));
    EXPECT_EQ(w.InSlippage->Value(), Decimal::Parse(std::string_view("5")));
    EXPECT_EQ(w.InFundingHours->Value(), Decimal::Parse(std::string_view("8")));
    EXPECT_TRUE(w.Chart->TradeMarkers().empty());
    EXPECT_FALSE(w.Backtests().StrategyOnChart());
    EXPECT_TRUE(w.BtDrawer->isHidden());
    EXPECT_EQ(w.Results().Mode(), 0);
    EXPECT_EQ(w.SavedStrategies().Strategies().size(), 1u) << "detaching deletes nothing";
    EXPECT_FALSE(w.AutoRuns().Pending()) << "the reset schedules no run";
}

TEST_F(StrategyLibraryTest, TheListFiltersSortsAndShowsItsEmptyTexts) {
    MainWindow& w = W();
    // Gives the first empty-list text that is not hidden, or an empty string while none shows.
    // Hidden labels are passed over because they may still exist in the host.
    const auto emptyText = [&]() -> QString {
        for (QLabel* text : w.StrategyListHost->findChildren<QLabel*>(QStringLiteral("StrategyListEmpty"))) {
            if (!text->isHidden()) return text->text();
        }
        return QString();
    };
    Store({});
    EXPECT_EQ(emptyText(), QString::fromUtf8(StrategyList::NoStrategiesText));
    // The values give each order its own sequence: recent is Momentum, Carry, Alpha; strength is
    // 80, 50, 20 for Carry, Momentum, Alpha; Carry has no return at all. The timeframes 1m and 1M
    // differ only in case.
    Store({Saved("Momentum", "m", "1m", 0.1, 50), Saved("Carry", "c", "1M", std::nullopt, 80),
           Saved("Alpha", "a", "4h", 0.2, 20)});
    w.OnStrategySearchToggle(nullptr, nullptr);
    EXPECT_FALSE(w.StrategyFilter->isHidden());
    w.StrategyFilter->setText(QStringLiteral("zz"));
    QApplication::processEvents();
    EXPECT_EQ(emptyText(), QString::fromUtf8(StrategyList::NoMatchText));
    w.StrategyFilter->setText(QStringLiteral("a"));
    QApplication::processEvents();
    // Momentum has no "a" in its name and drops out; the other two keep their recent order.
    EXPECT_EQ(ListedLabels(), (std::vector<std::string>{"Carry", "Alpha"}));
    w.OnStrategySearchToggle(nullptr, nullptr);
    // Closing the search also drops its text, so a filter that can no longer be seen does not go
    // on narrowing the list.
    EXPECT_TRUE(w.SavedStrategies().LibraryView().Filter.empty());

    // The menu: sorts, one item for 1m and 1M, directions; the button is Brand only when narrowed.
    const auto choose = [&](const QString& label) {
        w.OnStrategySort(nullptr, nullptr);
        QApplication::processEvents();
        Flyout* menu = nullptr;
        for (Flyout* f : QApplication::topLevelWidgets().isEmpty() ? QList<Flyout*>{} : w.findChildren<Flyout*>()) {
            if (f->objectName() == QStringLiteral("GroupedMenu") && f->isVisible()) menu = f;
        }
        // The menu may be a top-level widget that is not found below the window, so those are
        // searched as well.
        if (menu == nullptr) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* f = qobject_cast<Flyout*>(top); f && f->isVisible() && f->objectName() == "GroupedMenu") {
                    menu = f;
                }
            }
        }
        if (menu == nullptr) {
            ADD_FAILURE() << "no menu";
            return QStringList{};
        }
        QStringList items;
        QWidget* pick = nullptr;
        for (QWidget* item : menu->findChildren<QWidget*>(QStringLiteral("MenuItem"))) {
            const QString text = item->findChild<QLabel*>()->text();
            items << text;
            if (text == label) pick = item;
        }
        // The click waits until the loop is over, so the menu cannot close or change while its
        // items are still being read.
        if (pick != nullptr) QTest::mouseClick(pick, Qt::LeftButton);
        QApplication::processEvents();
        return items;
    };
    const QStringList items = choose(QString::fromUtf8("Strength (High\u2192Low)"));
    // Only timeframes that occur in the library are offered: 1m and 1M share one item, spelled 1m.
    EXPECT_EQ(items,
              (QStringList{"Recent", QString::fromUtf8("Name (A\u2013Z)"), QString::fromUtf8("Return (High\u2192Low)"),
                           QString::fromUtf8("Return (Low\u2192High)"), QString::fromUtf8("Strength (High\u2192Low)"),
                           "All Timeframes", "1m", "4h", "All Directions", "Long Only", "Short Only"}));
    EXPECT_EQ(ListedLabels(), (std::vector<std::string>{"Carry", "Momentum", "Alpha"}));
    EXPECT_EQ(w.StrategySortBtn->StrokeKey(), "TextSecondary");
    choose(QStringLiteral("1m"));
    // The earlier sort still applies under the timeframe: Carry with strength 80 stays ahead of
    // Momentum with 50, and its 1M counts as 1m.
    EXPECT_EQ(ListedLabels(), (std::vector<std::string>{"Carry", "Momentum"}));
    EXPECT_EQ(w.StrategySortBtn->StrokeKey(), "Brand");
    // Choices from different groups combine, so the timeframe is taken off before the next sort is
    // checked on the full list.
    choose(QStringLiteral("All Timeframes"));
    choose(QString::fromUtf8("Return (Low\u2192High)"));
    // The returns are 0.1 and 0.2, and Carry, which has none, comes last even when sorting from
    // low to high.
    EXPECT_EQ(ListedLabels(), (std::vector<std::string>{"Momentum", "Alpha", "Carry"}));
    EXPECT_EQ(w.StrategySortBtn->StrokeKey(), "TextSecondary");
}

TEST_F(StrategyLibraryTest, ThePickerHandsOnTheUndecoratedStrategyAndSaysWhyItIsEmpty) {
    MainWindow& w = W();
    const std::vector<SavedStrategy> strategies{Saved("Momentum", "m"), Saved("Carry", "c")};
    StrategyListView view;
    std::optional<std::string> picked;
    Flyout* popup = StrategyPicker::ShowStrategyPicker(
        w, w.StrategySortBtn, Flyout::Placement::BottomEdgeAlignedLeft, view, strategies,
        [](const SavedStrategy& s) {
            // The decoration changes a copy meant for display only, so the pick below must report
            // "Carry" without the suffix.
            SavedStrategy shown = s;
            shown.Name += " (shown)";
            return shown;
        },
        [&](const SavedStrategy& s) { picked = s.Name; }, QStringLiteral("Save a strategy first."));
    QApplication::processEvents();
    const auto cards = popup->findChildren<Border*>(QStringLiteral("StrategyCard"));
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->findChild<QLabel*>(QStringLiteral("StrategyLabel"))->text(),
              QStringLiteral("Momentum (shown)"));
    // A QPointer turns null when its object is destroyed, so it can still be asked after the
    // picker has deleted itself.
    const QPointer<Flyout> shown = popup;
    QTest::mouseClick(cards[1], Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(picked, std::optional<std::string>("Carry"));
    EXPECT_TRUE(shown.isNull() || !shown->isVisible()) << "a pick closes the picker";
    QApplication::processEvents();
    // processEvents() does not by itself carry out deletions requested with deleteLater(), so
    // these are delivered explicitly before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "a closed picker goes";

    // The filter is kept in the view and not in the popup, so the next picker opens with it
    // already applied.
    view.Filter = "zzz";
    popup = StrategyPicker::ShowStrategyPicker(w, w.StrategySortBtn, Flyout::Placement::BottomEdgeAlignedLeft, view,
                                               strategies, {}, {}, QStringLiteral("Save a strategy first."));
    EXPECT_EQ(popup->findChild<QLabel*>(QStringLiteral("StrategyPickerEmpty"))->text(),
              QString::fromUtf8(StrategyPicker::NoMatchText));
    // When the filter matches nothing its box has to stay, or the user could not change the text.
    EXPECT_FALSE(popup->findChild<QLineEdit*>(QStringLiteral("StrategyPickerFilter"))->isHidden());
    popup->hide();
    popup = StrategyPicker::ShowStrategyPicker(w, w.StrategySortBtn, Flyout::Placement::BottomEdgeAlignedLeft, view, {},
                                               {}, {}, QStringLiteral("Save a strategy first."));
    // With no strategies at all the caller's text is shown, although the view still holds the
    // filter "zzz"; there is nothing to filter, so no box is made either.
    EXPECT_EQ(popup->findChild<QLabel*>(QStringLiteral("StrategyPickerEmpty"))->text(),
              QStringLiteral("Save a strategy first."));
    EXPECT_EQ(popup->findChild<QLineEdit*>(QStringLiteral("StrategyPickerFilter")), nullptr);
    popup->hide();
    QApplication::processEvents();
}

TEST_F(StrategyLibraryTest, TheDrawerReopenedAtStartUpLoadsTheStrategyOnTheChartItKept) {
    MainWindow& w = W();
    Store({Saved("Momentum", "id-m", "4h")});
    RunTask(w.StrategyLoads().LoadStrategyAsync(w.SavedStrategies().Strategies()[0], true));
    const ChartSelection chart = w.ChartLoad().Selection();
    // As the next start finds it: the backtest drawer was open with this strategy loaded.
    w.StrategyClears().ClearStrategyState();
    w.Layout().SetDrawerState(LayoutPersistence::NoDrawer);
    // Another layout store over the same storage leaves what an earlier session would have left.
    // It is written after the clearing and closing above, so neither can overwrite it. The
    // strategy is filed under the account's id.
    WindowLayoutStore stored(Chart().Store(), DevServerBase());
    stored.SaveLoadedStrategy(*Accounts().AccountId(), std::string("id-m"));
    stored.SaveRightDrawer(LayoutPersistence::BacktestDrawer);
    RunTask(w.Layout().RestoreOpenDrawerAsync());
    ASSERT_TRUE(w.SavedStrategies().LoadedStrategy().has_value());
    EXPECT_EQ(w.SavedStrategies().LoadedStrategy()->Id, "id-m");
    EXPECT_EQ(w.ChartLoad().Selection(), chart) << "the chart is kept";
    EXPECT_FALSE(w.BtDrawer->isHidden());
    EXPECT_EQ(w.Results().Mode(), 1);
}

TEST_F(StrategyLibraryTest, WithSynchronisationOnTheSavedStrategyReachesTheServer) {
    MainWindow& w = W();
    ISyncService& sync = *Chart().Services().Services().Get<ISyncService>();
    // Switched on before the strategy is saved, so the save already happens with synchronisation
    // active.
    RunTask(sync.SetSyncStrategiesAndPortfoliosAsync(true));
    Build(SampleStrategy());
    Save(QStringLiteral("Synced"));
    const SavedStrategy saved = *w.SavedStrategies().LoadedStrategy();
    // Synchronises at once and waits, so the check does not depend on when a background pass would
    // run.
    RunTask(sync.SyncNowAsync());
    const std::vector<SyncItemDto> items = SharedDevServer().Sync().Items(Accounts().AccountId()->ToString());
    const auto pushed = std::find_if(items.begin(), items.end(), [&](const SyncItemDto& item) {
        // The key is the strategy's own id. An entry marked as deleted does not count as having
        // arrived.
        return item.Kind == SavedItemStore::StrategyKind && item.Key == saved.Id && !item.Deleted;
    });
    ASSERT_NE(pushed, items.end());
    // The server must hold the same payload that the saved record converts to, not just an entry
    // with the right key.
    EXPECT_EQ(pushed->Payload, SavedItemStore::ToPayload(saved));
}

}  // namespace
}  // namespace tavlin::testing
