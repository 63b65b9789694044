/*
 * Runs the portfolio drawer: the strategy rows with their sliders, the loaded portfolio, and
 * loading and saving. rows_ and loaded_ are the state the rest is derived from; a change to the
 * rows ends in UpdateFreeCash, which also refreshes the save state, the badge and the highlighted
 * card. Starting, clearing or loading a portfolio asks about unsaved changes first and then
 * replaces loaded_ before the rows. These prompts are coroutines, so after a wait they test the
 * shared alive flag before touching members, and the load and save paths also compare the account
 * epoch.
 */
#include "desktop/Views/MainWindow/features/portfolio/PortfolioBuilder.h"

#include <QEvent>
#include <QLayout>
#include <QSlider>
#include <algorithm>
#include <set>

#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioAllocation.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioLibrary.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioNaming.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioRuns.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyPicker.h"
#include "desktop/controls/CoinIconView.h"
#include "desktop/elements/PointerHooks.h"

namespace tavlin {

namespace {

constexpr int PortfolioMode = 2;
constexpr const char* DiscardTitle = "Discard Changes?";

QString PercentText(int value) { return QString::number(value) + QStringLiteral("%"); }

}  // namespace

PortfolioBuilder::PortfolioBuilder(MainWindow& window) : window_(window) {}

// Coroutines still waiting on a prompt hold their own copy of this pointer and stop when they read
// false.
PortfolioBuilder::~PortfolioBuilder() { *alive_ = false; }

// Meant to run once, after the window's controls exist: the capital field is used here directly,
// and a second call would connect its handler twice.
void PortfolioBuilder::WirePortfolioBuilder() {
    QObject::connect(window_.PortfolioCapital, &TavlinStepper::ValueChanged, &window_,
                     [this] { RenderPortfolioSaveState(); });
    // The badge is worked out from the rows whenever it is asked for and isn't stored. A change
    // therefore shows only after RenderPanelBadge, which RenderPortfolioSaveState calls.
    window_.Results().UsePortfolioBadgeSource([this] {
        ResultsPanel::PortfolioBadge badge;
        if (loaded_) badge.LoadedName = QString::fromStdString(loaded_->Name);
        for (const Row& row : rows_) {
            badge.Coins.push_back(QString::fromStdString(window_.Live().ResolveBaseAsset(row.Strategy.Symbol)));
        }
        badge.Unsaved = IsPortfolioDirty();
        return badge;
    });
}

// Keeps an empty field apart from a real 0, so that Capital can fall back to the default of 10000.
std::optional<double> PortfolioBuilder::CapitalValue() const {
    const std::optional<Decimal> value = window_.PortfolioCapital->Value();
    return value ? std::optional<double>(value->ToDouble()) : std::nullopt;
}

double PortfolioBuilder::Capital() const { return CapitalValue().value_or(PortfolioAllocation::DefaultCapital); }

// loaded_ is replaced only here, so that the id handed to the layout stays in step with it;
// nullopt is passed on when nothing is loaded.
void PortfolioBuilder::SetLoadedPortfolio(std::optional<SavedPortfolio> portfolio) {
    loaded_ = std::move(portfolio);
    window_.Layout().SaveLoadedPortfolio(loaded_ ? std::optional<std::string>(loaded_->Id) : std::nullopt);
}

// Changes the builder's own copy; the entry in the library isn't touched here.
void PortfolioBuilder::SetLoadedReturn(double totalReturn) {
    if (loaded_) loaded_->Return = totalReturn;
}

// Drawer and panel.

void PortfolioBuilder::OnPortfolioRailToggle() {
    LayoutPersistence& layout = window_.Layout();
    // 1.
    if (!window_.PortfolioDrawer->isHidden()) {
        // The drawer can be visible in two situations. If it is the layout's current drawer, the
        // press closes it; if the layout names another, that state is applied to the widgets
        // again.
        if (layout.CurrentDrawer() == LayoutPersistence::PortfolioTools) {
            layout.SetDrawerState(LayoutPersistence::NoDrawer);
        } else {
            layout.ApplyDrawerState();
        }
        return;
    }
    // 2.
    layout.SetDrawerState(LayoutPersistence::PortfolioTools);
    window_.Results().SetPanelMode(PortfolioMode);
}

void PortfolioBuilder::OnNewPortfolio() { FireAndForget(NewPortfolioAsync()); }

void PortfolioBuilder::OnClearPortfolio() { FireAndForget(ClearPortfolioAsync()); }

// Empties the drawer for a new portfolio and brings it to the front. Cancelling the question
// leaves everything as it was, because nothing is changed before the answer.
QCoro::Task<> PortfolioBuilder::NewPortfolioAsync() {
    const std::shared_ptr<bool> alive = alive_;
    // 1. Asked whether or not the drawer shows.
    if (IsPortfolioDirty()) {
        auto asking = window_.Dialogs().ShowConfirmAsync(
            QString::fromUtf8(DiscardTitle),
            QStringLiteral("The current portfolio has unsaved changes. Discard them and start a new one?"),
            QStringLiteral("Discard"), QStringLiteral("Cancel"));
        const bool discard = co_await asking;
        // The flag is tested before anything else, since the builder may have been destroyed while
        // the question was open.
        if (!*alive || !discard) co_return;
    }
    // 2. The capital keeps its value.
    window_.Layout().SetDrawerState(LayoutPersistence::PortfolioTools);
    // Cleared before the rows: ClearPortfolioRows ends by drawing the save state, and with neither
    // a loaded portfolio nor rows the status row is hidden. In the other order it would compare an
    // empty drawer with the old portfolio.
    SetLoadedPortfolio(std::nullopt);
    window_.Results().SetPanelMode(PortfolioMode);
    window_.SavedPortfolios().HighlightPortfolioCards();
    ClearPortfolioRows();
    window_.PortfolioRunner().ClearPortfolioResults();
}

// Differs from NewPortfolioAsync in asking only while the drawer shows and in setting the capital
// back to 10000. If the user agreed to discard, the rows are already gone at this point; clearing
// them again covers the case where there was nothing to ask about.
QCoro::Task<> PortfolioBuilder::ClearPortfolioAsync() {
    const std::shared_ptr<bool> alive = alive_;
    // 1.
    auto confirming = ConfirmLeaveDirtyPortfolioAsync();
    const bool leave = co_await confirming;
    if (!*alive || !leave) co_return;
    // 2. The drawer and the panel mode stay.
    SetLoadedPortfolio(std::nullopt);
    window_.PortfolioCapital->SetValue(Decimal::Parse(QStringLiteral("10000")));
    window_.SavedPortfolios().HighlightPortfolioCards();
    ClearPortfolioRows();
    window_.PortfolioRunner().ClearPortfolioResults();
}

// True tells the caller to go on: the drawer is hidden, nothing is unsaved, or the user agreed. On
// agreement the configuration is dropped here, before the caller continues. False stands for
// Cancel but also for a builder destroyed during the question, so callers must test their own
// alive flag before using members.
QCoro::Task<bool> PortfolioBuilder::ConfirmLeaveDirtyPortfolioAsync() {
    const std::shared_ptr<bool> alive = alive_;
    // 1.
    if (window_.PortfolioDrawer->isHidden() || !IsPortfolioDirty()) co_return true;
    // 2.
    auto asking = window_.Dialogs().ShowConfirmAsync(
        QString::fromUtf8(DiscardTitle), QStringLiteral("The current portfolio has unsaved changes. Discard them?"),
        QStringLiteral("Discard"), QStringLiteral("Cancel"));
    const bool discard = co_await asking;
    if (!*alive || !discard) co_return false;
    SetLoadedPortfolio(std::nullopt);
    ClearPortfolioRows();
    window_.PortfolioRunner().ClearPortfolioResults();
    window_.SavedPortfolios().HighlightPortfolioCards();
    co_return true;
}

// Replaces the drawer's content with a saved portfolio and runs it. The portfolio is taken by
// value because the coroutine may wait on a question, and a reference into the library's list
// might not survive that.
QCoro::Task<> PortfolioBuilder::LoadPortfolio(SavedPortfolio portfolio) {
    const std::shared_ptr<bool> alive = alive_;
    // Noted before the question. If the epoch has changed by the time of the answer, the portfolio
    // belongs to earlier account data and isn't loaded.
    const long long epoch = window_.AccountData().AccountEpoch();
    // 1.
    if (IsPortfolioDirty()) {
        auto asking = window_.Dialogs().ShowConfirmAsync(
            QString::fromUtf8(DiscardTitle),
            QStringLiteral("The current portfolio has unsaved changes. Discard them and load this one?"),
            QStringLiteral("Discard"), QStringLiteral("Cancel"));
        const bool discard = co_await asking;
        if (!*alive || !discard || window_.AccountData().AccountEpoch() != epoch) co_return;
    }
    // 2.
    SetLoadedPortfolio(portfolio);
    window_.SavedPortfolios().HighlightPortfolioCards();
    // 3.
    window_.Layout().SetDrawerState(LayoutPersistence::PortfolioTools);
    window_.Results().SetPanelMode(PortfolioMode);
    // 4.
    window_.PortfolioCapital->SetValue(Decimal::Parse(QString::number(portfolio.Capital, 'g', 15)));
    // 5.
    ClearPortfolioRows();
    // A portfolio without items leaves the drawer empty.
    if (portfolio.Items) {
        for (const PortfolioItemDto& item : *portfolio.Items) {
            // An item whose strategy can't be resolved is skipped. If it had an id and a share
            // above 0 %, the rows no longer match the saved items and the portfolio shows as
            // having unsaved changes.
            if (const SavedStrategy* strategy = window_.SavedPortfolios().ResolvePortfolioStrategy(item)) {
                AddStrategyRow(*strategy, item.Pct);
            }
        }
    }
    // 6.
    window_.PortHeader->hide();
    // Comes last, when the capital and the rows are those of the loaded portfolio.
    FireAndForget(window_.PortfolioRunner().RunPortfolioAsync(true));
}

// Drops the loaded portfolio, the rows and the results without asking, unsaved changes included.
// The capital field keeps its value.
void PortfolioBuilder::ForgetForAccountSwitch() {
    SetLoadedPortfolio(std::nullopt);
    ClearPortfolioRows();
    window_.PortfolioRunner().ClearPortfolioResults();
}

// Rows.

void PortfolioBuilder::OnAddPortfolioStrategy() {
    // 1.
    std::set<std::string> taken;
    // A strategy can be in the portfolio once, so ids that already have a row are kept out of the
    // picker.
    for (const Row& row : rows_) taken.insert(row.Strategy.Id);
    // 2.
    StrategyLibrary& library = window_.SavedStrategies();
    // Holds copies, which are moved into the picker, so the list on offer doesn't depend on the
    // library staying unchanged while the picker is open.
    std::vector<SavedStrategy> candidates;
    for (const SavedStrategy& s : library.Strategies()) {
        if (!taken.contains(s.Id)) candidates.push_back(s);
    }
    // 3.
    const QString empty = library.Strategies().empty() ? QStringLiteral("No saved strategies yet.")
                                                       : QStringLiteral("All strategies added.");
    // A picked strategy starts at 0 %, so adding it doesn't change the total; the user then
    // allocates with the slider.
    StrategyPicker::ShowStrategyPicker(
        window_, window_.AddStrategyBtn, Flyout::Placement::BottomEdgeAlignedRight, library.PortfolioPickerView(),
        std::move(candidates), {}, [this](const SavedStrategy& picked) { AddStrategyRow(picked, 0); }, empty);
}

// Builds the card for one strategy, wires its slider and remove icon, and records it in rows_ with
// its own copy of the strategy. The percentage goes through RowPercent, so 33.4 becomes 33 and 120
// becomes 100.
void PortfolioBuilder::AddStrategyRow(const SavedStrategy& strategy, double percent) {
    // 1.
    auto* card = new Border();
    card->setObjectName(QStringLiteral("PortfolioRow"));
    card->Background("CardRaised").BorderBrush("Divider").BorderThickness(1).CornerRadius(6).Padding({8, 10, 8, 6});
    auto* grid = card->SetChild(new Grid());
    grid->Columns({{GridLength::Auto()}, {GridLength::Star()}, {GridLength::Auto()}});
    const QString coin = QString::fromStdString(window_.Live().ResolveBaseAsset(strategy.Symbol));
    grid->PlaceWithMargin(CoinIconView::Create(coin, 24, window_.CoinIcons()), 0, 0, {0, 0, 9, 0}, Qt::AlignVCenter);

    auto* middle = grid->PlaceWithMargin(new StackPanel(Qt::Vertical), 0, 1, {}, Qt::AlignVCenter);
    middle->Spacing(4);
    auto* title = middle->Add(new Grid());
    title->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    auto* label = title->PlaceWithMargin(new TextBlock(QString::fromStdString(strategy.DisplayLabel())), 0, 0, {},
                                         Qt::AlignVCenter);
    label->setObjectName(QStringLiteral("PortfolioRowLabel"));
    label->Foreground("TextPrimary").FontSize(12).Weight(600).CharacterEllipsis();
    label->setToolTip(QString::fromStdString(strategy.DisplayLabel()));
    title->PlaceWithMargin(UiKit::Caption(QString::fromStdString(strategy.Timeframe.Value()), {8, 0, 0, 0}), 0, 1, {},
                           Qt::AlignVCenter);

    auto* line = middle->Add(new Grid());
    line->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("PortfolioSlider"));
    slider->setRange(0, 100);
    // The steps of 5 apply to moves by key; the slider's value itself can be any whole number from
    // 0 to 100.
    slider->setSingleStep(5);
    slider->setPageStep(5);
    slider->setTickInterval(1);
    slider->setFixedHeight(20);
    // Set before valueChanged is connected, so UpdateFreeCash doesn't run while this row is still
    // absent from rows_. The call at the end of the method takes care of the total.
    slider->setValue(PortfolioAllocation::RowPercent(percent));
    line->PlaceWithMargin(slider, 0, 0, {}, Qt::AlignVCenter);
    auto* value = line->PlaceWithMargin(new TextBlock(PercentText(slider->value())), 0, 1, {}, Qt::AlignVCenter);
    value->setObjectName(QStringLiteral("PortfolioRowPercent"));
    value->Foreground("TextSecondary").FontSize(12);
    value->setFixedWidth(40);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Border* trash = UiKit::BuildTrashIcon(true, QStringLiteral("Remove from portfolio"), 15, 2.24, 2);
    trash->setObjectName(QStringLiteral("PortfolioRowRemove"));
    grid->PlaceWithMargin(trash, 0, 2, {6, 0, 2, 0}, Qt::AlignVCenter);

    // 2.
    QPointer<TextBlock> shown = value;
    // The card is the context object, so the connection ends with it.
    QObject::connect(slider, &QSlider::valueChanged, card, [this, shown](int v) {
        if (shown) shown->setText(PercentText(v));
        UpdateFreeCash();
    });
    // 3.
    QPointer<QSlider> handle = slider;
    OnPointerPressed(trash, [this, handle, card](QObject*, QEvent* e) {
        e->accept();
        // The row is found by its slider and not by a remembered index, because removing other
        // rows would shift the indexes.
        std::erase_if(rows_, [&](const Row& row) { return row.Slider == handle; });
        card->hide();
        // Detaching takes the card out of the host at once, but its destruction is left to the
        // event loop: the icon being pressed is a child of this card and its handler is still
        // running.
        card->setParent(nullptr);
        card->deleteLater();
        RenderPortfolioRowsHint();
        UpdateFreeCash();
    });
    // 4.
    window_.PortfolioRowsHost->Add(card);
    // Has to come before the two calls below. The hint is removed because rows_ is no longer
    // empty, and the total includes the new slider.
    rows_.push_back({strategy, slider, value, card});
    RenderPortfolioRowsHint();
    UpdateFreeCash();
}

// Creates the cards again with the same strategies, order and percentages; loaded_ and the capital
// stay as they are.
void PortfolioBuilder::RebuildPortfolioRows() {
    if (rows_.empty()) return;
    std::vector<std::pair<SavedStrategy, int>> kept;
    // Copied out first, because ClearPortfolioRows empties rows_ and gives up the sliders the
    // values are read from.
    for (const Row& row : rows_) kept.emplace_back(row.Strategy, row.Slider ? row.Slider->value() : 0);
    ClearPortfolioRows();
    for (const auto& [strategy, value] : kept) AddStrategyRow(strategy, value);
}

// Empties the host's whole layout, which removes the hint along with the cards, and then lets
// RenderPortfolioRowsHint put a new hint in. Widgets are deleted later, as a caller may be running
// inside one of their handlers.
void PortfolioBuilder::ClearPortfolioRows() {
    QLayout* layout = window_.PortfolioRowsHost->Layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* child = item->widget()) {
            child->hide();
            child->setParent(nullptr);
            child->deleteLater();
        }
        delete item;
    }
    rows_.clear();
    RenderPortfolioRowsHint();
    UpdateFreeCash();
}

// Removes the present hint and adds a new one if there are no rows. A hint is recognised simply as
// a TextBlock placed directly in the host, so another text block put there would be removed with
// it; the rows are Borders and stay.
void PortfolioBuilder::RenderPortfolioRowsHint() {
    QLayout* layout = window_.PortfolioRowsHost->Layout();
    // Runs backwards because takeAt moves the later items down by one.
    for (int i = layout->count() - 1; i >= 0; --i) {
        QWidget* child = layout->itemAt(i)->widget();
        if (child == nullptr || qobject_cast<TextBlock*>(child) == nullptr) continue;
        delete layout->takeAt(i);
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    // Below this the drawer is empty, and the wording depends on whether the library has
    // strategies to add at all.
    if (!rows_.empty()) return;
    const bool any = !window_.SavedStrategies().Strategies().empty();
    auto* hint = new TextBlock(QString::fromUtf8(any ? "No strategies yet \u2014 click \u201C+ Add strategy\u201D."
                                                     : "Save some strategies first \u2014 then add them here."));
    hint->setObjectName(QStringLiteral("PortfolioRowsHint"));
    hint->Foreground("TextSecondary").FontSize(11);
    hint->setWordWrap(true);
    window_.PortfolioRowsHost->Add(hint);
}

// Adds up the sliders and shows what is left: 60 and 50 make 110, which reads as over-allocated by
// 10% in red. It ends with the save state, since a moved slider can change that too.
void PortfolioBuilder::UpdateFreeCash() {
    double total = 0;
    for (const Row& row : rows_) total += row.Slider ? row.Slider->value() : 0;
    const PortfolioAllocation::FreeCash cash = PortfolioAllocation::FreeCashOf(total);
    window_.FreeCashLabel->setText(cash.Text);
    window_.FreeCashLabel->Foreground(cash.Over ? "AccentRed" : "TextSecondary");
    window_.FreeCashLabel->update();
    RenderPortfolioSaveState();
}

// Sums the sliders again and doesn't rely on the label. Sliders hold whole numbers, so 100 passes
// and 101 is the first total refused.
bool PortfolioBuilder::IsOverAllocated() const {
    double total = 0;
    for (const Row& row : rows_) total += row.Slider ? row.Slider->value() : 0;
    return PortfolioAllocation::IsOverAllocated(total);
}

// The pointers lead into rows_ and hold only until a row is added or removed, so they mustn't be
// kept across a wait.
std::vector<const PortfolioBuilder::Row*> PortfolioBuilder::AllocatedRows() const {
    std::vector<const Row*> allocated;
    for (const Row& row : rows_) {
        if (row.Slider && row.Slider->value() > 0) allocated.push_back(&row);
    }
    return allocated;
}

// Identity and save state.

std::vector<std::pair<std::string, double>> PortfolioBuilder::Shares() const {
    std::vector<std::pair<std::string, double>> shares;
    // Rows at 0 % are included, unlike in AllocatedRows, so a strategy that was just added already
    // counts as a change.
    for (const Row& row : rows_) shares.emplace_back(row.Strategy.Id, row.Slider ? row.Slider->value() : 0);
    return shares;
}

bool PortfolioBuilder::IsPortfolioDirty() const {
    return PortfolioAllocation::IsDirty(Shares(), CapitalValue(), loaded_);
}

// Saving a new portfolio compares this key with that of the last run, to decide whether the run's
// return belongs to it.
std::string PortfolioBuilder::PortfolioConfigKey() const {
    return PortfolioAllocation::ConfigKey(Shares(), CapitalValue());
}

// The badge and the cards are refreshed before the early return, because they also have to change
// when the drawer becomes empty.
void PortfolioBuilder::RenderPortfolioSaveState() {
    window_.Results().RenderPanelBadge();
    window_.SavedPortfolios().HighlightPortfolioCards();
    if (!loaded_ && rows_.empty()) {
        window_.PortfolioStatusRow->hide();
        return;
    }
    window_.PortfolioStatusRow->show();
    const bool dirty = IsPortfolioDirty();
    window_.PortfolioStatus->setText(dirty ? QStringLiteral("Unsaved changes") : QStringLiteral("Saved"));
    window_.PortfolioStatus->Foreground(dirty ? "Amber" : "AccentGreen");
    window_.PortfolioStatus->update();
    window_.PortfolioSavedIcon->setVisible(!dirty);
}

// Saving.

std::optional<std::string> PortfolioBuilder::ValidatePortfolioName(const std::string& name,
                                                                   const std::optional<std::string>& exceptId) const {
    return PortfolioNaming::ValidatePortfolioName(name, exceptId, window_.SavedPortfolios().Portfolios());
}

std::string PortfolioBuilder::UniqueAutoPortfolioName(std::size_t count,
                                                      const std::optional<std::string>& exceptId) const {
    return PortfolioNaming::UniqueAutoPortfolioName(count, exceptId, window_.SavedPortfolios().Portfolios());
}

// Copies what is needed out of the rows, so unlike AllocatedRows the result can be kept while a
// prompt is open.
std::vector<PortfolioItemDto> PortfolioBuilder::AllocatedItems() const {
    std::vector<PortfolioItemDto> items;
    for (const Row* row : AllocatedRows()) {
        PortfolioItemDto item;
        item.StrategyId = row->Strategy.Id;
        item.StrategyName = row->Strategy.Name;
        item.Pct = row->Slider->value();
        items.push_back(std::move(item));
    }
    return items;
}

void PortfolioBuilder::OnSavePortfolio() { FireAndForget(SavePortfolioAsync()); }

void PortfolioBuilder::OnSavePortfolioMenu() {
    UiKit::ShowMenu(window_.SavePortfolioMenuBtn,
                    {UiKit::MenuItem{QStringLiteral("Save As New"), [this] { OnSavePortfolioAsNew(); }, false}});
}

void PortfolioBuilder::OnSavePortfolioAsNew() { FireAndForget(SavePortfolioAsNewAsync()); }

// Overwrites the loaded portfolio without asking if the library still has it. Otherwise it asks
// for a name and puts a new portfolio at the head of the list.
QCoro::Task<> PortfolioBuilder::SavePortfolioAsync() {
    // 1.
    std::vector<PortfolioItemDto> items = AllocatedItems();
    // Rows at 0 % aren't saved, so a drawer holding only such rows has nothing to save.
    if (items.empty()) co_return;
    // 2.
    if (IsOverAllocated()) {
        window_.PortfolioRunner().ShowPortfolioMessage(
            QString::fromUtf8("Over-allocated \u2014 reduce the allocations to 100% or less before saving."));
        co_return;
    }
    // 3.
    const double capital = Capital();
    // The list is constant and held by a shared pointer, so the library's entry and loaded_ can
    // use the same one.
    auto shared = std::make_shared<const std::vector<PortfolioItemDto>>(std::move(items));
    // Used only up to the prompt. Afterwards EditPortfolios is called again, since the list may
    // have changed during the wait.
    std::vector<SavedPortfolio>& portfolios = window_.SavedPortfolios().EditPortfolios();
    // 4.
    if (loaded_) {
        const auto entry = std::find_if(portfolios.begin(), portfolios.end(),
                                        [&](const SavedPortfolio& p) { return p.Id == loaded_->Id; });
        // The loaded portfolio may no longer be in the list; saving then continues below as for a
        // new one.
        if (entry != portfolios.end()) {
            // Takes the new capital and items but keeps the entry's name, id, return and place in
            // the list, so it remains the same portfolio.
            SavedPortfolio replaced(entry->Name, capital, shared, entry->Id);
            replaced.Return = entry->Return;
            *entry = replaced;
            SetLoadedPortfolio(std::move(replaced));
            Saved();
            co_return;
        }
    }
    // 5.
    const std::shared_ptr<bool> alive = alive_;
    const long long epoch = window_.AccountData().AccountEpoch();
    const std::size_t count = shared->size();
    auto prompt = window_.Dialogs().ShowNamePromptAsync(
        QStringLiteral("Save Portfolio"), QStringLiteral("Name this portfolio (or keep the suggested name):"),
        QStringLiteral("Save"), QString::fromStdString(UniqueAutoPortfolioName(count, std::nullopt)),
        [this](const QString& name) -> std::optional<QString> {
            const auto error = ValidatePortfolioName(name.toStdString(), std::nullopt);
            return error ? std::optional<QString>(QString::fromStdString(*error)) : std::nullopt;
        });
    const std::optional<QString> answer = co_await prompt;
    // Up to here neither the library nor loaded_ has been changed, so a cancelled prompt or a
    // changed account epoch leaves both as they were. The alive flag comes first because window_
    // is a member.
    if (!*alive || !answer || window_.AccountData().AccountEpoch() != epoch) co_return;
    std::string name = PortfolioNaming::Trimmed(answer->toStdString());
    // A name of blanks is empty after trimming and means the suggested one. It is worked out again
    // because the list may have changed while the prompt was open.
    if (name.empty()) name = UniqueAutoPortfolioName(count, std::nullopt);
    SavedPortfolio created(name, capital, shared, SavedStrategy::NewId());
    const PortfolioRuns& runs = window_.PortfolioRunner();
    // The last run's return is attached only if that run used this very configuration. A slider
    // moved since then gives another key, and the return is left out.
    if (runs.LastPortfolioReturn() && runs.LastPortfolioRunKey() == PortfolioConfigKey()) {
        created.Return = runs.LastPortfolioReturn();
    }
    window_.SavedPortfolios().EditPortfolios().insert(window_.SavedPortfolios().EditPortfolios().begin(), created);
    SetLoadedPortfolio(std::move(created));
    // 6.
    Saved();
}

// Adds a new entry with an id of its own and leaves the loaded portfolio's entry in the library
// unchanged; the new one then becomes the loaded portfolio. The items are those from before the
// prompt.
QCoro::Task<> PortfolioBuilder::SavePortfolioAsNewAsync() {
    // 1.
    const std::vector<PortfolioItemDto> items = AllocatedItems();
    if (items.empty()) co_return;
    if (IsOverAllocated()) {
        window_.PortfolioRunner().ShowPortfolioMessage(
            QString::fromUtf8("Over-allocated \u2014 reduce the allocations to 100% or less before saving."));
        co_return;
    }
    // 2. The loaded portfolio's own name counts as taken.
    const std::shared_ptr<bool> alive = alive_;
    const long long epoch = window_.AccountData().AccountEpoch();
    const QString initial = loaded_ ? QString::fromStdString(loaded_->Name)
                                    : QString::fromStdString(UniqueAutoPortfolioName(items.size(), std::nullopt));
    auto prompt = window_.Dialogs().ShowNamePromptAsync(
        QStringLiteral("Save As New Portfolio"), QStringLiteral("Name this new portfolio:"), QStringLiteral("Save"),
        initial, [this](const QString& name) -> std::optional<QString> {
            const auto error = ValidatePortfolioName(name.toStdString(), std::nullopt);
            return error ? std::optional<QString>(QString::fromStdString(*error)) : std::nullopt;
        });
    const std::optional<QString> answer = co_await prompt;
    if (!*alive || !answer || window_.AccountData().AccountEpoch() != epoch) co_return;
    std::string name = PortfolioNaming::Trimmed(answer->toStdString());
    if (name.empty()) name = UniqueAutoPortfolioName(items.size(), std::nullopt);
    // 3. The capital as it is after the prompt.
    SavedPortfolio created(name, Capital(), std::make_shared<const std::vector<PortfolioItemDto>>(items),
                           SavedStrategy::NewId());
    window_.SavedPortfolios().EditPortfolios().insert(window_.SavedPortfolios().EditPortfolios().begin(), created);
    // Moved from only after a copy has gone into the library.
    SetLoadedPortfolio(std::move(created));
    Saved();
}

// The common end of the save paths. The library and loaded_ must both hold the new version before
// this is called: the list is stored and its cards rebuilt first, and then the save state is
// drawn, which also highlights the card among the new ones.
void PortfolioBuilder::Saved() {
    PortfolioLibrary& library = window_.SavedPortfolios();
    library.PersistPortfolios();
    library.BuildPortfolioList();
    RenderPortfolioSaveState();
}

}  // namespace tavlin
