/*
 * Turns the builder's current state into a library record after asking for a name. Both ways of
 * saving run as coroutines: they note the account epoch, wait for the prompt, check that window
 * and account are still the same, and only then build the record and place it in the list. They
 * end in one common step that makes the record the loaded strategy, persists the list and
 * refreshes the views. The record is built after the prompt, so it holds the builder as it stands
 * at confirmation.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategySaving.h"

#include "backtesting/engine/score/TavlinScore.h"
#include "backtesting/strategy/model/Strategy.h"
#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyNaming.h"

namespace tavlin {

StrategySaving::StrategySaving(MainWindow& window) : window_(window) {}

// The flag is shared with the running coroutines, which hold their own pointer and can still read
// it once this object is gone.
StrategySaving::~StrategySaving() { *alive_ = false; }

// Only gathers values: the library's list and its loaded strategy stay as they are until the
// caller places the record.
SavedStrategy StrategySaving::BuildSavedStrategy(const std::optional<std::string>& name) const {
    StrategyLibrary& library = window_.SavedStrategies();
    // 1.
    const Strategy strategy = window_.Backtests().BuildStrategy();
    SavedStrategy record;
    // 2.
    if (const std::optional<std::string> trimmed = StrategyNaming::TrimmedName(name)) {
        record.Name = *trimmed;
    } else {
        // Reached for a blank name and for one that ExplicitStrategyName dropped as equal to the
        // suggestion. The suggestion is asked for anew, so it fits the builder at this moment.
        record.Name = library.SuggestedStrategyName();
        record.AutoNamed = true;
    }
    // 3. The last shown run, which may stem from an earlier state of the builder.
    if (const auto& result = window_.ResultViews().LastResult()) {
        // Without a shown result both figures keep the record's defaults.
        record.Return = result->TotalReturn();
        record.Strength = TavlinScore::DetailFor(*result).first;
    }
    // 4.
    record.StrategyJson = Strategy::WriteStrategyJson(strategy);
    // The market comes from the chart, not from the loaded strategy, so saving after a change of
    // symbol or timeframe moves the strategy there.
    const ChartSelection& chart = window_.ChartLoad().Selection();
    record.TickerId = window_.ChartLoad().ChartTickerId();
    record.Symbol = chart.Symbol;
    record.Exchange = chart.Exchange;
    record.Market = chart.Market;
    record.Timeframe = chart.Timeframe;
    record.SavedAtUtc = DateTime::UtcNow();
    // 5.
    if (const auto& loaded = library.LoadedStrategy()) record.Id = loaded->Id;
    return record;
}

// Prefills the prompt. Confirming the suggestion unchanged counts as giving no name, so the record
// is marked as automatically named.
QString StrategySaving::InitialName() const {
    const auto& loaded = window_.SavedStrategies().LoadedStrategy();
    if (loaded && !loaded->Name.empty()) return QString::fromStdString(loaded->Name);
    return QString::fromStdString(window_.SavedStrategies().SuggestedStrategyName());
}

void StrategySaving::OnSaveStrategy() { FireAndForget(SaveStrategyAsync()); }

void StrategySaving::OnSaveMenu() {
    UiKit::ShowMenu(window_.SaveMenuBtn,
                    {UiKit::MenuItem{QStringLiteral("Save As New"), [this] { OnSaveStrategyAsNew(); }, false}});
}

void StrategySaving::OnSaveStrategyAsNew() { FireAndForget(SaveStrategyAsNewAsync()); }

QCoro::Task<> StrategySaving::SaveStrategyAsync() {
    // 1.
    if (window_.EntryConditionCount() <= 0) co_return;
    // Taken before the wait: afterwards this object may no longer exist, and the epoch can only be
    // compared with one read earlier.
    const std::shared_ptr<bool> alive = alive_;
    const long long epoch = window_.AccountData().AccountEpoch();
    StrategyLibrary& library = window_.SavedStrategies();
    // The loaded strategy is left out of the duplicate check, or saving it under its own name
    // would be refused. The validator captures the id by value, as it was when the prompt opened.
    const std::optional<std::string> excludeId =
        library.LoadedStrategy() ? std::optional<std::string>(library.LoadedStrategy()->Id) : std::nullopt;
    // 2.
    auto prompt = window_.Dialogs().ShowNamePromptAsync(
        QStringLiteral("Save Strategy"), QStringLiteral("Name this strategy (or keep the suggested name):"),
        QStringLiteral("Save"), InitialName(), [&library, excludeId](const QString& name) -> std::optional<QString> {
            const auto error = library.ValidateStrategyName(name.toStdString(), excludeId);
            return error ? std::optional<QString>(QString::fromStdString(*error)) : std::nullopt;
        });
    // Everything may have changed by the time this resumes. The alive flag must be tested first,
    // since reading the epoch goes through a member of this object; the short-circuit keeps that
    // read from happening when the window is gone.
    const std::optional<QString> name = co_await prompt;
    // 3. Cancelled, or the window or the account changed meanwhile: nothing is stored.
    if (!*alive || !name || window_.AccountData().AccountEpoch() != epoch) co_return;
    // 4.
    const SavedStrategy record = BuildSavedStrategy(library.ExplicitStrategyName(name->toStdString()));
    // 5.
    StrategyNaming::PlaceSaved(library.EditStrategies(), library.LoadedStrategy(), record);
    // 6.
    Saved(record);
}

QCoro::Task<> StrategySaving::SaveStrategyAsNewAsync() {
    // 1.
    if (window_.EntryConditionCount() <= 0) co_return;
    const std::shared_ptr<bool> alive = alive_;
    const long long epoch = window_.AccountData().AccountEpoch();
    StrategyLibrary& library = window_.SavedStrategies();
    // 2. The loaded strategy's own name counts as taken.
    auto prompt = window_.Dialogs().ShowNamePromptAsync(
        QStringLiteral("Save As New"), QStringLiteral("Name this new strategy:"), QStringLiteral("Save"), InitialName(),
        [&library](const QString& name) -> std::optional<QString> {
            // With no id excluded, the prefilled name of a loaded strategy is refused while that
            // strategy is listed, unless it equals the suggestion.
            const auto error = library.ValidateStrategyName(name.toStdString(), std::nullopt);
            return error ? std::optional<QString>(QString::fromStdString(*error)) : std::nullopt;
        });
    const std::optional<QString> name = co_await prompt;
    // The same test in the same order as in SaveStrategyAsync, before any member is used.
    if (!*alive || !name || window_.AccountData().AccountEpoch() != epoch) co_return;
    // 3.
    const SavedStrategy record = BuildSavedStrategy(library.ExplicitStrategyName(name->toStdString()));
    // The record still has the loaded strategy's id. The returned copy with the new id is passed
    // on, so later saves update the new strategy and leave the old one alone.
    Saved(StrategyNaming::PlaceSavedAsNew(library.EditStrategies(), record));
}

// Expects the record to be in the list already, since the list is persisted here. The loaded
// strategy is set first because the pill and its unsaved state are worked out from it; refreshed
// earlier, they would show the state before the save.
void StrategySaving::Saved(SavedStrategy record) {
    StrategyLibrary& library = window_.SavedStrategies();
    library.SetLoadedStrategy(std::move(record));
    library.PersistStrategies();
    window_.StrategyListing().BuildStrategyList();
    window_.Results().RenderPanelBadge();
    window_.StrategyPills().RefreshStrategyPill();
    window_.Comparison().RefreshCompareSelection(true);
}

}  // namespace tavlin
