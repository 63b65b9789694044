/*
 * Does the arithmetic and comparisons behind a portfolio's allocations and keeps no state between
 * calls. ConfigKey and IsDirty take the shares by value and pass them through OrderById, so the
 * order of rows and digits beyond the fourth decimal make no difference to either.
 */
#include "desktop/Views/MainWindow/features/portfolio/PortfolioAllocation.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace tavlin {

namespace {

// 12.34567 becomes 12.3457, for example.
double Round4(double value) { return std::round(value * 10000) / 10000; }

QLocale KeyLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// The sort is stable, so shares with the same id keep their given order.
void OrderById(std::vector<PortfolioAllocation::Share>& shares) {
    for (auto& share : shares) share.second = Round4(share.second);
    std::stable_sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

int PortfolioAllocation::RowPercent(double percent) {
    // clamp would let NaN through, and converting NaN to int is undefined. Infinity becomes 0 here
    // as well, not 100.
    if (!std::isfinite(percent)) return 0;
    // With the default rounding mode 12.5 gives 12 and 13.5 gives 14.
    return static_cast<int>(std::clamp(std::nearbyint(percent), 0.0, 100.0));
}

bool PortfolioAllocation::IsOverAllocated(double total) { return total > 100.0001; }

PortfolioAllocation::FreeCash PortfolioAllocation::FreeCashOf(double total) {
    const QLocale invariant = QLocale::c();
    // A total of 110 reads "Over-allocated by 10%"; exactly 100 still reads "Free cash: 0%".
    if (total > 100) {
        return {QStringLiteral("Over-allocated by ") + invariant.toString(total - 100, 'f', 0) +
                    QString::fromUtf8("% \u2014 reduce a slider"),
                true};
    }
    return {QStringLiteral("Free cash: ") + invariant.toString(100 - total, 'f', 0) + QStringLiteral("%"), false};
}

// In an English locale, b at 40 and a at 60 on a capital of 500 give "a:60|b:40@500".
std::string PortfolioAllocation::ConfigKey(std::vector<Share> shares, std::optional<double> capital) {
    OrderById(shares);
    const QLocale locale = KeyLocale();
    QString key;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        if (i > 0) key += QLatin1Char('|');
        key += QString::fromStdString(shares[i].first) + QLatin1Char(':') +
               locale.toString(shares[i].second, 'g', QLocale::FloatingPointShortest);
    }
    key += QLatin1Char('@') + locale.toString(capital.value_or(0), 'g', QLocale::FloatingPointShortest);
    return key.toStdString();
}

bool PortfolioAllocation::IsDirty(std::vector<Share> shares, std::optional<double> capital,
                                  const std::optional<SavedPortfolio>& loaded) {
    // 1.
    OrderById(shares);
    // 2.
    if (!loaded) return !shares.empty();
    // 3.
    if (std::abs(loaded->Capital - capital.value_or(0)) > 0.0001) return true;
    // 4.
    std::vector<Share> saved;
    if (loaded->Items) {
        for (const PortfolioItemDto& item : *loaded->Items) {
            if (item.Pct > 0 && !item.StrategyId.empty()) saved.emplace_back(item.StrategyId, item.Pct);
        }
    }
    // Both lists now have the same order, so they can be compared position by position.
    OrderById(saved);
    // 5.
    if (saved.size() != shares.size()) return true;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i].first != shares[i].first || std::abs(saved[i].second - shares[i].second) > 0.0001) return true;
    }
    return false;
}

}  // namespace tavlin
