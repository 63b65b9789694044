/*
 * Offers the add menus for overlays and lower panes, and shows the current ones as rows with a
 * remove button. The spec lists themselves live in the indicator setup, which the menus and rows
 * edit. Adding and removing take the same path: change the spec list, rebuild the rows, rebuild
 * the overlays or panes, then save the preferences.
 */
#include "desktop/Views/MainWindow/features/indicators/IndicatorFlyout.h"

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorKinds.h"
#include "desktop/Views/MainWindow/features/indicators/LayoutClearing.h"
#include "desktop/elements/PointerHooks.h"

namespace tavlin {

namespace {

TextBlock* EmptyText(const char* text) {
    auto* empty = new TextBlock(QString::fromUtf8(text));
    empty->setObjectName(QStringLiteral("IndicatorListEmpty"));
    empty->Foreground("TextSecondary").FontSize(13);
    return empty;
}

TextBlock* RowText(const QString& text) {
    auto* label = new TextBlock(text);
    label->setObjectName(QStringLiteral("IndicatorListText"));
    label->Foreground("TextPrimary").FontSize(14).Weight(600);
    return label;
}

// A row: its content in the first column, the remove button in the second.
Grid* ListRow(QWidget* content, std::function<void()> remove) {
    auto* row = new Grid();
    row->setObjectName(QStringLiteral("IndicatorListRow"));
    // The star column takes the spare width, which keeps the remove button at the right edge
    // whatever the length of the text.
    row->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    row->Place(content, 0, 0);
    row->Layout()->setAlignment(content, Qt::AlignVCenter | Qt::AlignLeft);
    Border* trash = UiKit::BuildTrashIcon(true, QStringLiteral("Remove indicator"), 15, 2.24, 2);
    OnPointerPressed(trash, [remove = std::move(remove)](QObject*, QEvent*) { remove(); });
    row->Place(trash, 0, 1);
    row->Layout()->setAlignment(trash, Qt::AlignVCenter);
    return row;
}

}  // namespace

IndicatorFlyout::IndicatorFlyout(MainWindow& window) : window_(window) {}

void IndicatorFlyout::OnAddOverlay() {
    struct Entry {
        OverlayKind Kind;
        int Period;
        double Std;
    };
    // Starting period and Std for each kind. Only Bb and St pass Std to their computation; for the
    // other kinds OverlayComponents ignores the 2.0.
    static const Entry entries[] = {{OverlayKind::Sma, 20, 2.0},
                                    {OverlayKind::Ema, 50, 2.0},
                                    {OverlayKind::Bb, 20, 2.0},
                                    {OverlayKind::Dc, 20, 2.0},
                                    {OverlayKind::St, 10, 3.0}};
    std::vector<UiKit::MenuItem> items;
    for (const Entry& e : entries) {
        // The action captures its entry by value, so it does not depend on the loop variable when
        // it is chosen later.
        items.push_back({IndicatorKinds::OverlayFullName(e.Kind), [this, e] { AddOverlay(e.Kind, e.Period, e.Std); }});
    }
    UiKit::ShowMenu(window_.AddOverlayBtn, items);
}

void IndicatorFlyout::OnAddOsc() {
    struct Entry {
        OscKind Kind;
        // SetOscParameters reads P2 and P3 for Macd and TavlinTide alone, so the other kinds carry
        // 0 there. Macd's 12, 26 and 9 become parameters 0, 1 and 2.
        int P1, P2, P3;
    };
    // The Tide pane comes last, whatever its number.
    static const Entry entries[] = {
        {OscKind::Rsi, 14, 0, 0},      {OscKind::Macd, 12, 26, 9},     {OscKind::Mfi, 14, 0, 0},
        {OscKind::StochRsi, 14, 0, 0}, {OscKind::Cmf, 20, 0, 0},       {OscKind::Mfw, 60, 0, 0},
        {OscKind::Atr, 14, 0, 0},      {OscKind::Rvol, 20, 0, 0},      {OscKind::Adx, 14, 0, 0},
        {OscKind::Stoch, 14, 0, 0},    {OscKind::TavlinTide, 9, 12, 3}};
    std::vector<UiKit::MenuItem> items;
    for (const Entry& e : entries) {
        items.push_back({IndicatorKinds::OscFullName(e.Kind), [this, e] { AddOsc(e.Kind, e.P1, e.P2, e.P3); }});
    }
    UiKit::ShowMenu(window_.AddOscBtn, items);
}

void IndicatorFlyout::AddOverlay(OverlayKind kind, int period, double std) {
    IndicatorSetup& setup = window_.Indicators();
    auto spec = std::make_shared<OverlaySpec>();
    spec->Kind = kind;
    spec->Period = period;
    spec->Std = std;
    // The colour is chosen before the new spec joins the list, so the choice is based on the
    // existing overlays only.
    spec->Color = IndicatorKinds::NextOverlayColor(setup.Overlays());
    spec->Tf.reset();
    // The list takes over this pointer; spec is null from here on.
    setup.Overlays().push_back(std::move(spec));
    RenderOverlayList();
    window_.Overlays().ApplyOverlays();
    setup.SaveIndicatorPrefs();
}

void IndicatorFlyout::AddOsc(OscKind kind, int p1, int p2, int p3) {
    IndicatorSetup& setup = window_.Indicators();
    auto spec = std::make_shared<OscSpec>();
    spec->Kind = kind;
    spec->P1 = p1;
    spec->P2 = p2;
    spec->P3 = p3;
    // Nothing looks for duplicates: adding Rsi twice gives two specs, each with its own row.
    setup.Oscillators().push_back(std::move(spec));
    RenderOscList();
    window_.Panes().BuildOscPanes();
    setup.SaveIndicatorPrefs();
}

void IndicatorFlyout::RenderOverlayList() {
    StackPanel* host = window_.OverlayHost;
    // This also runs from the remove handler of a row in this very host, so the pressed row must
    // not be destroyed until that handler has returned.
    ClearLayoutLater(host->Layout());
    const IndicatorSetup::OverlayList& overlays = window_.Indicators().Overlays();
    if (overlays.empty()) {
        host->Add(EmptyText("No overlays \u2014 click + Add."));
        return;
    }
    for (const auto& spec : overlays) host->Add(OverlayListRow(spec));
}

void IndicatorFlyout::RenderOscList() {
    StackPanel* host = window_.OscHost;
    ClearLayoutLater(host->Layout());
    const IndicatorSetup::OscList& oscillators = window_.Indicators().Oscillators();
    if (oscillators.empty()) {
        host->Add(EmptyText("No lower panes \u2014 click + Add."));
        return;
    }
    for (const auto& spec : oscillators) host->Add(OscListRow(spec));
}

QWidget* IndicatorFlyout::OverlayListRow(const std::shared_ptr<OverlaySpec>& spec) {
    auto* content = new StackPanel(Qt::Horizontal);
    auto* dot = new Border();
    dot->setObjectName(QStringLiteral("IndicatorListDot"));
    // A spec without a colour and a colour that cannot be parsed end the same way: the dot takes
    // the first palette colour.
    const auto colour = spec->Color ? IndicatorKinds::ParseColor(*spec->Color) : std::nullopt;
    dot->Width(10).Height(10).CornerRadius(5).Background(
        colour.value_or(QColor(IndicatorKinds::IndicatorPalette()[0])));
    content->AddWithMargin(dot, {0, 0, 7, 0}, Qt::AlignVCenter);
    // Period 20 on timeframe "4h" gives the short name followed by "20 @4h". Std is not part of
    // the text, so two Bb rows that differ only in Std read the same.
    QString text = IndicatorKinds::OverlayShortName(spec->Kind) + QLatin1Char(' ') + QString::number(spec->Period);
    if (spec->Tf) text += QStringLiteral(" @") + *spec->Tf;
    content->Add(RowText(text), Qt::AlignVCenter);
    // A shared pointer in the handler would keep a removed spec alive for as long as its row
    // exists.
    const std::weak_ptr<OverlaySpec> weak = spec;
    return ListRow(content, [this, weak] {
        // The locked pointer keeps the spec alive while the list drops its own reference, so the
        // raw pointer passed to RemoveOverlay stays valid during the call.
        const std::shared_ptr<OverlaySpec> live = weak.lock();
        // If the spec is gone or was not removed, nothing is redrawn or saved.
        if (!live || !window_.Indicators().RemoveOverlay(live.get())) return;
        RenderOverlayList();
        window_.Overlays().ApplyOverlays();
        window_.Indicators().SaveIndicatorPrefs();
    });
}

QWidget* IndicatorFlyout::OscListRow(const std::shared_ptr<OscSpec>& spec) {
    const std::weak_ptr<OscSpec> weak = spec;
    // The label is built once from the spec's present values, so a later change of its parameters
    // shows only after RenderOscList runs again.
    return ListRow(RowText(IndicatorKinds::OscLabel(*spec)), [this, weak] {
        const std::shared_ptr<OscSpec> live = weak.lock();
        // Same guard as for overlays, but a successful removal rebuilds the lower panes.
        if (!live || !window_.Indicators().RemoveOsc(live.get())) return;
        RenderOscList();
        window_.Panes().BuildOscPanes();
        window_.Indicators().SaveIndicatorPrefs();
    });
}

}  // namespace tavlin
