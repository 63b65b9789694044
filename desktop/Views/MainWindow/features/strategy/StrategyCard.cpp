/*
 * Builds a strategy's card as a border around a three-column grid: coin, text, delete icon.
 * BuildStrategyCard does the assembly, taking the tags from StrategyTags and the strength bar from
 * ScoreRow, and wires the pointer handlers last. The strategy is read only during the build and no
 * handler keeps it, so later changes to it do not reach a finished card. Selection works
 * differently: it is a callback, asked once for the first look and then handed to the hover
 * wiring.
 */
#include "desktop/Views/MainWindow/features/strategy/StrategyCard.h"

#include <QColor>
#include <QEvent>
#include <QMouseEvent>
#include <algorithm>

#include "client_core/account/SavedStrategy.h"
#include "client_core/text/NumberFormats.h"
#include "core/enums/EnumInfo.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/chart/MarketTags.h"
#include "desktop/Views/MainWindow/features/strategy/StrategyDirection.h"
#include "desktop/controls/CoinIconView.h"
#include "desktop/elements/HoverHooks.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

// White with zero alpha. Qt::transparent has black channels instead, which would give a dark tint
// if the two ends were blended channel by channel.
const QColor Transparent(255, 255, 255, 0);

// The bar's length at strength 100, so a strength of 50 gives 60.
constexpr double TrackWidth = 120;

// An example without a description, or with an empty one, falls back to the display label like a
// saved strategy.
QString LabelTooltip(const SavedStrategy& strategy) {
    if (strategy.IsExample && strategy.Description && !strategy.Description->empty()) {
        return QString::fromStdString(strategy.Name) + QString::fromUtf8(" \u2014 example\n\n") +
               QString::fromStdString(*strategy.Description);
    }
    return QString::fromStdString(strategy.DisplayLabel());
}

// Strength must hold a value, as it is dereferenced unchecked; the caller tests it first. Return
// may be missing.
QWidget* ScoreRow(const SavedStrategy& strategy) {
    auto* row = new StackPanel(Qt::Horizontal);
    row->setObjectName(QStringLiteral("StrategyScoreRow"));
    auto* track = new Border();
    track->setObjectName(QStringLiteral("StrategyScoreTrack"));
    track->Width(TrackWidth).Height(4).Background("WhiteHair").CornerRadius(2);
    track->ChildAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const double strength = static_cast<double>(*strategy.Strength);
    auto* bar = track->SetChild(new Border());
    bar->setObjectName(QStringLiteral("StrategyScoreBar"));
    // Strength 75 gives a width of 90. Strength 1 would give 1.2 and is raised to 2, so even the
    // weakest score leaves a visible sliver.
    bar->Width(std::max(2.0, strength / 100 * TrackWidth)).Height(4).CornerRadius(2);
    bar->Background(ThemeManager::ScoreColor(strength));
    row->Add(track, Qt::AlignVCenter);
    // A return of exactly zero counts as a gain. A missing return picks red, which does not show
    // because its text is empty.
    const bool gain = strategy.Return && *strategy.Return >= 0;
    auto* value = new TextBlock(strategy.Return ? NumberFormats::FormatSignedPercent(*strategy.Return, 1) : QString());
    value->setObjectName(QStringLiteral("StrategyReturn"));
    value->Foreground(gain ? "AccentGreen" : "AccentRed").FontSize(10).Weight(600);
    row->AddWithMargin(value, {8, 0, 0, 0}, Qt::AlignVCenter);
    row->AddStretch();
    return row;
}

}  // namespace

// Null stands for "no tags", so callers must test the result before placing it.
StackPanel* StrategyCard::StrategyTags(const SavedStrategy& strategy) {
    const bool futures = MarketTags::IsFuturesMarket(EnumToString(strategy.Market));
    const bool isShort = StrategyDirection(strategy) == TradeDirection::Short;
    if (!futures && !isShort && !strategy.IsExample) return nullptr;
    auto* tags = new StackPanel(Qt::Horizontal);
    tags->setObjectName(QStringLiteral("StrategyTags"));
    tags->Spacing(4);
    if (futures) tags->Add(MarketTags::FuturesTag(), Qt::AlignVCenter);
    if (isShort) tags->Add(MarketTags::SmallTag(QStringLiteral("SHORT")), Qt::AlignVCenter);
    if (strategy.IsExample) tags->Add(MarketTags::SmallTag(QStringLiteral("EXAMPLE")), Qt::AlignVCenter);
    return tags;
}

// Both brushes are set either way, so a call with false fully undoes an earlier true. The border's
// thickness is left alone.
void StrategyCard::ApplySelectedLook(Border* card, bool selected) {
    card->Background(selected ? ColorRef("SelectedPill") : ColorRef(Transparent));
    card->BorderBrush(selected ? ColorRef("WhiteHair") : ColorRef(Transparent));
    card->update();
}

Border* StrategyCard::BuildStrategyCard(MainWindow& window, const SavedStrategy& strategy, Options options) {
    auto* card = new Border();
    card->setObjectName(QStringLiteral("StrategyCard"));
    // A selectable card keeps its 1-wide border even while unselected, merely transparent, so its
    // content does not shift when the selection changes.
    card->CornerRadius(6).Padding({8, 6, 8, 6}).BorderThickness(options.IsSelected ? 1 : 0);
    auto* grid = card->SetChild(new Grid());
    grid->Columns({{GridLength::Auto()}, {GridLength::Star()}, {GridLength::Auto()}});

    // Left: the coin.
    const QString coin = QString::fromStdString(window.Live().ResolveBaseAsset(strategy.Symbol));
    grid->PlaceWithMargin(CoinIconView::Create(coin, 24, window.CoinIcons()), 0, 0, {0, 0, 8, 0}, Qt::AlignVCenter);

    // Middle: the title row, then the score row or the scoring note.
    auto* middle = grid->PlaceWithMargin(new StackPanel(Qt::Vertical), 0, 1, {}, Qt::AlignVCenter);
    middle->Spacing(4);
    auto* title = middle->Add(new Grid());
    // The label has the star column, so a long name is cut with an ellipsis while the tags and
    // timeframe keep their full width.
    title->Columns({{GridLength::Auto()}, {GridLength::Star()}, {GridLength::Auto()}, {GridLength::Auto()}});
    if (options.IsSelected) {
        Path* dot = ResultsPanel::UnsavedDot();
        dot->setObjectName(QStringLiteral("StrategyUnsavedDot"));
        dot->hide();
        title->PlaceWithMargin(dot, 0, 0, ResultsPanel::UnsavedDotMargin, Qt::AlignVCenter);
        // A later card for the same id replaces the entry. The QPointer turns null when the mark
        // is destroyed, so the map may outlive the card.
        if (options.UnsavedDots != nullptr) (*options.UnsavedDots)[strategy.Id] = dot;
    }
    auto* label = title->PlaceWithMargin(new TextBlock(QString::fromStdString(strategy.DisplayLabel())), 0, 1, {},
                                         Qt::AlignVCenter);
    label->setObjectName(QStringLiteral("StrategyLabel"));
    label->Foreground("TextPrimary").FontSize(12).Weight(600).CharacterEllipsis();
    label->setToolTip(LabelTooltip(strategy));
    if (StackPanel* tags = StrategyTags(strategy)) title->PlaceWithMargin(tags, 0, 2, {6, 0, 0, 0}, Qt::AlignVCenter);
    TextBlock* timeframe = UiKit::Caption(QString::fromStdString(strategy.Timeframe.Value()), {8, 0, 0, 0});
    timeframe->setObjectName(QStringLiteral("StrategyTimeframe"));
    title->PlaceWithMargin(timeframe, 0, 3, {}, Qt::AlignVCenter);
    // An existing score wins over the scoring note. Without either, the card has just its title
    // row.
    if (strategy.Strength) {
        middle->Add(ScoreRow(strategy));
    } else if (strategy.IsExample && window.SavedStrategies().IsExampleBeingScored(strategy.Id)) {
        auto* calculating = new TextBlock(QString::fromUtf8("Calculating results\u2026"));
        calculating->setObjectName(QStringLiteral("StrategyCalculating"));
        calculating->Foreground("TextSecondary").FontSize(10);
        middle->Add(calculating);
    }

    // Right: the delete icon of the edit mode.
    const bool muted = options.DeleteTooltip.has_value();
    Border* trash = UiKit::BuildTrashIcon(muted, options.DeleteTooltip.value_or(QStringLiteral("Delete")), 15, 2.24, 2);
    grid->PlaceWithMargin(trash, 0, 2, {6, 0, 0, 0}, Qt::AlignVCenter);
    // The edit mode sets the starting visibility; with a delete tooltip, the hover handlers below
    // then take over.
    trash->setVisible(options.EditMode);
    // The callback is copied into the handler because options ends with this function. Accepting
    // the event marks the press as handled by the icon rather than the card.
    OnPointerPressed(trash, [onDelete = options.OnDelete](QObject*, QEvent* e) {
        e->accept();
        if (onDelete) onDelete();
    });
    if (muted) {
        OnPointerEntered(card, [trash](QObject*, QEvent*) { trash->show(); });
        OnPointerExited(card, [trash](QObject*, QEvent*) { trash->hide(); });
    }

    // Calling an empty std::function throws, so a card without the callback gets one that answers
    // false.
    const std::function<bool()> selected = options.IsSelected ? options.IsSelected : [] { return false; };
    ApplySelectedLook(card, selected());
    // A card that is not interactive gets no click or hover look, but its delete icon still works.
    if (options.Interactive) {
        card->setCursor(Qt::PointingHandCursor);
        OnPointerPressed(card, [onClick = options.OnClick](QObject*, QEvent* e) {
            if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return;
            if (onClick) onClick();
        });
        UiKit::WireHover(card, selected);
    }
    return card;
}

}  // namespace tavlin
