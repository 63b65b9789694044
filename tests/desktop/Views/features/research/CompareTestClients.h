#pragma once

// Research-job clients for the silent jobs' tests: each answers after a delay of its own (optionally
// deaf to cancellation), or fails, and records what it was asked.
#include <QCoro/QCoroTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client_core/async/OperationCanceledError.h"
#include "client_core/research/IResearchJobClient.h"
#include "client_core/research/ResearchJobException.h"

namespace tavlin::testing {

class TimedClient : public IResearchJobClient {
public:
    struct Answer {
        std::chrono::milliseconds Delay{0};
        std::function<std::shared_ptr<void>()> Make;  // none: fails
        bool IgnoresCancel = false;
        std::string Failure;          // the failure's text
        bool ResearchFailure = true;  // a ResearchJobException, else a plain runtime error
    };
    struct Call {
        std::string Kind;
        std::shared_ptr<const ResearchJobRequest> Request;
    };

    // The answers of one kind in call order; the last one serves every later call. Other kinds fail.
    explicit TimedClient(std::vector<Answer> answers, std::string kind = "compare")
        : kind_(std::move(kind)), answers_(std::move(answers)) {}

    using IResearchJobClient::RunAsync;
    QCoro::Task<std::shared_ptr<void>> RunAsync(std::string kind, std::shared_ptr<const ResearchJobRequest> request,
                                                const ApiJsonTypeInfo&, ResearchProgress,
                                                std::stop_token cancel) override {
        calls_.push_back({kind, request});
        if (kind != kind_) throw ResearchJobException("Nothing scripted for " + kind + ".");
        const std::size_t index = CallsOf(kind_) - 1;
        const Answer answer = answers_.at(std::min(index, answers_.size() - 1));
        if (answer.Delay.count() > 0) {
            auto wait = QCoro::sleepFor(answer.Delay);
            co_await wait;
        }
        if (cancel.stop_requested() && !answer.IgnoresCancel) throw OperationCanceledError();
        if (!answer.Make) {
            if (answer.ResearchFailure) throw ResearchJobException(answer.Failure);
            throw std::runtime_error(answer.Failure);
        }
        co_return answer.Make();
    }

    const std::vector<Call>& Calls() const { return calls_; }
    std::size_t CallsOf(const std::string& kind) const {
        std::size_t n = 0;
        for (const Call& c : calls_) n += c.Kind == kind ? 1 : 0;
        return n;
    }

private:
    std::string kind_;
    std::vector<Answer> answers_;
    std::vector<Call> calls_;
};

}  // namespace tavlin::testing
