/*
 * Turns a strategy condition into the styled text runs of its builder row, or into one plain
 * string. Runs appends in reading order: source, lower-cased operator, target, timeframe,
 * lookback. Plain joins the texts of those same runs, so a change in Runs shows up in both
 * readings. No state is kept between calls.
 */
#include "desktop/Views/MainWindow/features/strategy/ConditionText.h"

#include <QStringList>
#include <cmath>

#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionOperatorExtensions.h"
#include "desktop/Views/MainWindow/features/strategy/ResultTexts.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin {

namespace {

// Rows with these three operators show no target; an operator not named here is treated as
// comparing with one.
bool TakesTarget(ConditionOperator op) {
    return op != ConditionOperator::Rising && op != ConditionOperator::Falling && op != ConditionOperator::Fires;
}

// "+0.#;-0.#": one decimal at most, a sign before every value that does not round to zero.
QString SignedOffset(double percent) {
    // The sign is chosen after rounding: 0.04 becomes "0" and is returned bare, 2.0 becomes "+2"
    // and -1.5 becomes "-1.5".
    const QString digits = ResultTexts::Trimmed(std::abs(percent), 1);
    if (digits == QStringLiteral("0")) return digits;
    return (percent < 0 ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

}  // namespace

std::optional<TavlinTimeframe> ConditionText::ConditionTimeframeOf(const Condition& condition) {
    // The source's timeframe wins even when the target has a different one, so a row carries at
    // most one "@" run.
    if (condition.Source()->Timeframe()) return condition.Source()->Timeframe();
    if (condition.TargetSeries() && condition.TargetSeries()->Timeframe()) return condition.TargetSeries()->Timeframe();
    return std::nullopt;
}

std::vector<ConditionText::Run> ConditionText::Runs(const Condition& condition) {
    std::vector<Run> runs;
    runs.push_back({QString::fromStdString(condition.Source()->DisplayName()), "TextPrimary", 600});
    runs.push_back({QString::fromStdString(ConditionOperatorExtensions::ToDisplayName(condition.Operator())).toLower(),
                    "TextSecondary", 400});
    if (TakesTarget(condition.Operator())) {
        QString target;
        // The entry price takes precedence over a target series, and a fixed number comes last,
        // with a missing value read as 0. An offset of 1.5 gives "entry price +1.5%"; an offset of
        // 0 adds nothing.
        if (condition.TargetIsEntryPrice()) {
            target = QStringLiteral("entry price");
            if (condition.TargetOffsetPct() != 0) {
                target += QStringLiteral(" ") + SignedOffset(condition.TargetOffsetPct()) + QStringLiteral("%");
            }
        } else if (condition.TargetSeries()) {
            target = QString::fromStdString(condition.TargetSeries()->DisplayName());
        } else {
            target = ResultTexts::Trimmed(condition.TargetValue().value_or(0), 3);
        }
        runs.push_back({target, "TextPrimary", 600});
    }
    if (const auto timeframe = ConditionTimeframeOf(condition)) {
        runs.push_back({QStringLiteral("@") + QString::fromStdString(timeframe->Value()), "Brand", 600});
    }
    // A lookback of 0 adds no run; 5 bars in mode All read "(last 5, all)".
    if (condition.LookbackBars() > 0) {
        const QString mode =
            condition.LookbackMode() == LookbackMode::All ? QStringLiteral("all") : QStringLiteral("any");
        runs.push_back({QStringLiteral("(last %1, %2)").arg(condition.LookbackBars()).arg(mode), "TextSecondary", 400});
    }
    return runs;
}

QString ConditionText::Plain(const Condition& condition) {
    QStringList texts;
    for (const Run& run : Runs(condition)) texts << run.Text;
    return texts.join(QLatin1Char(' '));
}

}  // namespace tavlin
