/*
 * Turns the numbers of a portfolio result into display text, with a brush name beside each of the
 * headline figures. The functions are stateless and leave most number formatting to shared
 * helpers, adding only the signs, units and edge cases of this tab.
 */
#include "desktop/Views/MainWindow/features/portfolio/PortfolioResultTexts.h"

#include <QLocale>
#include <cmath>

#include "client_core/text/NumberFormats.h"
#include "desktop/Views/MainWindow/features/shell/UiKit.h"
#include "desktop/Views/MainWindow/features/strategy/ResultTexts.h"

namespace tavlin {

std::vector<ResultsViews::MetricEntry> PortfolioResultTexts::MetricEntries(const PortfolioJobResult& r) {
    // The brush follows the sign only for the total return; the drawdown is red whatever its
    // value.
    return {
        {QStringLiteral("Total Return"), NumberFormats::FormatSignedPercent(r.TotalReturn, 2),
         UiKit::SignBrush(r.TotalReturn)},
        {QStringLiteral("Sharpe"), ResultTexts::FormatRatio(r.SharpeRatio), "TextPrimary"},
        {QStringLiteral("Sortino"), ResultTexts::FormatRatio(r.SortinoRatio), "TextPrimary"},
        {QStringLiteral("Max Drawdown"), ResultTexts::Percent(r.MaxDrawdown, 2), "AccentRed"},
        {QStringLiteral("Final Capital"), ResultTexts::FormatDollars(r.FinalCapital), "TextPrimary"},
        {QStringLiteral("Win Rate"), ResultTexts::Percent(r.WinRate, 0), "TextPrimary"},
        {QStringLiteral("Total Trades"), QString::number(r.TotalTrades), "TextPrimary"},
        {QStringLiteral("Free Cash"), FreeCashShare(r.FreeCapital, r.InitialCapital), "TextPrimary"},
    };
}

QString PortfolioResultTexts::FreeCashShare(double free, double initial) {
    // The guard avoids a division by zero. 2,500 free of 10,000 gives the fraction 0.25, shown as
    // 25 percent.
    return ResultTexts::Percent(initial > 0 ? free / initial : 0, 0);
}

QString PortfolioResultTexts::AllocationCell(double allocated, double percent) {
    return QStringLiteral("$") + NumberFormats::FormatPrice(allocated) + QStringLiteral(" (") +
           QLocale::c().toString(percent, 'f', 0) + QStringLiteral("%)");
}

QString PortfolioResultTexts::ContributionText(double dollars) {
    // Halves away from zero, as the whole-dollar pattern rounds.
    const double whole = std::round(dollars);
    // The sign is chosen after rounding, so -0.4 becomes "$0" and not "-$0", while -56.7 becomes
    // "-$57". NaN and infinity also read "$0".
    if (whole == 0 || !std::isfinite(whole)) return QStringLiteral("$0");
    const QString digits = ResultTexts::Fixed(std::abs(whole), 0, true);
    return (whole > 0 ? QStringLiteral("+$") : QStringLiteral("-$")) + digits;
}

}  // namespace tavlin
