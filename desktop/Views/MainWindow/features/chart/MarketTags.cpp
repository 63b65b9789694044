/*
 * Builds the small pills shown beside a market's symbol and decides which market text counts as
 * futures. Each pill is a new widget made without a parent, so the caller has to place it.
 */
#include "desktop/Views/MainWindow/features/chart/MarketTags.h"

#include <QColor>

#include "core/enums/EnumInfo.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

bool MarketTags::IsFuturesMarket(std::optional<std::string_view> marketType) {
    if (!marketType) return false;
    const QString text = QString::fromUtf8(marketType->data(), static_cast<qsizetype>(marketType->size()));
    if (text.trimmed().isEmpty()) return false;
    // ParseMarket falls back to Spot for a name it cannot place, but here a text such as "swap"
    // counts as futures.
    return !text.contains(QLatin1String("spot"), Qt::CaseInsensitive);
}

std::string MarketTags::MarketDataText(TavlinExchange exchange) { return "Market Data: " + EnumToString(exchange); }

Border* MarketTags::FuturesTag() {
    auto* tag = new Border();
    // The last colour value is alpha: 0x33 is 51 of 255, a fifth, so the pill is a faint wash
    // behind the full amber text.
    tag->Background(QColor(0xFF, 0xB7, 0x4D, 0x33)).CornerRadius(3).Padding({4, 2, 4, 0});
    auto* text = tag->SetChild(new TextBlock(QStringLiteral("FUT")));
    text->Foreground(QColor(0xFF, 0xB7, 0x4D)).FontSize(9).Weight(700);
    text->setAlignment(Qt::AlignCenter);
    return tag;
}

Border* MarketTags::SmallTag(const QString& label) {
    auto* tag = new Border();
    tag->Background("SelectedPill").BorderBrush("WhiteHair").BorderThickness(1).CornerRadius(3).Padding({5, 0, 5, 0});
    auto* text = tag->SetChild(new TextBlock(label));
    text->Foreground("TextSecondary").FontSize(9).Weight(600);
    text->setAlignment(Qt::AlignCenter);
    // Shifted a pixel down, where the small capitals sit centred to the eye.
    text->setContentsMargins(0, InterfaceScale::ToPixelsRounded(1), 0, 0);
    return tag;
}

}  // namespace tavlin
