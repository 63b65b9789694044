/*
 * Turns a list of optional symbols into a row of coin icons. StackAssets does the reduction to
 * distinct assets and takes its resolver as an argument, so it needs no window; CoinStack passes
 * it the window's resolver and lays out the result.
 */
#include "desktop/Views/MainWindow/features/portfolio/PortfolioCoinStack.h"

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/controls/CoinIconView.h"

namespace tavlin {

std::vector<QString> PortfolioCoinStack::StackAssets(const std::vector<std::optional<std::string>>& symbols,
                                                     const ResolveAsset& resolve) {
    std::vector<QString> assets;
    for (const std::optional<std::string>& symbol : symbols) {
        if (!symbol || QString::fromStdString(*symbol).trimmed().isEmpty()) continue;
        const QString asset = QString::fromStdString(resolve(symbol));
        bool seen = false;
        // The comparison ignores case and the first spelling is kept: resolved assets BTC, btc,
        // ETH give BTC, ETH.
        for (const QString& a : assets) seen = seen || a.compare(asset, Qt::CaseInsensitive) == 0;
        if (!seen) assets.push_back(asset);
    }
    return assets;
}

QWidget* PortfolioCoinStack::CoinStack(MainWindow& window, const std::vector<std::optional<std::string>>& symbols,
                                       double size) {
    // 1.
    auto* stack = new StackPanel(Qt::Horizontal);
    stack->setObjectName(QStringLiteral("CoinStack"));
    // 2.
    const std::vector<QString> assets = StackAssets(symbols, [&window](const std::optional<std::string>& symbol) {
        return window.Live().ResolveBaseAsset(symbol);
    });
    // 3. Each icon overlaps the next by a quarter.
    for (std::size_t i = 0; i < assets.size() && i < MaxIcons; ++i) {
        // The negative right margin pulls the next icon back over this one: at size 20 it is -5.
        stack->AddWithMargin(CoinIconView::Create(assets[i], size, window.CoinIcons()), {0, 0, -size / 4, 0},
                             Qt::AlignVCenter);
    }
    // 4.
    if (assets.size() > MaxIcons) {
        // Counts distinct assets, not symbols: with 8 assets, six icons are drawn and the text is
        // "+2".
        auto* more = new TextBlock(QStringLiteral("+") + QString::number(assets.size() - MaxIcons));
        more->setObjectName(QStringLiteral("CoinStackMore"));
        more->Foreground("TextSecondary").FontSize(11);
        stack->AddWithMargin(more, {10, 0, 0, 0}, Qt::AlignVCenter);
    }
    // The stretch takes the spare width, keeping the icons packed at the left.
    stack->AddStretch();
    return stack;
}

}  // namespace tavlin
