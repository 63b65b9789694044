/*
 * Carries a research job from the button press to its rendered result. Start stores a fresh stop
 * source in the tool's slot and launches RunAsync, which sets up button, header and overlay,
 * awaits the client and then shows the result, the canceled line or the failure. Three checks
 * guard what happens after the wait: the lifetime token tells whether the window still exists, the
 * slot whether this run still owns the controls, and the account generation whether its outcome
 * may still be shown. Progress values come back as posts to receiver_ and pass through
 * ShowProgress.
 */
#include "desktop/Views/MainWindow/features/research/ResearchRuns.h"

#include <QLocale>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>
#include <exception>

#include "api_contracts/research/requests/ResearchWindowRequest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/async/OperationCanceledError.h"
#include "client_core/research/IResearchJobClient.h"
#include "client_core/research/ResearchJobException.h"
#include "core/enums/EnumInfo.h"
#include "core/market/TavlinExchange.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/research/ResearchResults.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"

namespace tavlin {

namespace {

constexpr const char* kPlayGeometry =
    "M5 5 A2 2 0 0 1 8.008 3.272 L20.005 10.27 A2 2 0 0 1 20.008 13.728 L8.008 20.728 A2 2 0 0 1 5 19 Z";
constexpr const char* kStopGeometry =
    "M5 3 H19 A2 2 0 0 1 21 5 V19 A2 2 0 0 1 19 21 H5 A2 2 0 0 1 3 19 V5 A2 2 0 0 1 5 3 Z";

// The run button's icon: one path of the 24-unit canvas filled opaque white, drawn 13 DIPs wide (11
// while running).
class RunGlyph : public QWidget {
public:
    // SetRunButtonState finds the glyph by this object name, so the two strings must stay equal.
    RunGlyph() { setObjectName(QStringLiteral("RunGlyph")); }

    void Show(bool running) {
        running_ = running;
        path_ = IconGeometry::FromText(running ? kStopGeometry : kPlayGeometry);
        // Converted on each call, so the glyph takes up a changed interface scale the next time
        // the button state is set.
        const int px = InterfaceScale::ToPixelsRounded(running ? 11 : 13);
        setFixedSize(px, px);
        update();
    }
    bool Running() const { return running_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps the 24-unit canvas to the widget: at 18 pixels the factor is 0.75. One factor
        // serves both axes because Show keeps the widget square.
        const double s = width() / 24.0;
        painter.scale(s, s);
        painter.fillPath(path_, QColor(Qt::white));
    }

private:
    QPainterPath path_;
    bool running_ = false;
};

// Rounds halves away from zero before formatting: 0.375 becomes 37.5, then 38, followed by the
// locale's percent sign.
QString WholePercent(double fraction) {
    const QLocale locale;
    return locale.toString(std::round(fraction * 100), 'f', 0) + locale.percent();
}

}  // namespace

// The values are function-local statics, so the returned reference stays valid while RunAsync is
// suspended. ToolKey must match the keys ResearchResults tests, such as "wf".
const ResearchRuns::Steps& ResearchRuns::StepsOf(Tool tool) {
    static const Steps sweep{"opt",
                             "optimization",
                             QStringLiteral("Run the sweep"),
                             QString::fromUtf8("Optimizing on the server…"),
                             QStringLiteral("Optimization canceled."),
                             QStringLiteral("Optimize failed: ")};
    static const Steps walkForward{"wf",
                                   "walk-forward",
                                   QStringLiteral("Run the walk-forward"),
                                   QString::fromUtf8("Running walk-forward on the server…"),
                                   QStringLiteral("Walk-forward canceled."),
                                   QStringLiteral("Walk-forward failed: ")};
    static const Steps search{"search",
                              "condition-search",
                              QStringLiteral("Run the condition search"),
                              QString::fromUtf8("Searching on the server…"),
                              QStringLiteral("Search canceled."),
                              QStringLiteral("Search failed: ")};
    switch (tool) {
        case Tool::Sweep: return sweep;
        case Tool::WalkForward: return walkForward;
        case Tool::Search: return search;
    }
    return sweep;
}

ResearchRuns::ResearchRuns(MainWindow& window, std::shared_ptr<IResearchJobClient> client)
    : window_(window), client_(std::move(client)), receiver_(std::make_unique<QObject>()) {}

// Dropping the receiver first discards waiting progress posts and nulls the pointer the progress
// callbacks check. The runs hold their own stop sources and find the window's token expired when
// they resume.
ResearchRuns::~ResearchRuns() {
    receiver_.reset();
    for (const auto* slot : {&sweepCancel_, &walkForwardCancel_, &searchCancel_}) {
        if (*slot) (*slot)->request_stop();
    }
}

void ResearchRuns::SetRunButtonState(Button* button, bool running, const QString& label) {
    auto* glyph = button->findChild<RunGlyph*>(QStringLiteral("RunGlyph"), Qt::FindDirectChildrenOnly);
    // Created on a button's first call and reused afterwards.
    if (glyph == nullptr) glyph = button->SetContent(new RunGlyph());
    glyph->Show(running);
    button->setText(QString());
    button->setToolTip(running ? QStringLiteral("Cancel") : label);
    button->setProperty("running", running);
}

ResearchWindowRequest& ResearchRuns::FillWindowRequest(ResearchWindowRequest& request, const Strategy& strategy) const {
    const ChartFeed& feed = window_.Feed();
    const ChartFeed::Market& market = feed.CurrentMarket();
    const std::vector<CandleDto>& candles = feed.Candles();
    // Thrown before any field is written, so the request is left as it was.
    if (candles.empty()) throw InvalidOperationError("The chart holds no candles to research.");
    request.StrategyJson = Strategy::WriteStrategyJson(strategy);
    request.Exchange = ExchangeWireNames::ToWireName(market.Exchange);
    request.Symbol = market.Symbol;
    request.Market = EnumToString(market.Market);
    request.Timeframe = market.Timeframe.Value();
    request.WindowStart = candles.front().OpenTime();
    // The window ends at the last candle's opening, not its close: hourly candles opening from
    // 00:00 to 23:00 give an end of 23:00.
    request.WindowEnd = candles.back().OpenTime();
    return request;
}

// Returns the slot itself, so callers can assign or reset it. A non-null slot means the tool is
// running.
std::shared_ptr<std::stop_source>& ResearchRuns::Slot(Tool tool) {
    switch (tool) {
        case Tool::Sweep: return sweepCancel_;
        case Tool::WalkForward: return walkForwardCancel_;
        case Tool::Search: return searchCancel_;
    }
    return sweepCancel_;
}

TextBlock* ResearchRuns::HeaderOf(Tool tool) const {
    switch (tool) {
        case Tool::Sweep: return window_.OptHeader;
        case Tool::WalkForward: return window_.WfHeader;
        case Tool::Search: return window_.SearchHeader;
    }
    return window_.OptHeader;
}

Button* ResearchRuns::ButtonOf(Tool tool) const {
    switch (tool) {
        case Tool::Sweep: return window_.OptBarRunBtn;
        case Tool::WalkForward: return window_.WfRunBtn;
        case Tool::Search: return window_.SearchBtn;
    }
    return window_.OptBarRunBtn;
}

// The cast only lets the const query share Slot's switch; nothing is modified.
bool ResearchRuns::IsRunning(Tool tool) const { return const_cast<ResearchRuns*>(this)->Slot(tool) != nullptr; }

// Only requests the stop. The slot stays filled until RunAsync winds down, so IsRunning remains
// true meanwhile and another press returns true again.
bool ResearchRuns::CancelIfRunning(Tool tool) {
    const std::shared_ptr<std::stop_source>& slot = Slot(tool);
    if (!slot) return false;
    slot->request_stop();
    return true;
}

// Call it only when CancelIfRunning returned false: the slot is overwritten without stopping a run
// already in it. Only the address of resultType is passed on, so it must outlive the run.
void ResearchRuns::Start(Tool tool, std::shared_ptr<const ResearchJobRequest> request,
                         const ApiJsonTypeInfo& resultType, Render render, Options options) {
    // 5.
    auto source = std::make_shared<std::stop_source>();
    Slot(tool) = source;
    FireAndForget(
        RunAsync(tool, std::move(request), &resultType, std::move(render), std::move(options), std::move(source)));
}

void ResearchRuns::ShowProgress(Tool tool, const std::shared_ptr<std::stop_source>& source, double progress) {
    // A value posted before a cancellation or an account reload arrives after it: the header is no longer
    // this run's to write.
    if (Slot(tool) != source || source->stop_requested()) return;
    // At 0.42 the sweep's line reads "Optimizing on the server… 42%" in an English locale. While
    // the overlay is up, SetHeader makes this its caption and keeps the header hidden.
    window_.ResearchResults().SetHeader(HeaderOf(tool),
                                        StepsOf(tool).RunningText + QLatin1Char(' ') + WholePercent(progress));
}

// Parameters are taken by value, or as a pointer, because the coroutine outlives Start's call;
// references to Start's arguments would dangle after the first suspension.
QCoro::Task<> ResearchRuns::RunAsync(Tool tool, std::shared_ptr<const ResearchJobRequest> request,
                                     const ApiJsonTypeInfo* resultType, Render render, Options options,
                                     std::shared_ptr<std::stop_source> source) {
    const WindowLifetime::Token alive = window_.Lifetime().Watch();
    const Steps& steps = StepsOf(tool);
    const int generation = accountGeneration_;
    TextBlock* header = HeaderOf(tool);
    Button* button = ButtonOf(tool);
    ResearchResults& results = window_.ResearchResults();
    // 6.
    SetRunButtonState(button, true, steps.Label);
    // The text goes in before ShowToolLoading, which copies it into the overlay's caption.
    results.SetHeader(header, steps.RunningText);
    results.ShowToolLoading(header);
    window_.Results().SelectTab(QString::fromStdString(steps.ToolKey), true);
    // 7. Made here, on the UI thread: every value is posted back to it.
    QPointer<QObject> receiver = receiver_.get();
    // Holds the stop source weakly, so a client that keeps the callback does not keep the source
    // alive. When the lock fails, the run is over and the value is dropped.
    ResearchProgress progress = [this, alive, receiver, tool,
                                 weak = std::weak_ptr<std::stop_source>(source)](double value) {
        if (receiver.isNull()) return;
        QMetaObject::invokeMethod(
            receiver.data(),
            [this, alive, tool, weak, value] {
                // Checked before anything reached through this, since the post may be delivered
                // after the window has gone.
                if (alive.expired()) return;
                const std::shared_ptr<std::stop_source> current = weak.lock();
                if (current) ShowProgress(tool, current, value);
            },
            Qt::QueuedConnection);
    };
    // 8.
    std::shared_ptr<void> result;
    bool canceled = false;
    std::optional<QString> failure;
    // The handlers only record the outcome; the controls are touched further down, behind the
    // lifetime check. Cancellation is recognised by the exception, not by the token, so a result
    // that arrives despite a stop request is still rendered.
    try {
        auto run = client_->RunAsync(steps.Kind, request, *resultType, std::move(progress), source->get_token());
        result = co_await run;
    } catch (const OperationCanceledError&) {
        canceled = true;
    } catch (const ResearchJobException& error) {
        // A job error's message stands alone, while other exceptions get the tool's prefix. The
        // std::exception handler must stay last, or it would catch the types derived from it.
        failure = QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        failure = steps.FailurePrefix + QString::fromUtf8(error.what());
    }
    // The window went meanwhile: nothing of it is touched.
    if (alive.expired()) co_return;
    // The two flags are independent. After an account reload the slot still holds this source, so
    // the controls are reset but nothing is rendered. If another run has taken the slot, the
    // controls are left to that run.
    const bool current = Slot(tool) == source;
    const bool fresh = accountGeneration_ == generation;
    // 11 (before 9, for the walk-forward).
    if (fresh && result && options.RenderBeforeReset) render(result);
    // 9.
    if (current) {
        Slot(tool).reset();
        SetRunButtonState(button, false, steps.Label);
        // Hides the overlay before a canceled or failed line is written below, so SetHeader can
        // show that line in the header itself.
        results.HideToolLoading(header);
    }
    // 10.
    if (!fresh) co_return;
    if (result) {
        // 11.
        if (!options.RenderBeforeReset) render(result);
    } else if (canceled) {
        // 12.
        results.SetHeader(header, steps.CanceledText);
        // Tested first because the callback is optional, and calling an empty std::function
        // throws.
        if (options.OnNoResult) options.OnNoResult();
    } else if (failure) {
        // 13.
        results.SetHeader(header, *failure);
        if (options.OnNoResult) options.OnNoResult();
    }
    // 14. The source goes with the last of its holders.
}

void ResearchRuns::OnAccountReload() {
    // The generation moves first: a run that ends inside its cancellation already counts as outdated.
    ++accountGeneration_;
    // The slots are not cleared here: each run empties its own when it resumes, and that also
    // returns its button to idle.
    for (const auto* slot : {&sweepCancel_, &walkForwardCancel_, &searchCancel_}) {
        if (*slot) (*slot)->request_stop();
    }
    window_.Robustness().CancelRobustness();
    window_.PortfolioRunner().CancelPortfolioRun();
    // Comes after the stop requests and empties the headers, so a run that winds down later finds
    // no text to show again when it hides its overlay.
    window_.ResearchResults().ResetResearchTools();
}

}  // namespace tavlin
