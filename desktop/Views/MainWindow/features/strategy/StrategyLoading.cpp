/*
 * Puts a saved strategy into the builder, the settings form and, unless told to keep it, the
 * chart. LoadStrategyAsync drives the work: it asks about unsaved portfolio changes, reads the
 * document, applies it, switches the market and the panels, and then reloads the candles. Before
 * going on after an await it checks alive_, then the load number and the account epoch, so that an
 * overtaken load stops. FormValues, AsShown and CanonicalDocument turn a document into what the
 * form would give back, so that rounding alone does not count as an unsaved change.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategyLoading.h"

#include <exception>

#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/model/StrategyMapper.h"
#include "core/errors/Errors.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/MarketTags.h"
#include "desktop/controls/CoinIconView.h"

namespace tavlin {

namespace {

constexpr int StrategyMode = 1;

// A stepper value from a double, without the binary noise of a product (0.07 × 100).
std::optional<Decimal> DecimalOf(const std::optional<double>& value) {
    if (!value) return std::nullopt;
    // Fifteen significant digits drop the noise: 0.07 * 100 is 7.000000000000001 as a double and
    // becomes 7.
    return Decimal::Parse(QString::number(*value, 'g', 15));
}

// Automatic runs and the loaded-strategy refresh stay off while the form is filled, on every way out.
struct Suppressed {
    explicit Suppressed(AutoRun& runs) : Runs(runs) { Runs.SetSuppressAutoRun(true); }
    ~Suppressed() { Runs.SetSuppressAutoRun(false); }
    Suppressed(const Suppressed&) = delete;
    Suppressed& operator=(const Suppressed&) = delete;
    AutoRun& Runs;
};

}  // namespace

StrategyLoading::StrategyLoading(MainWindow& window) : window_(window) {}

// A suspended load holds its own share of the flag, so it can still read it after this object is
// gone.
StrategyLoading::~StrategyLoading() { *alive_ = false; }

// Turns the strategy's fractions into the form's units: a stop loss of 0.02 shows as 2, a slippage
// of 0.0005 as 5. A missing stop loss, take profit or funding rate shows as 0.
StrategySettingsForm StrategyLoading::FormValues(const Strategy& s) {
    StrategySettingsForm form;
    form.Capital = s.InitialCapital;
    form.StopLoss = s.StopLossPct.value_or(0) * 100;
    form.TakeProfit = s.TakeProfitPct.value_or(0) * 100;
    form.PositionSize = s.PositionSizePct * 100;
    form.DirectionIndex = s.Direction == TradeDirection::Short ? 1 : 0;
    // The enum's number is used as the index, so the combo box must list the order types in the
    // enum's order.
    form.OrderTypeIndex = static_cast<int>(s.EntryOrderType);
    form.EntryOffset = s.EntryOffsetPct * 100;
    form.EntryTimeout = s.EntryTimeoutBars;
    form.LimitOffset = s.EntryLimitOffsetPct * 100;
    form.TakerFee = s.TakerFeeRate * 100;
    form.MakerFee = s.MakerFeeRate * 100;
    form.Slippage = s.SlippageRate * 10000;
    form.Funding = s.FundingRatePerInterval.value_or(0) * 100;
    form.FundingHours = s.FundingIntervalHours;
    return form;
}

// Passes each numeric field through the same decimal conversion as FillSettingsForm, so the result
// equals what the steppers are given; unset fields stay unset and the two indexes are left alone.
StrategySettingsForm StrategyLoading::AsShown(StrategySettingsForm form) {
    for (std::optional<double>* field :
         {&form.Capital, &form.StopLoss, &form.TakeProfit, &form.PositionSize, &form.EntryOffset, &form.EntryTimeout,
          &form.LimitOffset, &form.TakerFee, &form.MakerFee, &form.Slippage, &form.Funding, &form.FundingHours}) {
        const std::optional<Decimal> shown = DecimalOf(*field);
        *field = shown ? std::optional<double>(shown->ToDouble()) : std::nullopt;
    }
    return form;
}

// Reading, rounding and writing again gives the form's version of a document. StrategyLibrary
// hands this function to the change tracker beside the builder's own document. An unreadable
// document throws.
std::string StrategyLoading::CanonicalDocument(const std::string& json) {
    Strategy strategy = Strategy::ReadStrategyJson(json);
    AsShown(FormValues(strategy)).ApplyTo(strategy);
    return Strategy::WriteStrategyJson(strategy);
}

// Values are in the form's units, not the strategy's: a taker fee of 0.1 here is a rate of 0.001,
// a slippage of 5 a rate of 0.0005.
StrategySettingsForm StrategyLoading::DefaultForm() {
    StrategySettingsForm form;
    form.Capital = 10000;
    form.StopLoss = 0;
    form.TakeProfit = 0;
    form.PositionSize = 100;
    form.DirectionIndex = 0;
    form.OrderTypeIndex = 0;
    form.EntryOffset = 0;
    form.EntryTimeout = 10;
    form.LimitOffset = 1;
    form.TakerFee = 0.1;
    form.MakerFee = 0.1;
    form.Slippage = 5;
    form.Funding = 0;
    form.FundingHours = 8;
    return form;
}

void StrategyLoading::FillSettingsForm(const StrategySettingsForm& form) {
    MainWindow& w = window_;
    w.InCap->SetValue(DecimalOf(form.Capital));
    w.InSl->SetValue(DecimalOf(form.StopLoss));
    w.InTp->SetValue(DecimalOf(form.TakeProfit));
    w.InPosSize->SetValue(DecimalOf(form.PositionSize));
    w.CbDirection->setCurrentIndex(form.DirectionIndex);
    w.CbOrderType->setCurrentIndex(form.OrderTypeIndex);
    w.InEntryOffset->SetValue(DecimalOf(form.EntryOffset));
    w.InEntryTimeout->SetValue(DecimalOf(form.EntryTimeout));
    w.InLimitOffset->SetValue(DecimalOf(form.LimitOffset));
    w.InTakerFee->SetValue(DecimalOf(form.TakerFee));
    w.InMakerFee->SetValue(DecimalOf(form.MakerFee));
    w.InSlippage->SetValue(DecimalOf(form.Slippage));
    w.InFunding->SetValue(DecimalOf(form.Funding));
    w.InFundingHours->SetValue(DecimalOf(form.FundingHours));
}

// The portfolio drawer asks before its unsaved changes are left.
QCoro::Task<bool> StrategyLoading::ConfirmLeaveDirtyPortfolioAsync() {
    auto confirming = window_.PortfolioEditor().ConfirmLeaveDirtyPortfolioAsync();
    co_return co_await confirming;
}

bool StrategyLoading::Overtaken(int load, long long epoch) const {
    // Each load takes a new number: if the first holds 1 and a second starts and takes 2, the
    // first finds 1 != 2 and stops.
    return load != loadGeneration_ || window_.AccountData().AccountEpoch() != epoch;
}

// The strategy is taken by value, so the coroutine owns it while suspended, whatever happens to
// the caller's copy.
QCoro::Task<> StrategyLoading::LoadStrategyAsync(SavedStrategy strategy, bool keepChart) {
    const int load = ++loadGeneration_;
    const std::shared_ptr<bool> alive = alive_;
    // Taken before the first await, so an account switch during the question is noticed.
    const long long epoch = window_.AccountData().AccountEpoch();
    // 1.
    auto confirming = ConfirmLeaveDirtyPortfolioAsync();
    const bool leave = co_await confirming;
    // The alive test comes first: Overtaken reads members, which are gone once the object is.
    if (!*alive || !leave || Overtaken(load, epoch)) co_return;
    // 2. A document this version cannot read: the card, and nothing else changes.
    std::optional<Strategy> document;
    QString unreadable;
    try {
        document = Strategy::ReadStrategyJson(strategy.StrategyJson);
    } catch (const TavlinError& error) {
        unreadable = QString::fromUtf8(error.what());
    }
    if (!document) {
        auto card = window_.Dialogs().ShowConfirmAsync(QString::fromUtf8(UpdateRequiredTitle), unreadable,
                                                       QStringLiteral("OK"), std::nullopt);
        co_await card;
        co_return;
    }
    try {
        // 3 to 6.
        ApplyDocument(strategy, *document);
        // 7.
        if (!keepChart) ShowStrategyMarket(strategy);
        // 8.
        window_.Results().RenderPanelBadge();
        window_.Watch().HighlightWatchRows();
        window_.Timeframes().HighlightTimeframeChips();
        window_.StrategyListing().HighlightStrategyCards();
        // 9.
        window_.Layout().SetDrawerState(LayoutPersistence::BacktestDrawer);
        window_.Results().SetPanelMode(StrategyMode);
        // 10.
        window_.StrategyIndicators().RefreshPendingIndicators();
    } catch (const std::exception&) {
        // What was done stays; the load ends without a word.
        co_return;
    }
    // 11. Drawing the candles re-runs the backtest.
    try {
        // The suppression in ApplyDocument has ended by now, so the run that follows the drawing
        // is not held back.
        auto reloading = window_.ChartLoad().ReloadCandlesAsync();
        co_await reloading;
    } catch (const std::exception&) {
        co_return;
    }
    // The reload may have let a newer load or an account switch in; this load then leaves the tab
    // alone.
    if (!*alive || Overtaken(load, epoch)) co_return;
    window_.Results().SelectTab(QStringLiteral("results"), true);
}

void StrategyLoading::ApplyDocument(const SavedStrategy& saved, const Strategy& document) {
    // 3.
    window_.SavedStrategies().SetLoadedStrategy(saved);
    window_.Backtests().SetStrategyOnChart(true);
    const Suppressed suppressed(window_.AutoRuns());
    // 4.
    auto [entry, exit] = StrategyMapper::ToGroups(document);
    window_.Builder().SetGroups(std::move(entry), std::move(exit), document.EntryLogic, document.ExitLogic);
    // 5.
    FillSettingsForm(FormValues(document));
    // 6.
    window_.Gates().SyncGatesFromValues();
    window_.Builder().RenderConditionGroups();
}

// Runs before the candle reload, which is to find this selection in place.
void StrategyLoading::ShowStrategyMarket(const SavedStrategy& saved) {
    ChartLoading& chart = window_.ChartLoad();
    ChartSelection& selection = chart.Selection();
    selection.Exchange = saved.Exchange;
    selection.Symbol = saved.Symbol;
    selection.Market = saved.Market;
    selection.Timeframe = saved.Timeframe;
    chart.SetChartTickerId(saved.TickerId);
    window_.TickerLabel->setText(QString::fromStdString(saved.Symbol));
    chart.ShowDataSource();
    const auto& tickers = window_.Live().TickersById();
    // The ticker map may not hold the strategy's ticker; the coin is then worked out from the
    // symbol.
    if (const auto ticker = tickers.find(saved.TickerId); ticker != tickers.end()) {
        const QString coin = QString::fromStdString(ticker->second.BaseAsset.value_or(ticker->second.Symbol));
        window_.TickerIconHost->SetChild(CoinIconView::Create(coin, 20, window_.CoinIcons()));
        window_.TickerFutTag->setVisible(MarketTags::IsFuturesMarket(ticker->second.MarketType));
    } else {
        const QString coin = QString::fromStdString(window_.Live().ResolveBaseAsset(saved.Symbol));
        window_.TickerIconHost->SetChild(CoinIconView::Create(coin, 20, window_.CoinIcons()));
    }
}

}  // namespace tavlin
