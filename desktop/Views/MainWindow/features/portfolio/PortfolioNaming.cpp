/*
 * Makes and checks portfolio names against the saved ones. The automatic name and the typed name
 * pass through one case-insensitive comparison, so both follow the same idea of a clash.
 */
#include "desktop/Views/MainWindow/features/portfolio/PortfolioNaming.h"

#include <QString>

namespace tavlin {

namespace {

bool Clashes(const std::string& candidate, const std::optional<std::string>& exceptId,
             const std::vector<SavedPortfolio>& portfolios) {
    const QString wanted = QString::fromStdString(candidate);
    for (const SavedPortfolio& p : portfolios) {
        // Leaves out the portfolio being renamed, which may then keep its own name or change only
        // its case.
        if (exceptId && p.Id == *exceptId) continue;
        if (QString::fromStdString(p.Name).compare(wanted, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace

std::string PortfolioNaming::Trimmed(const std::string& name) {
    return QString::fromStdString(name).trimmed().toStdString();
}

std::string PortfolioNaming::UniqueAutoPortfolioName(std::size_t count, const std::optional<std::string>& exceptId,
                                                     const std::vector<SavedPortfolio>& portfolios) {
    const std::string base = "Portfolio \xC2\xB7 " + std::to_string(count) + " strategies";
    if (!Clashes(base, exceptId, portfolios)) return base;
    // Ends because the list is finite and each number gives a new name. With the base and "(2)"
    // taken, the result ends in "(3)".
    for (int n = 2;; ++n) {
        std::string candidate = base + " (" + std::to_string(n) + ")";
        if (!Clashes(candidate, exceptId, portfolios)) return candidate;
    }
}

std::optional<std::string> PortfolioNaming::ValidatePortfolioName(const std::string& name,
                                                                  const std::optional<std::string>& exceptId,
                                                                  const std::vector<SavedPortfolio>& portfolios) {
    // The trimmed text is not handed back, so a caller that stores the name has to trim it too.
    const std::string trimmed = Trimmed(name);
    if (trimmed.empty()) return std::nullopt;
    if (Clashes(trimmed, exceptId, portfolios)) return std::string(TakenText);
    // No value means no objection, both here and for a blank name.
    return std::nullopt;
}

}  // namespace tavlin
