/*
 * Narrows and orders saved portfolios for a list, and builds the short texts shown with each. Its
 * functions keep no state and change nothing they are given: the view is a filtered copy, which is
 * then sorted in place.
 */
#include "desktop/Views/MainWindow/features/portfolio/PortfolioListOrder.h"

#include <QLocale>
#include <algorithm>
#include <limits>

#include "client_core/text/NumberFormats.h"

namespace tavlin {

std::vector<SavedPortfolio> PortfolioListOrder::ApplyPortfolioView(const std::vector<SavedPortfolio>& portfolios,
                                                                   const std::string& filter, int sort) {
    const QString wanted = QString::fromStdString(filter).trimmed();
    std::vector<SavedPortfolio> shown;
    for (const SavedPortfolio& p : portfolios) {
        if (wanted.isEmpty() || QString::fromStdString(p.Name).contains(wanted, Qt::CaseInsensitive)) {
            shown.push_back(p);
        }
    }
    // A missing return becomes minus infinity when sorting downwards and plus infinity when
    // sorting upwards, so it lands last both ways: none, 0.05, -0.02 gives 0.05, -0.02, none or
    // -0.02, 0.05, none.
    static constexpr double inf = std::numeric_limits<double>::infinity();
    switch (sort) {
        case Name:
            std::stable_sort(shown.begin(), shown.end(), [](const SavedPortfolio& a, const SavedPortfolio& b) {
                return QString::fromStdString(a.Name).compare(QString::fromStdString(b.Name), Qt::CaseInsensitive) < 0;
            });
            break;
        case ReturnHighToLow:
            std::stable_sort(shown.begin(), shown.end(), [](const SavedPortfolio& a, const SavedPortfolio& b) {
                return a.Return.value_or(-inf) > b.Return.value_or(-inf);
            });
            break;
        case ReturnLowToHigh:
            std::stable_sort(shown.begin(), shown.end(), [](const SavedPortfolio& a, const SavedPortfolio& b) {
                return a.Return.value_or(inf) < b.Return.value_or(inf);
            });
            break;
        // Recent and unknown sort values keep the order in which the portfolios came in.
        default: break;
    }
    return shown;
}

QString PortfolioListOrder::CardCaption(const SavedPortfolio& portfolio) {
    // A null item list counts as no items, giving "0 strategies" and 0% allocated.
    const std::size_t count = portfolio.Items ? portfolio.Items->size() : 0;
    double allocated = 0;
    if (portfolio.Items) {
        for (const PortfolioItemDto& item : *portfolio.Items) allocated += item.Pct;
    }
    return QString::number(count) + (count == 1 ? QStringLiteral(" strategy") : QStringLiteral(" strategies")) +
           QString::fromUtf8(" \u00B7 $") + NumberFormats::FormatPrice(portfolio.Capital) +
           QString::fromUtf8(" \u00B7 ") + QLocale::c().toString(allocated, 'f', 0) + QStringLiteral("% allocated");
}

QString PortfolioListOrder::ReturnText(const std::optional<double>& value) {
    // The test is for presence, not for zero: a return of 0 is formatted as a percentage.
    return value ? NumberFormats::FormatSignedPercent(*value, 1) : QString::fromUtf8("\u2014");
}

}  // namespace tavlin
