#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tavlin {

class MainWindow;

// A row of overlapping coin icons for a set of symbols: one per base asset (the first of each, any
// case), at most six, then "+n" for the rest. The PORTFOLIOS cards and the run history show one.
struct PortfolioCoinStack {
    static constexpr std::size_t MaxIcons = 6;
    using ResolveAsset = std::function<std::string(const std::optional<std::string>&)>;

    // The base assets of the symbols that are not blank, each once, in order.
    static std::vector<QString> StackAssets(const std::vector<std::optional<std::string>>& symbols,
                                            const ResolveAsset& resolve);
    static QWidget* CoinStack(MainWindow& window, const std::vector<std::optional<std::string>>& symbols, double size);
};

}  // namespace tavlin
