#pragma once

#include <QString>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "desktop/elements/ColorRef.h"

namespace tavlin {

class Grid;
class IRankedMetrics;
class Path;
class TextBlock;

// The metric columns of the sweep and condition-search tables as controls: the seven sortable header
// cells with their sort marks, and the seven metric cells of a row.
class MetricHeaders {
public:
    struct Cell {
        TextBlock* Text = nullptr;
        Path* Icon = nullptr;
    };
    using Cells = std::map<std::string, Cell>;
    using SortAction = std::function<void(const std::string& key)>;

    static constexpr const char* NeutralGeometry =
        "M11.349 4.759 Q12 4 12.651 4.759 L17.349 10.241 Q18 11 17 11 H7 Q6 11 6.651 10.241 Z M11.349 19.241 Q12 20 "
        "12.651 19.241 L17.349 13.759 Q18 13 17 13 H7 Q6 13 6.651 13.759 Z";
    static constexpr const char* AscendingGeometry =
        "M11.334 8.498 Q12 7.5 12.666 8.498 L17.334 15.502 Q18 16.5 16.8 16.5 H7.2 Q6 16.5 6.666 15.502 Z";
    static constexpr const char* DescendingGeometry =
        "M11.334 15.502 Q12 16.5 12.666 15.502 L17.334 8.498 Q18 7.5 16.8 7.5 H7.2 Q6 7.5 6.666 8.498 Z";

    // Builds the seven headers into columns 2 to 8 once; nothing when the cells exist.
    static void EnsureMetricHeaders(Grid* header, Cells& cells, const SortAction& sort);
    static void StyleSortHeader(TextBlock* text, Path* icon, const std::string& key,
                                const std::optional<std::string>& sortKey, bool descending);
    // The text and colour of the seven metric cells, in column order.
    struct CellText {
        QString Text;
        ColorRef Brush;
    };
    static std::array<CellText, 7> MetricCellTexts(const IRankedMetrics& metrics);
    // The seven metric cells of a row from column `first` on.
    static void RenderMetricCells(Grid* row, const IRankedMetrics& metrics, int first);
    // The profit factor as shown: "∞" when infinite, else "0.00" in the current culture.
    static QString ProfitFactorText(double value);
    // The drawdown as shown: "0.0%" in the current culture.
    static QString DrawdownText(double value);
};

}  // namespace tavlin
