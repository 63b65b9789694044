#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

class QObject;

namespace tavlin {

class ApiJsonTypeInfo;
class Button;
class IResearchJobClient;
class MainWindow;
class ResearchJobRequest;
class ResearchWindowRequest;
class Strategy;
class TextBlock;

// The research-run procedure of the drawer's three tools (optimisation sweep, walk-forward, condition
// search): the run button that turns into a cancel button, the loading overlay with the progress line,
// the call of the research-job client, the account-generation guard, the canceled and failed texts;
// and filling a research request from the open chart. Every flow stops at its next resumption once the
// window is gone (the window's lifetime guard); the jobs still running then are cancelled on the server.
// UI thread only.
class ResearchRuns {
public:
    enum class Tool { Sweep, WalkForward, Search };

    // The fixed values of one tool's run.
    struct Steps {
        std::string ToolKey;  // the tab selected, "opt"
        std::string Kind;     // "optimization"
        QString Label;        // the idle button's tooltip
        QString RunningText;
        QString CanceledText;
        QString FailurePrefix;
    };
    static const Steps& StepsOf(Tool tool);

    // What a finished run shows: the result record of the job's type.
    using Render = std::function<void(std::shared_ptr<void> result)>;
    struct Options {
        // The walk-forward shows its result before the button and overlay are reset.
        bool RenderBeforeReset = false;
        // Run after a canceled or failed run wrote its line (the sweep removes its rows).
        std::function<void()> OnNoResult;
    };

    ResearchRuns(MainWindow& window, std::shared_ptr<IResearchJobClient> client);
    // Cancels what still runs, so the server stops working for a window that is gone.
    ~ResearchRuns();
    ResearchRuns(const ResearchRuns&) = delete;
    ResearchRuns& operator=(const ResearchRuns&) = delete;

    // Replaces the client (tests script it).
    void UseClient(std::shared_ptr<IResearchJobClient> client) { client_ = std::move(client); }
    // The research-job client, for the jobs that run silently (the comparison, the timing robustness).
    std::shared_ptr<IResearchJobClient> Client() const { return client_; }

    // Idle: the play icon and the label as tooltip; running: the stop icon and "Cancel". No text.
    static void SetRunButtonState(Button* button, bool running, const QString& label);
    // The chart's strategy document, exchange (wire name), symbol, market (member name), timeframe and
    // first and last candle times; the chart must hold a candle.
    ResearchWindowRequest& FillWindowRequest(ResearchWindowRequest& request, const Strategy& strategy) const;

    // Whether the tool's cancellation slot holds a run.
    bool IsRunning(Tool tool) const;
    // Step 1: a press while the tool runs cancels its run; true when there was one.
    bool CancelIfRunning(Tool tool);
    // Steps 5 to 14 for a request built by the tool.
    void Start(Tool tool, std::shared_ptr<const ResearchJobRequest> request, const ApiJsonTypeInfo& resultType,
               Render render, Options options);

    // The account's data reloads: every running job is cancelled, the generation moves on (so nothing of
    // the runs shows), the research tools are reset.
    void OnAccountReload();
    int AccountGeneration() const { return accountGeneration_; }

    // The header, button and overlay of a tool.
    TextBlock* HeaderOf(Tool tool) const;
    Button* ButtonOf(Tool tool) const;

private:
    std::shared_ptr<std::stop_source>& Slot(Tool tool);
    QCoro::Task<> RunAsync(Tool tool, std::shared_ptr<const ResearchJobRequest> request,
                           const ApiJsonTypeInfo* resultType, Render render, Options options,
                           std::shared_ptr<std::stop_source> source);
    void ShowProgress(Tool tool, const std::shared_ptr<std::stop_source>& source, double progress);

    MainWindow& window_;
    std::shared_ptr<IResearchJobClient> client_;
    std::shared_ptr<std::stop_source> sweepCancel_;
    std::shared_ptr<std::stop_source> walkForwardCancel_;
    std::shared_ptr<std::stop_source> searchCancel_;
    int accountGeneration_ = 0;
    // Progress values are posted to it; posts still waiting when it goes are dropped.
    std::unique_ptr<QObject> receiver_;
};

}  // namespace tavlin
