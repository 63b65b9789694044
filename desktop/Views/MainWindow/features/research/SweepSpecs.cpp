/*
 * Turns the rows of the sweep grid into request parameters, and turns parameter and objective
 * names into the texts shown to the user. Select does the first part; the label functions search
 * the constant tables of SweepTables.h, and a name with no entry there is shown as it stands. No
 * state is kept between calls, so they can come in any order.
 */
#include "desktop/Views/MainWindow/features/research/SweepSpecs.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/enums/EnumInfo.h"
#include "desktop/Views/MainWindow/features/research/SweepTables.h"

namespace tavlin {

namespace {

const SweepParameter* FindParameter(const std::string& key) {
    for (const SweepParameter& p : SweepParameters) {
        if (p.Key == key) return &p;
    }
    return nullptr;
}

// "0.##": at most two decimals, none written when they are zero.
QString Number(double value) {
    const QLocale locale;
    QString text = locale.toString(value, 'f', 2);
    const QString point = locale.decimalPoint();
    // Trimming stops at the decimal point, so the zeros of the whole part survive: 20.00 becomes
    // 20, and 2.50 becomes 2.5.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    // A tiny negative such as -0.001 rounds to zero but keeps its sign, which is dropped here.
    if (text == QStringLiteral("-0")) text = QStringLiteral("0");
    return text;
}

}  // namespace

std::vector<OptimizationParameterDto> SweepSpecs::Select(const std::vector<GridRow>& rows) {
    std::vector<OptimizationParameterDto> specs;
    for (const GridRow& row : rows) {
        if (!row.On) continue;
        OptimizationParameterDto spec;
        spec.Name = row.Key;
        spec.Min = row.Min.value_or(1);
        // Raising Max to Min keeps the range from running backwards: Min 15 with an empty Max
        // sends 15 to 15, not 15 to 10.
        spec.Max = std::max(spec.Min, row.Max.value_or(10));
        spec.Step = row.Step.value_or(1);
        // A NaN step is no step at all: it sends the smallest one too.
        if (!(spec.Step >= 0.1)) spec.Step = 0.1;
        specs.push_back(std::move(spec));
    }
    return specs;
}

QString SweepSpecs::Summary(const std::vector<OptimizationParameterDto>& parameters) {
    QStringList parts;
    for (const OptimizationParameterDto& p : parameters) {
        const SweepParameter* known = FindParameter(p.Name);
        const QString label = known != nullptr ? QString::fromUtf8(known->Label.data(), known->Label.size())
                                               : QString::fromStdString(p.Name);
        // The unit follows the upper bound only, so a stop-loss from 1 to 20 reads "Stop-Loss
        // 1–20%".
        const QString unit = known != nullptr ? QString::fromUtf8(known->Unit.data(), known->Unit.size()) : QString();
        parts << label + QLatin1Char(' ') + Number(p.Min) + QString::fromUtf8("–") + Number(p.Max) + unit;
    }
    return parts.join(QString::fromUtf8(" × "));
}

QString SweepSpecs::ParamLabel(const std::string& name) {
    const SweepParameter* known = FindParameter(name);
    if (known == nullptr || known->Label.empty()) return QString::fromStdString(name);
    return QString::fromUtf8(known->Label.data(), known->Label.size());
}

std::optional<OptimizationTarget> SweepSpecs::ParseTarget(const std::string& target) {
    for (const auto& [value, name] : EnumInfo<OptimizationTarget>::Members) {
        if (name == target) return value;
    }
    return std::nullopt;
}

QString SweepSpecs::TargetLabel(const std::string& target) {
    const std::optional<OptimizationTarget> parsed = ParseTarget(target);
    // The text is resolved in two steps, name to member and member to label: "SharpeRatio" gives
    // "Sharpe". A member without a dropdown entry falls through to the last return.
    if (!parsed) return QString::fromStdString(target);
    for (const SweepObjective& objective : SweepObjectives) {
        if (objective.Target == *parsed) return QString::fromUtf8(objective.Label.data(), objective.Label.size());
    }
    return QString::fromStdString(target);
}

int SweepSpecs::ObjectiveIndex(OptimizationTarget target) {
    for (std::size_t i = 0; i < SweepObjectives.size(); ++i) {
        if (SweepObjectives[i].Target == target) return static_cast<int>(i);
    }
    // 0 is also the place of the first objective, so a caller cannot tell an absent target from
    // TotalReturn.
    return 0;
}

}  // namespace tavlin
