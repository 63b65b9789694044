/*
 * Loads the user's recent runs, filters them and shows them as rows that can reopen a finished
 * run. Data flows one way: a load replaces jobs_, KeptJobs picks pointers into it for shown_, and
 * the virtual list builds rows from shown_ on demand. Opening the drawer or a hub update starts a
 * load, while a change of search, sort or kind only renders again from the jobs in memory. Because
 * shown_ points into jobs_, every replacement of jobs_ has to be followed by a render before the
 * list asks for another row.
 */
#include "desktop/Views/MainWindow/features/research/RunHistory.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>

#include "client_core/api/ITavlinApiService.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/hubs/IUserHubService.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"
#include "desktop/Views/MainWindow/features/chart/MarketTags.h"
#include "desktop/Views/MainWindow/features/portfolio/PortfolioCoinStack.h"
#include "desktop/Views/MainWindow/features/research/ResearchResults.h"
#include "desktop/Views/MainWindow/features/research/RunHistoryRules.h"
#include "desktop/Views/MainWindow/features/research/RunReopening.h"
#include "desktop/Views/MainWindow/features/research/ToolDrawer.h"
#include "desktop/Views/MainWindow/features/shell/FormatAgo.h"
#include "desktop/Views/MainWindow/features/shell/LayoutPersistence.h"
#include "desktop/Views/MainWindow/features/shell/Settings.h"
#include "desktop/Views/MainWindow/features/shell/UiKit.h"
#include "desktop/controls/CoinIconView.h"
#include "desktop/controls/VirtualRowList.h"
#include "desktop/elements/PointerHooks.h"

namespace tavlin {

// The service is copied into api_ before the parameter is moved into reopening_. Members are
// initialized in the order of their declaration, so declaring reopening_ ahead of api_ would leave
// api_ empty.
RunHistory::RunHistory(MainWindow& window, std::shared_ptr<ITavlinApiService> api, IUserHubService& hub, Logger log)
    : window_(window),
      api_(api),
      hub_(hub),
      reopening_(std::make_unique<RunReopening>(window, std::move(api), std::move(log))),
      receiver_(std::make_unique<QObject>()) {}

RunHistory::~RunHistory() {
    // Zero means WireHistory never subscribed. Unsubscribing comes first so that no new post is
    // aimed at the receiver; destroying the receiver then discards the calls still queued for it.
    if (subscription_ != 0) hub_.ResearchJobUpdated.Unsubscribe(subscription_);
    receiver_.reset();
}

// Meant to be called once: subscription_ holds a single id, and the destructor can release only
// that one. The receiver exists to give queued calls a target on the UI thread, and the window's
// token tells them whether the window is still there.
void RunHistory::WireHistory() {
    QPointer<QObject> receiver = receiver_.get();
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    subscription_ = hub_.ResearchJobUpdated.Subscribe([this, receiver, alive](const Uuid&) {
        // On a hub thread: only the post happens here.
        if (receiver.isNull()) return;
        QMetaObject::invokeMethod(
            receiver.data(),
            [this, alive] {
                // The token is tested first because DrawerVisible reads the window. An update that
                // arrives while the drawer is closed is dropped without loss, since opening the
                // drawer loads the list anyway.
                if (alive.expired() || !DrawerVisible()) return;
                FireAndForget(LoadHistoryAsync());
            },
            Qt::QueuedConnection);
    });
}

bool RunHistory::DrawerVisible() const { return window_.HistoryDrawer->isVisible(); }

void RunHistory::SetHistoryHeader(const QString& text) {
    window_.HistoryHeader->setText(text);
    window_.HistoryHeader->setVisible(!text.isEmpty());
}

void RunHistory::RestoreHistoryHeader() {
    // The text is worked out again from the current jobs and filters, not remembered, so it is
    // right even if they changed while another message was on the line.
    SetHistoryHeader(RunHistoryRules::EmptyText(!KeptJobs().empty(), filterText_, kindFilter_));
}

QString RunHistory::RunTimestamp(DateTime time) const {
    return RunHistoryRules::RunTimestamp(time, window_.Settings().ClockLocal(), window_.Settings().Clock12h());
}

// --- Opening and loading --------------------------------------------------------------------------------

void RunHistory::OnHistoryToggle() {
    if (DrawerVisible()) {
        // The drawer can be on screen while the current drawer is a different one; the press then
        // does nothing and leaves that other state alone.
        if (window_.CurrentDrawer() == LayoutPersistence::History) window_.SetDrawerState(LayoutPersistence::NoDrawer);
        return;
    }
    window_.SetDrawerState(LayoutPersistence::History);  // applied at once
    FireAndForget(LoadHistoryAsync());
}

QCoro::Task<> RunHistory::LoadHistoryAsync() {
    // 1. A load asked for during one runs once after it, so a status pushed meanwhile is not lost.
    if (loading_) {
        reloadPending_ = true;
        co_return;
    }
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    loading_ = true;
    do {
        // Cleared before the request, so calls that arrive during the await set it again. Three
        // such calls still cause one further pass, taking loadsStarted_ from 1 to 2.
        reloadPending_ = false;
        ++loadsStarted_;
        // 2.
        if (jobs_.empty()) SetHistoryHeader(QString::fromUtf8("Loading your recent runs…"));
        // 3.
        auto read = api_->GetResearchHistoryAsync();
        std::optional<std::vector<ResearchJobDto>> list = co_await read;
        // After the await the window may be gone, so no member may be touched before this test.
        // That is why loading_ is not reset on this path.
        if (alive.expired()) co_return;
        // 4.
        if (list) {
            // This leaves the pointers in shown_ dangling until RenderHistory refills it. Nothing
            // may be awaited between the two calls. An empty list counts as success and shows the
            // text for no runs.
            jobs_ = std::move(*list);
            RenderHistory();
        } else {
            // A failed read keeps the earlier jobs and their rows; only the status line changes.
            SetHistoryHeader(QString::fromUtf8("Couldn't load your history — check your connection and try again."));
        }
    } while (reloadPending_);
    loading_ = false;
}

// --- Rendering ----------------------------------------------------------------------------------------

void RunHistory::RenderHistory() {
    // 2.
    shown_ = KeptJobs();
    // 3.
    SetHistoryHeader(RunHistoryRules::EmptyText(!shown_.empty(), filterText_, kindFilter_));
    // 1. and 4. One list of rows, kept while it stays in the host; it builds the rows in view.
    if (list_ == nullptr || list_->parentWidget() != window_.HistoryHost) {
        ResearchResults::EmptyHost(window_.HistoryHost);
        list_ = new VirtualRowList();
        list_->setObjectName(QStringLiteral("HistoryRows"));
        list_->SetSlotMargin(Thickness{0, 0, 0, 2});
        list_->SetBuilder([this](int index, QWidget* /*reused: built anew*/) -> QWidget* {
            if (index < 0 || index >= static_cast<int>(shown_.size())) return new QWidget();
            return HistoryRow(*shown_[static_cast<std::size_t>(index)]);
        });
        window_.HistoryHost->Add(list_.data());
    }
    // Rows of one shape are equally high: with or without the summary line, with or without the tag.
    list_->SetShapedRows(static_cast<int>(shown_.size()), [this](int index) {
        const ResearchJobDto& job = *shown_[static_cast<std::size_t>(index)];
        const bool portfolio = job.Kind == "portfolio";
        const bool summary = !portfolio && !RunHistoryRules::SummaryLabel(job.Summary).isEmpty();
        const bool futures =
            !portfolio && job.Symbol && MarketAvailability::ParseMarket(job.Market) == TavlinMarket::Futures;
        // The two bits give four shapes: a futures run with a summary is 3, one without is 2. A
        // portfolio run is 0 even with a summary, since that text goes on its market line. These
        // tests must match the ones in HistoryRow, or rows of different heights would share a
        // shape.
        return (summary ? 1 : 0) + (futures ? 2 : 0);
    });
}

// The pointers lead into jobs_ and last only until it changes. The kind has to match exactly, and
// it is tested before the costlier text search.
std::vector<const ResearchJobDto*> RunHistory::KeptJobs() const {
    std::vector<const ResearchJobDto*> kept;
    for (const ResearchJobDto& job : jobs_) {
        if (kindFilter_ && job.Kind != *kindFilter_) continue;
        if (RunHistoryRules::HistoryMatches(job, filterText_)) kept.push_back(&job);
    }
    // There is no sorting by date: "Oldest" reverses the order received, so "Newest" relies on the
    // server listing the latest run first.
    if (oldestFirst_) std::reverse(kept.begin(), kept.end());
    return kept;
}

TextBlock* RunHistory::RunStatusBadge(const ResearchJobDto& job) {
    const RunHistoryRules::Badge badge = RunHistoryRules::StatusBadge(job);
    auto* text = new TextBlock(badge.Text);
    text->setObjectName(QStringLiteral("HistoryBadge"));
    text->FontSize(12).Weight(600).Foreground(badge.Brush);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!badge.Tooltip.isEmpty()) text->setToolTip(badge.Tooltip);
    return text;
}

// Builds up to three lines: kind and status, market and age, then the summary. A portfolio has no
// third line because its summary takes the market's place. A run with neither a portfolio kind nor
// a symbol keeps the second line for its age, with the market text empty.
Border* RunHistory::HistoryRow(const ResearchJobDto& job) {
    auto* row = new Border();
    row->setObjectName(QStringLiteral("HistoryRow"));
    row->Padding({8, 7, 8, 7}).CornerRadius(6).Background(QColor(Qt::transparent));
    auto* stack = row->SetChild(new StackPanel(Qt::Vertical));
    stack->Spacing(3);
    const std::vector<Grid::Definition> columns{{GridLength::Star()}, {GridLength::Auto()}};
    // 1.
    auto* first = stack->Add(new Grid());
    first->Columns(columns);
    auto* kind = first->Place(new TextBlock(RunHistoryRules::RunKindLabel(job.Kind)), 0, 0);
    kind->setObjectName(QStringLiteral("HistoryKind"));
    kind->FontSize(13).Weight(600).Foreground("TextPrimary");
    first->Place(RunStatusBadge(job), 0, 1);
    // 2.
    const QString summary = RunHistoryRules::SummaryLabel(job.Summary);
    const bool portfolio = job.Kind == "portfolio";
    auto* second = stack->Add(new Grid());
    second->Columns(columns);
    auto* left = new StackPanel(Qt::Horizontal);
    left->setObjectName(QStringLiteral("HistoryMarketLine"));
    QString market;
    double marketMargin = 0;
    if (portfolio) {
        if (job.Symbols && !job.Symbols->empty()) {
            // CoinStack is given optional symbols, so the plain strings are converted. With no
            // symbols there is no icon, and the margin stays 0 so the text starts at the left
            // edge.
            std::vector<std::optional<std::string>> symbols(job.Symbols->begin(), job.Symbols->end());
            left->Add(PortfolioCoinStack::CoinStack(window_, symbols, 16), Qt::AlignVCenter);
            marketMargin = 4;
        }
        market = summary;
    } else if (job.Symbol) {
        const std::string coin = window_.Live().ResolveBaseAsset(job.Symbol);
        left->Add(CoinIconView::Create(QString::fromStdString(coin), 16, window_.CoinIcons()), Qt::AlignVCenter);
        marketMargin = 6;
        // Symbol "BTCUSDT" with timeframe "1h" reads "BTCUSDT · 1h"; without a timeframe the text
        // ends after the dot.
        market = QString::fromStdString(*job.Symbol) + QString::fromUtf8(" · ") +
                 QString::fromStdString(job.Timeframe.value_or(std::string()));
    }
    auto* marketText = left->AddWithMargin(new TextBlock(market), {marketMargin, 0, 0, 0}, Qt::AlignVCenter);
    marketText->setObjectName(QStringLiteral("HistoryMarket"));
    marketText->FontSize(12).Foreground("TextSecondary").CharacterEllipsis();
    if (!portfolio && job.Symbol && MarketAvailability::ParseMarket(job.Market) == TavlinMarket::Futures) {
        left->AddWithMargin(MarketTags::FuturesTag(), {6, 0, 0, 0}, Qt::AlignVCenter);
    }
    left->AddStretch();
    second->Place(left, 0, 0);
    auto* ago =
        second->PlaceWithMargin(new TextBlock(FormatAgo(DateTime::UtcNow() - job.CreatedAt)), 0, 1, {8, 0, 0, 0});
    ago->setObjectName(QStringLiteral("HistoryAgo"));
    ago->FontSize(11).Foreground("TextSecondary");
    ago->setToolTip(RunTimestamp(job.CreatedAt));
    // 3.
    if (!portfolio && !summary.isEmpty()) {
        auto* line = stack->Add(new TextBlock(summary));
        line->setObjectName(QStringLiteral("HistorySummary"));
        line->FontSize(11).Foreground("TextSecondary").CharacterEllipsis();
        line->setToolTip(summary);
    }
    // 4.
    if (RunHistoryRules::CanReopen(job)) {
        row->setCursor(Qt::PointingHandCursor);
        row->setToolTip(QStringLiteral("Reopen these results"));
        UiKit::WireRowHover(row);
        // The job is captured by value, because a reload can replace jobs_ while this row is still
        // on screen and a reference would then dangle.
        OnPointerPressed(row, [this, job](QObject*, QEvent* e) {
            if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return;
            FireAndForget(reopening_->ReopenRunAsync(job));
        });
    } else {
        row->setCursor(Qt::ArrowCursor);
    }
    return row;
}

// --- Filter, search, sort and info ------------------------------------------------------------------

void RunHistory::OnHistoryFilter(const QString& text) {
    filterText_ = text;
    RenderHistory();
}

void RunHistory::OnHistorySearchToggle() { UiKit::ToggleSearchBox(window_.HistoryFilter, window_.HistorySearchBtn); }

void RunHistory::OnHistorySort() {
    // The menu items run after this method has returned, so each holds its own copy of this
    // lambda. The button is highlighted for a kind filter only; choosing "Oldest" does not light
    // it.
    auto after = [this] {
        window_.HistorySortBtn->Stroke(kindFilter_ ? "Brand" : "TextSecondary");
        RenderHistory();
    };
    UiKit::MenuSection order{QStringLiteral("SORT BY"), {}};
    order.Items.push_back({QStringLiteral("Newest"),
                           [this, after] {
                               oldestFirst_ = false;
                               after();
                           },
                           !oldestFirst_});
    order.Items.push_back({QStringLiteral("Oldest"),
                           [this, after] {
                               oldestFirst_ = true;
                               after();
                           },
                           oldestFirst_});
    UiKit::MenuSection kinds{QStringLiteral("KIND"), {}};
    kinds.Items.push_back({QStringLiteral("All Kinds"),
                           [this, after] {
                               kindFilter_.reset();
                               after();
                           },
                           !kindFilter_});
    // The loop's kind is copied into a string for the handler. The check mark compares it with the
    // optional filter, which is unequal to every kind while empty, so "All Kinds" is then the only
    // one marked.
    for (const char* kind : RunHistoryRules::Kinds) {
        kinds.Items.push_back({RunHistoryRules::RunKindLabel(kind),
                               [this, after, k = std::string(kind)] {
                                   kindFilter_ = k;
                                   after();
                               },
                               kindFilter_ == kind});
    }
    UiKit::ShowGroupedMenu(window_.HistorySortHost, {order, kinds});
}

void RunHistory::OnHistoryInfo() {
    window_.Tools().ShowExplainer(QStringLiteral("History"),
                                  {QStringLiteral("Your research and portfolio runs from the last 7 days.")},
                                  window_.HistoryInfo);
}

}  // namespace tavlin
