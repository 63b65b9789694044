#pragma once

#include <QPointer>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "client_core/account/SavedPortfolio.h"
#include "client_core/account/SavedStrategy.h"
#include "client_core/logging/Logger.h"

class QWidget;

namespace tavlin {

class Border;
class IAccountData;
class MainWindow;

// The saved portfolios of the open account and the PORTFOLIOS list that shows them: the list (in its
// "Recent" order), read from and written to the account's item store (written only once read for the
// open account), the ids written into items stored with a name only, and the cards with their coin
// stacks, return, caption, highlight and delete icon, narrowed by the filter and ordered by the sort.
// UI thread only.
class PortfolioLibrary {
public:
    struct Card {
        QPointer<Border> Frame;
        std::string PortfolioId;
        QPointer<QWidget> Dot;
    };

    PortfolioLibrary(MainWindow& window, IAccountData& accounts, Logger log);

    const std::vector<SavedPortfolio>& Portfolios() const { return portfolios_; }
    std::vector<SavedPortfolio>& EditPortfolios() { return portfolios_; }
    const SavedPortfolio* Find(const std::string& id) const;

    void ReloadPortfolios();
    void PersistPortfolios();
    void BackfillPortfolioStrategyIds();
    const SavedStrategy* ResolvePortfolioStrategy(const PortfolioItemDto& item) const;
    // The stored return of the portfolio with that id (none: nothing changes), then stored and listed.
    void StoreReturn(const std::string& id, double totalReturn);

    void BuildPortfolioList();
    QWidget* BuildPortfolioCoinStack(const SavedPortfolio& portfolio);
    void HighlightPortfolioCards();
    bool IsLoadedPortfolioSelected(const std::string& id) const;

    void OnPortfolioFilter(const QString& text);
    void OnPortfolioSort();
    void OnPortfolioSearchToggle();

    const std::vector<Card>& PortfolioCards() const { return cards_; }
    int PortfolioSort() const { return sort_; }
    const std::string& PortfolioFilterText() const { return filterText_; }

private:
    Border* BuildCard(const SavedPortfolio& portfolio, bool editMode);

    MainWindow& window_;
    IAccountData& accounts_;
    Logger log_;
    std::vector<SavedPortfolio> portfolios_;
    std::vector<Card> cards_;
    std::string filterText_;
    int sort_ = 0;
};

}  // namespace tavlin
