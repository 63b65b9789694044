/*
 * Keeps candles for timeframes other than the chart's and offers a strategy's indicators that the
 * chart lacks. EnsureIndicatorMtfAsync fills a cache keyed by market and timeframe, and
 * MtfCandlesFor reads it with a key built the same way from the current selection.
 * ReapplyIndicatorsAsync and ApplyPendingAsync both await that filling before they redraw, so the
 * drawing can find what was loaded. Each coroutine holds its own copy of the alive flag and tests
 * it after a wait before touching members.
 */
#include "desktop/Views/MainWindow/features/indicators/StrategyIndicators.h"

#include <algorithm>
#include <exception>

#include "backtesting/strategy/model/Strategy.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/candles/ICandleLoader.h"
#include "core/enums/EnumInfo.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorKinds.h"

namespace tavlin {

namespace {

constexpr std::int32_t OtherTimeframeLimit = 500;

}  // namespace

StrategyIndicators::StrategyIndicators(MainWindow& window, ICandleLoader& loader) : window_(window), loader_(loader) {
    // The default source asks the builder at the time of the call, so it follows the strategy as
    // it then stands. SetStrategySeries replaces it.
    strategySeries_ = [this] { return window_.Backtests().BuildStrategy().RequiredSeries(); };
}

// Suspended coroutines share this flag through their own pointer, so they can still read it once
// the object is gone.
StrategyIndicators::~StrategyIndicators() { *alive_ = false; }

std::string StrategyIndicators::MtfCandleKey(TavlinExchange exchange, const std::string& symbol, TavlinMarket market,
                                             const std::string& timeframe) {
    return EnumToString(exchange) + "|" + symbol + "|" + EnumToString(market) + "|" + timeframe;
}

// Everything read from the setup is gathered before the first wait, so indicators added or removed
// during a load can't disturb the loop.
QCoro::Task<> StrategyIndicators::EnsureIndicatorMtfAsync() {
    // 1. The fixed timeframes other than the chart's, first seen first.
    const ChartSelection selection = window_.ChartLoad().Selection();
    const std::string chartCode = selection.Timeframe.Value();
    std::vector<std::string> codes;
    // Keeps a code once and drops the chart's own: with chart code A and specs set to B, A, B, C,
    // the list becomes B, C.
    const auto consider = [&](const std::optional<QString>& tf) {
        if (!tf || tf->isEmpty()) return;
        const std::string code = tf->toStdString();
        if (code != chartCode && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    };
    for (const auto& overlay : window_.Indicators().Overlays()) consider(overlay->Tf);
    for (const auto& osc : window_.Indicators().Oscillators()) consider(osc->Tf);
    // 2. One after the other, for the market the chart showed when this began.
    const std::shared_ptr<bool> alive = alive_;
    ICandleLoader& loader = loader_;
    for (const std::string& code : codes) {
        const std::string key = MtfCandleKey(selection.Exchange, selection.Symbol, selection.Market, code);
        // Cached timeframes cost no request, so repeated calls load only what is new or failed
        // before.
        if (otherTimeframeCandles_.contains(key)) continue;
        try {
            const std::optional<TavlinTimeframe> timeframe = TavlinTimeframe::TryParse(code);
            if (!timeframe) continue;
            auto loading = loader.LoadAsync(selection.Exchange, selection.Symbol, *timeframe, selection.Market,
                                            OtherTimeframeLimit);
            std::optional<std::vector<CandleDto>> loaded = co_await loading;
            if (!*alive) co_return;
            // An empty answer isn't stored, so the next call asks for that timeframe again.
            if (loaded && !loaded->empty()) otherTimeframeCandles_[key] = std::move(*loaded);
        } catch (const std::exception&) {
            // A load can also fail after the object went; going on would then touch the destroyed
            // cache.
            if (!*alive) co_return;
            // A timeframe that fails stays uncached; its specs draw on the chart's candles meanwhile.
        }
    }
}

// The pointer leads into the cache and ends with ClearOtherTimeframeCandles, so use it at once and
// don't hold it across a wait.
const std::vector<CandleDto>* StrategyIndicators::MtfCandlesFor(const std::optional<QString>& tf) const {
    if (!tf || tf->isEmpty()) return nullptr;
    const ChartSelection& selection = window_.ChartLoad().Selection();
    const std::string code = tf->toStdString();
    if (code == selection.Timeframe.Value()) return nullptr;
    const auto found =
        otherTimeframeCandles_.find(MtfCandleKey(selection.Exchange, selection.Symbol, selection.Market, code));
    if (found == otherTimeframeCandles_.end() || found->second.empty()) return nullptr;
    return &found->second;
}

QCoro::Task<> StrategyIndicators::ReapplyIndicatorsAsync() {
    const std::shared_ptr<bool> alive = alive_;
    auto ensuring = EnsureIndicatorMtfAsync();
    co_await ensuring;
    if (!*alive) co_return;
    window_.Panes().RefeedOscPanes();
    // The text is derived from the spec, which may have changed while the pane stayed the same.
    for (const LowerPanes::PaneEntry& entry : window_.Panes().OscPanes()) {
        if (entry.Label) entry.Label->setText(IndicatorKinds::OscLabel(*entry.Spec));
    }
    window_.Overlays().ApplyOverlays();
    window_.IndicatorMenu().RenderOverlayList();
    window_.IndicatorMenu().RenderOscList();
    window_.Indicators().SaveIndicatorPrefs();
}

void StrategyIndicators::RefreshPendingIndicators() {
    // Reset first: if the source or Collect throws, nothing of the previous strategy is left to be
    // applied.
    pending_ = PendingIndicators{};
    try {
        std::vector<OverlaySpec> overlays;
        for (const auto& overlay : window_.Indicators().Overlays()) overlays.push_back(*overlay);
        std::vector<OscSpec> oscillators;
        for (const auto& osc : window_.Indicators().Oscillators()) oscillators.push_back(*osc);
        pending_ = PendingIndicators::Collect(
            strategySeries_ ? strategySeries_() : std::vector<PendingIndicators::Series>{}, overlays, oscillators);
        if (pending_.Missing() == 0) {
            window_.ApplyIndicatorsPill->hide();
            return;
        }
        window_.ApplyIndicatorsCount->setText(QString::number(pending_.Count));
        window_.ApplyIndicatorsPill->setToolTip(pending_.Tooltip());
        window_.ApplyIndicatorsPill->show();
    } catch (const std::exception&) {
        window_.ApplyIndicatorsPill->hide();
    }
}

// A QCoro task runs at once up to its first suspension, so the missing specs are in the setup
// before the press returns.
void StrategyIndicators::OnApplyIndicatorsPill() { FireAndForget(ApplyPendingAsync()); }

QCoro::Task<> StrategyIndicators::ApplyPendingAsync() {
    // 1. The count, the tooltip and the names stay until the next strategy load.
    IndicatorSetup& setup = window_.Indicators();
    // Each spec is copied into an object of its own, so clearing the pending lists below leaves
    // the setup's specs intact.
    for (const OverlaySpec& overlay : pending_.Overlays)
        setup.Overlays().push_back(std::make_shared<OverlaySpec>(overlay));
    for (const OscSpec& osc : pending_.Oscillators) setup.Oscillators().push_back(std::make_shared<OscSpec>(osc));
    // Emptied before the wait: a second press while candles load finds nothing left to add and
    // can't duplicate an indicator.
    pending_.Overlays.clear();
    pending_.Oscillators.clear();
    // 2.
    const std::shared_ptr<bool> alive = alive_;
    auto ensuring = EnsureIndicatorMtfAsync();
    co_await ensuring;
    if (!*alive) co_return;
    // 3.
    window_.IndicatorMenu().RenderOverlayList();
    window_.IndicatorMenu().RenderOscList();
    window_.Overlays().ApplyOverlays();
    // The oscillator list may have grown, so the panes are built here, where
    // ReapplyIndicatorsAsync only feeds the existing ones again.
    window_.Panes().BuildOscPanes();
    setup.SaveIndicatorPrefs();
    window_.ApplyIndicatorsPill->hide();
}

}  // namespace tavlin
