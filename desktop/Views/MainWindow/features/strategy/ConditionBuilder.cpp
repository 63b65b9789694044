/*
 * Keeps the entry and exit rules as two lists of groups and redraws every card from those lists
 * after a change, so the lists are the truth and the widgets are disposable. The exception is the
 * one form widget, which outlives the cards and is parked before each redraw, then handed to the
 * card it belongs to. In the form, a choice in one combo refreshes the rows that depend on it:
 * indicator, component, operator, target type, then target. Saving reads the form back into an
 * immutable condition that is stored in a group. WireBuilder has to run before anything renders,
 * because it creates the parking widget.
 */
#include "desktop/Views/MainWindow/features/strategy/ConditionBuilder.h"

#include <QComboBox>
#include <QLayout>
#include <algorithm>
#include <cmath>

#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionOperatorExtensions.h"
#include "backtesting/strategy/model/ConditionTargetType.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/strategy/BacktestRun.h"
#include "desktop/Views/MainWindow/features/strategy/ConditionText.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/IconView.h"
#include "desktop/theme/StyleClasses.h"
#include "desktop/theme/ThemeManager.h"
#include "indicators/catalogue/SeriesRef.h"

namespace tavlin {

namespace {

// The position in this array is the row in CbTargetType, so it has to keep the same order as
// TargetKindLabels. Row 1, "entry price", is read as kTargetKinds[1], EntryPrice.
const ConditionTargetType kTargetKinds[] = {ConditionTargetType::Value, ConditionTargetType::EntryPrice,
                                            ConditionTargetType::Indicator};

// These three operators look at the source series alone, so they have no right-hand side. The form
// hides its target rows for them, and OnBuilderAdd builds them without reading the target fields.
bool TakesTarget(ConditionOperator op) {
    return op != ConditionOperator::Rising && op != ConditionOperator::Falling && op != ConditionOperator::Fires;
}

// An empty stepper counts as 0.
double Read(const TavlinStepper* stepper) {
    const auto value = stepper->Value();
    return value ? value->ToDouble() : 0.0;
}

int ReadWhole(const TavlinStepper* stepper) {
    // Truncates toward zero and then clamps before the cast, because casting a double outside the
    // int range is undefined. So 20.9 gives 20, -3.7 gives -3 and 3000000000 gives 2147483647.
    const double value = std::trunc(Read(stepper));
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

void SetWhole(TavlinStepper* stepper, int value) { stepper->SetValue(Decimal::FromInteger(value)); }

// The key an indicator combo's item stands for (the item shows its short name).
QString SelectedKey(const QComboBox* combo) {
    return combo->currentIndex() < 0 ? QString() : combo->currentData().toString();
}

// An unknown key makes findData return -1, which leaves the combo with no selection. For
// CbIndicator this means OnBuilderAdd returns without storing anything.
void SelectKey(QComboBox* combo, const std::string& key) {
    combo->setCurrentIndex(combo->findData(QString::fromStdString(key)));
}

// Clearing a combo and adding its first item both change the current index and so emit signals.
// Callers hold a Suppress around this and then call the next refresh step themselves.
void FillItems(QComboBox* combo, const std::vector<std::string>& items) {
    combo->clear();
    for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(items.empty() ? -1 : 0);
}

// The component of a series as the component combo lists it (its display name, else its saved name).
void SelectComponent(QComboBox* combo, const SeriesRef& series) {
    // When neither name is listed the combo keeps its selection, which after a refresh is the
    // first component.
    int index = combo->findText(QString::fromStdString(series.ComponentDisplayName()));
    if (index < 0) index = combo->findText(QString::fromStdString(series.Component()));
    if (index >= 0) combo->setCurrentIndex(index);
}

// Prefers what the combo shows and otherwise takes the key's first component, so a series can be
// built even when the combo has no selection. The result is empty only if the combo's text is
// empty or the key has no components.
QString ComponentFor(const QComboBox* combo, const std::string& key) {
    if (combo->currentIndex() >= 0) return combo->currentText();
    const std::vector<std::string> components = ConditionTemplate::GetComponents(key);
    return components.empty() ? QString() : QString::fromStdString(components.front());
}

// The colour can be a theme name such as "TextSecondary" or a concrete QColor, as both convert to
// ColorRef.
TextBlock* Label(const QString& text, ColorRef colour, double size, int weight) {
    auto* block = new TextBlock(text);
    block->Foreground(std::move(colour)).FontSize(size).Weight(weight);
    return block;
}

// A small framed word in the given colour: ALL, ANY, AND, OR, IF.
Border* LogicPill(const QString& text, const QColor& colour) {
    auto* pill = new Border();
    pill->Background("ChartBg").BorderBrush(colour).BorderThickness({1, 1, 1, 1}).CornerRadius(4).Padding({6, 3, 6, 1});
    auto* label = pill->SetChild(Label(text, colour, 10, 700));
    label->setAlignment(Qt::AlignVCenter);
    // A fixed policy holds the pill at its own size hint, so a wider or taller grid cell doesn't
    // stretch the frame.
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

QString Goal(bool isEntry) { return isEntry ? QStringLiteral("enter a trade") : QStringLiteral("exit the trade"); }

// The header and footer of a group card both use this strip, so they share one height and
// background.
Border* Band(QWidget* content) {
    auto* band = new Border();
    band->Background("CardRaised").Padding({8, 0, 8, 0}).Height(25);
    band->SetChild(content);
    return band;
}

}  // namespace

// Sets the flag for the life of the scope, so the form's change handlers keep still while code fills it.
struct ConditionBuilder::Suppress {
    // Remembers the earlier value instead of assuming false. If a guard is opened inside another,
    // the inner one ends with the flag still true and the handlers stay quiet until the outer one
    // ends.
    explicit Suppress(ConditionBuilder& builder) : flag(builder.suppress_), previous(flag) { flag = true; }
    ~Suppress() { flag = previous; }
    bool& flag;
    bool previous;
};

// Only the rule lists are set up here, and no widget is touched. Rendering has to wait for
// WireBuilder.
ConditionBuilder::ConditionBuilder(MainWindow& window) : window_(window) { ResetConditionGroups(); }

const std::vector<QString>& ConditionBuilder::TargetKindLabels() {
    static const std::vector<QString> labels{QStringLiteral("a fixed value"), QStringLiteral("entry price"),
                                             QStringLiteral("another indicator")};
    return labels;
}

// A new entry group needs all of its conditions while a new exit group needs just one. The sides
// start with the same split in ResetConditionGroups.
ConditionBuilder::GroupPtr ConditionBuilder::NewGroup(bool isEntry) {
    auto group = std::make_shared<ConditionGroup>();
    group->Logic = isEntry ? ConditionLogic::And : ConditionLogic::Or;
    return group;
}

// Meant to run once: each further call would connect the handlers again and create another parking
// widget. The combos are filled first and hooked afterwards, and the first refresh is then called
// by hand, since no signal has started it.
void ConditionBuilder::WireBuilder() {
    parking_ = new QWidget(&window_);
    parking_->setObjectName(QStringLiteral("BuilderParking"));
    parking_->hide();
    {
        Suppress quiet(*this);
        // Source and target offer the same palette. The visible text is the short name and the
        // item data is the key, which is what SelectedKey returns and SelectKey searches for.
        for (QComboBox* combo :
             {static_cast<QComboBox*>(window_.CbIndicator), static_cast<QComboBox*>(window_.CbTargetIndicator)}) {
            combo->clear();
            for (const std::string& key : ConditionTemplate::PaletteKeys()) {
                combo->addItem(QString::fromStdString(ConditionTemplate::ShortNameFor(key)),
                               QString::fromStdString(key));
            }
            combo->setCurrentIndex(0);
        }
        window_.CbTargetType->clear();
        for (const QString& label : TargetKindLabels()) window_.CbTargetType->addItem(label);
        window_.CbTargetType->setCurrentIndex(0);
        window_.CbLookbackMode->clear();
        // These two words are also matched as text when a condition is saved or loaded, so a
        // change here has to be made in OnBuilderAdd and FillFormFromCondition too.
        window_.CbLookbackMode->addItems({QStringLiteral("Any"), QStringLiteral("All")});
        window_.CbLookbackMode->setCurrentIndex(0);
        window_.CbCondTimeframe->clear();
        // "Chart" is not a timeframe but the row for having none. SelectedConditionTimeframe turns
        // it into an empty optional, and FillFormFromCondition selects it for a condition without
        // its own timeframe.
        window_.CbCondTimeframe->addItem(QStringLiteral("Chart"));
        for (const TavlinTimeframe& timeframe : TavlinTimeframe::All()) {
            window_.CbCondTimeframe->addItem(QString::fromStdString(timeframe.Value()));
        }
        window_.CbCondTimeframe->setCurrentIndex(0);
    }
    // The flag is tested when the signal arrives, not when it is connected, so one connection
    // serves both user choices and silent filling. With window_ as the context object, Qt drops
    // the connections when the window is destroyed.
    const auto hook = [this](QComboBox* combo, void (ConditionBuilder::*refresh)()) {
        QObject::connect(combo, &QComboBox::currentIndexChanged, &window_, [this, refresh](int) {
            if (!suppress_) (this->*refresh)();
        });
    };
    // Each handler enters the cascade at its own level, and the refresh methods call onward from
    // there. The lookback mode and condition timeframe have no hook, because no other row depends
    // on them and they are read when the condition is saved.
    hook(window_.CbIndicator, &ConditionBuilder::RefreshIndicatorRows);
    hook(window_.CbComponent, &ConditionBuilder::RefreshOperators);
    hook(window_.CbOperator, &ConditionBuilder::RefreshTargetTypeRow);
    hook(window_.CbTargetType, &ConditionBuilder::RefreshTargetRows);
    hook(window_.CbTargetIndicator, &ConditionBuilder::RefreshTargetIndicatorRows);
    RefreshIndicatorRows();
    RenderConditionGroups();
}

// An open form survives this redraw: its target group is unchanged, so that group's new card takes
// the form again.
void ConditionBuilder::OnAddEntryGroup() {
    entryGroups_.push_back(NewGroup(true));
    RenderConditionGroups();
}

void ConditionBuilder::OnAddExitGroup() {
    exitGroups_.push_back(NewGroup(false));
    RenderConditionGroups();
}

void ConditionBuilder::OpenNewConditionForm(const GroupPtr& group, bool isEntry) {
    formTarget_ = group;
    formIsEntry_ = isEntry;
    // With no condition being edited, GroupCard puts the form in a card after the group's
    // conditions, and OnBuilderAdd appends rather than replaces.
    editing_.reset();
    window_.BuilderAddBtn->setText(QStringLiteral("Add"));
    window_.BuilderTitle->setText(isEntry ? QStringLiteral("NEW ENTRY CONDITION")
                                          : QStringLiteral("NEW EXIT CONDITION"));
    {
        Suppress quiet(*this);
        for (QComboBox* combo :
             {static_cast<QComboBox*>(window_.CbIndicator), static_cast<QComboBox*>(window_.CbTargetType),
              static_cast<QComboBox*>(window_.CbTargetIndicator), static_cast<QComboBox*>(window_.CbLookbackMode),
              static_cast<QComboBox*>(window_.CbCondTimeframe)}) {
            combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
        }
        // The values are only a starting point. RefreshIndicatorRows below replaces the period
        // with the selected indicator's default, while the target value and the lookback stay at
        // 0, and a lookback of 0 means none.
        SetWhole(window_.NudPeriod, 20);
        SetWhole(window_.NudTargetValue, 0);
        SetWhole(window_.NudTargetPeriod, 20);
        SetWhole(window_.NudLookback, 0);
    }
    RefreshIndicatorRows();
    // Has to be set before rendering, because GroupCard checks it together with formTarget_ to
    // decide which card receives the form.
    formOpen_ = true;
    RenderConditionGroups();
}

void ConditionBuilder::OpenEditConditionForm(const GroupPtr& group, bool isEntry, const ConditionPtr& condition) {
    formTarget_ = group;
    formIsEntry_ = isEntry;
    // Holds the very pointer stored in the group, since the slot is later found by pointer
    // identity. Conditions are const, so an update puts a new object in that slot and the old one
    // is never altered.
    editing_ = condition;
    window_.BuilderAddBtn->setText(QStringLiteral("Update"));
    window_.BuilderTitle->setText(isEntry ? QStringLiteral("EDIT ENTRY CONDITION")
                                          : QStringLiteral("EDIT EXIT CONDITION"));
    FillFormFromCondition(*condition);
    formOpen_ = true;
    RenderConditionGroups();
}

void ConditionBuilder::RefreshIndicatorRows() {
    if (window_.CbIndicator->currentIndex() < 0) return;
    const std::string key = SelectedKey(window_.CbIndicator).toStdString();
    window_.PeriodRow->setVisible(ConditionTemplate::HasParameters(key));
    // Set even when the row is hidden, because OnBuilderAdd reads the period without checking
    // whether its row is shown. This also overwrites whatever was typed for the previous
    // indicator.
    SetWhole(window_.NudPeriod, ConditionTemplate::DefaultPeriod(key));
    // Each extra is a label with its default value, and the first two are used. One extra shows
    // only the NudP2 row; two extras put the second in NudP3 as well.
    const auto extras = ConditionTemplate::GetExtraPeriods(key);
    window_.ExtraP1Row->setVisible(!extras.empty());
    window_.ExtraP2Row->setVisible(extras.size() >= 2);
    if (!extras.empty()) {
        window_.ExtraP1Label->setText(QString::fromStdString(extras[0].first));
        SetWhole(window_.NudP2, extras[0].second);
    }
    if (extras.size() >= 2) {
        window_.ExtraP2Label->setText(QString::fromStdString(extras[1].first));
        SetWhole(window_.NudP3, extras[1].second);
    }
    const std::vector<std::string> components = ConditionTemplate::GetComponents(key);
    {
        // Without the guard, clearing and refilling the list would run RefreshOperators on a
        // half-filled combo. The call at the end runs it once on the finished list.
        Suppress quiet(*this);
        FillItems(window_.CbComponent, components);
    }
    // A single component needs no choice, so its row is hidden. The combo still has it selected,
    // and ComponentFor reads it from there.
    window_.ComponentRow->setVisible(components.size() > 1);
    RefreshOperators();
}

void ConditionBuilder::RefreshOperators() {
    if (window_.CbIndicator->currentIndex() < 0) return;
    const std::string key = SelectedKey(window_.CbIndicator).toStdString();
    const std::string component =
        window_.CbComponent->currentIndex() >= 0 ? window_.CbComponent->currentText().toStdString() : std::string();
    std::vector<std::string> names;
    // The operators on offer depend on the component as well as the indicator. The list is rebuilt
    // and its first entry selected, so an operator chosen earlier is lost and a saved one must be
    // selected after this step.
    for (ConditionOperator op : ConditionTemplate::GetOperators(key, component)) {
        names.push_back(ConditionOperatorExtensions::ToDisplayName(op));
    }
    {
        Suppress quiet(*this);
        FillItems(window_.CbOperator, names);
    }
    RefreshTargetTypeRow();
}

void ConditionBuilder::RefreshTargetTypeRow() {
    // No selected operator is treated like one without a target, so all the target rows are
    // hidden.
    bool target = false;
    if (window_.CbOperator->currentIndex() >= 0) {
        target =
            TakesTarget(ConditionOperatorExtensions::FromDisplayName(window_.CbOperator->currentText().toStdString()));
    }
    if (target) {
        window_.TargetTypeRow->setVisible(true);
        RefreshTargetRows();
        return;
    }
    window_.TargetTypeRow->setVisible(false);
    window_.TargetValueRow->setVisible(false);
    window_.TargetIndRow->setVisible(false);
}

void ConditionBuilder::RefreshTargetRows() {
    // An unselected combo has index -1, which the clamp turns into row 0, a fixed value.
    // OnBuilderAdd uses the same rule, so what is shown and what is saved agree.
    const ConditionTargetType kind = kTargetKinds[std::clamp(window_.CbTargetType->currentIndex(), 0, 2)];
    // A fixed value and an entry-price offset share one stepper and differ only in its label. The
    // number stays as it is when the kind changes: a 5 entered as a value becomes an offset of 5
    // percent.
    window_.TargetValueRow->setVisible(kind != ConditionTargetType::Indicator);
    window_.TargetIndRow->setVisible(kind == ConditionTargetType::Indicator);
    if (kind == ConditionTargetType::Value) window_.TargetValueLabel->setText(QStringLiteral("Value"));
    if (kind == ConditionTargetType::EntryPrice) {
        window_.TargetValueLabel->setText(QStringLiteral("Entry-Price Offset %  (−3 = SL, +5 = TP)"));
    }
    if (kind == ConditionTargetType::Indicator) RefreshTargetIndicatorRows();
}

void ConditionBuilder::RefreshTargetIndicatorRows() {
    if (window_.CbTargetIndicator->currentIndex() < 0) return;
    const std::string key = SelectedKey(window_.CbTargetIndicator).toStdString();
    window_.TargetIndPeriodRow->setVisible(ConditionTemplate::HasParameters(key));
    // Puts back the target's default period on every call, so a saved period has to be written
    // after this has run. A target offers no extra periods, and OnBuilderAdd passes none for it.
    SetWhole(window_.NudTargetPeriod, ConditionTemplate::DefaultPeriod(key));
    const std::vector<std::string> components = ConditionTemplate::GetComponents(key);
    {
        Suppress quiet(*this);
        FillItems(window_.CbTargetComponent, components);
    }
    window_.CbTargetComponent->setVisible(components.size() > 1);
}

// Works down the cascade in the form's own order: select silently, refresh the dependent rows,
// then write the saved values over the defaults that the refresh put in. If the default period is
// 14 and the condition has 50, the stepper goes to 14 and then to 50. Writing 50 before the
// refresh would lose it.
void ConditionBuilder::FillFormFromCondition(const Condition& c) {
    {
        Suppress quiet(*this);
        SelectKey(window_.CbIndicator, c.Source()->TypeFullName());
    }
    RefreshIndicatorRows();
    const SeriesRef::Periods periods = c.Source()->GetPeriods();
    {
        Suppress quiet(*this);
        // isHidden tells whether the row itself was hidden. isVisible would not do, because it is
        // also false for every row while the form sits under the hidden parking widget.
        if (!window_.PeriodRow->isHidden()) SetWhole(window_.NudPeriod, periods.First);
        // The second and third periods are optional in the series. When one is absent, the default
        // set by the refresh stays.
        if (!window_.ExtraP1Row->isHidden() && periods.Second) SetWhole(window_.NudP2, *periods.Second);
        if (!window_.ExtraP2Row->isHidden() && periods.Third) SetWhole(window_.NudP3, *periods.Third);
        SelectComponent(window_.CbComponent, *c.Source());
    }
    // Runs after the component is selected, because another component may offer other operators.
    // Only then can the saved operator be looked up in the list.
    RefreshOperators();
    {
        Suppress quiet(*this);
        window_.CbOperator->setCurrentIndex(window_.CbOperator->findText(
            QString::fromStdString(ConditionOperatorExtensions::ToDisplayName(c.Operator()))));
    }
    RefreshTargetTypeRow();
    {
        Suppress quiet(*this);
        // Lookback and timeframe apply to every operator, so they are filled before the early
        // return for operators without a target.
        SetWhole(window_.NudLookback, c.LookbackBars());
        window_.CbLookbackMode->setCurrentIndex(window_.CbLookbackMode->findText(
            c.LookbackMode() == LookbackMode::All ? QStringLiteral("All") : QStringLiteral("Any")));
        const auto timeframe = ConditionText::ConditionTimeframeOf(c);
        window_.CbCondTimeframe->setCurrentIndex(window_.CbCondTimeframe->findText(
            timeframe ? QString::fromStdString(timeframe->Value()) : QStringLiteral("Chart")));
    }
    if (!TakesTarget(c.Operator())) return;
    // The entry-price flag comes first, because such a condition is built with no target series.
    // Without that test it would fall through to Value.
    const ConditionTargetType kind = c.TargetIsEntryPrice() ? ConditionTargetType::EntryPrice
                                     : c.TargetSeries()     ? ConditionTargetType::Indicator
                                                            : ConditionTargetType::Value;
    {
        Suppress quiet(*this);
        // Turns the kind back into its combo row through its position in kTargetKinds, so
        // Indicator gives row 2.
        const auto* row = std::find(std::begin(kTargetKinds), std::end(kTargetKinds), kind);
        window_.CbTargetType->setCurrentIndex(static_cast<int>(row - std::begin(kTargetKinds)));
    }
    RefreshTargetRows();
    if (kind == ConditionTargetType::Value) {
        // Fifteen significant digits drop the tail of the binary double, so a stored 0.1 comes
        // back as 0.1 and not as 0.1000000000000000055. A missing target value is shown as 0.
        window_.NudTargetValue->SetValue(Decimal::Parse(QString::number(c.TargetValue().value_or(0), 'g', 15)));
    } else if (kind == ConditionTargetType::EntryPrice) {
        window_.NudTargetValue->SetValue(Decimal::Parse(QString::number(c.TargetOffsetPct(), 'g', 15)));
    } else {
        {
            Suppress quiet(*this);
            SelectKey(window_.CbTargetIndicator, c.TargetSeries()->TypeFullName());
        }
        // RefreshTargetRows has already filled these rows for the indicator selected before. This
        // second pass rebuilds them for the saved one, so that its period and component have the
        // right rows to go into.
        RefreshTargetIndicatorRows();
        Suppress quiet(*this);
        if (!window_.TargetIndPeriodRow->isHidden()) {
            SetWhole(window_.NudTargetPeriod, c.TargetSeries()->GetPeriods().First);
        }
        SelectComponent(window_.CbTargetComponent, *c.TargetSeries());
    }
}

std::optional<TavlinTimeframe> ConditionBuilder::SelectedConditionTimeframe() const {
    const QString text =
        window_.CbCondTimeframe->currentIndex() >= 0 ? window_.CbCondTimeframe->currentText() : QString();
    if (text.isEmpty() || text == QStringLiteral("Chart")) return std::nullopt;
    // The combo's rows were filled from Value(), so the text goes back through Parse.
    return TavlinTimeframe::Parse(text.toStdString());
}

void ConditionBuilder::OnBuilderAdd() {
    // Without an indicator or an operator nothing is stored, and the form stays open as it was.
    if (window_.CbIndicator->currentIndex() < 0 || window_.CbOperator->currentIndex() < 0) return;
    const std::string key = SelectedKey(window_.CbIndicator).toStdString();
    const ConditionOperator op =
        ConditionOperatorExtensions::FromDisplayName(window_.CbOperator->currentText().toStdString());
    const int period = ReadWhole(window_.NudPeriod);
    // A hidden row may still hold a number from an indicator chosen earlier. Passing an empty
    // optional keeps that leftover out of the new series.
    const std::optional<int> second =
        window_.ExtraP1Row->isHidden() ? std::nullopt : std::optional<int>(ReadWhole(window_.NudP2));
    const std::optional<int> third =
        window_.ExtraP2Row->isHidden() ? std::nullopt : std::optional<int>(ReadWhole(window_.NudP3));
    const std::string component = ComponentFor(window_.CbComponent, key).toStdString();
    // The one timeframe goes into both the source and the target series, so the two sides of a
    // comparison are read on the same timeframe.
    const std::optional<TavlinTimeframe> timeframe = SelectedConditionTimeframe();
    const SeriesRefPtr source = ConditionTemplate::BuildSeriesRef(key, period, component, second, third, timeframe);

    ConditionPtr condition;
    if (op == ConditionOperator::Fires) {
        condition = Condition::Fires(source);
    } else if (op == ConditionOperator::Rising || op == ConditionOperator::Falling) {
        condition = Condition::Trend(source, op == ConditionOperator::Rising);
    } else {
        const ConditionTargetType kind = kTargetKinds[std::clamp(window_.CbTargetType->currentIndex(), 0, 2)];
        if (kind == ConditionTargetType::Value) {
            condition = Condition::Compare(source, op, Read(window_.NudTargetValue));
        } else if (kind == ConditionTargetType::EntryPrice) {
            // An entry-price target has no series: the flag marks the kind, and the last argument
            // is the offset in percent.
            condition = std::make_shared<Condition>(source, op, nullptr, true, Read(window_.NudTargetValue));
        } else {
            QString targetKey = SelectedKey(window_.CbTargetIndicator);
            // With no target indicator selected, the comparison falls back to the "Price" series.
            if (targetKey.isEmpty()) targetKey = QStringLiteral("Price");
            const std::string target = targetKey.toStdString();
            const SeriesRefPtr targetSeries = ConditionTemplate::BuildSeriesRef(
                target, ReadWhole(window_.NudTargetPeriod),
                ComponentFor(window_.CbTargetComponent, target).toStdString(), std::nullopt, std::nullopt, timeframe);
            condition = std::make_shared<Condition>(source, op, targetSeries, false, 0.0);
        }
    }
    const int bars = ReadWhole(window_.NudLookback);
    // Zero or a negative number leaves the condition without a lookback. Otherwise WithLookback
    // returns a condition carrying the lookback, and that one is stored in place of the plain one.
    if (bars > 0) {
        const bool all = window_.CbLookbackMode->currentIndex() >= 0 &&
                         window_.CbLookbackMode->currentText() == QStringLiteral("All");
        condition = condition->WithLookback(bars, all ? LookbackMode::All : LookbackMode::Any);
    }

    GroupPtr destination = formTarget_;
    // With no target group the condition goes to the first group of its side. Taking front()
    // relies on neither side ever being empty, which ResetConditionGroups, SetGroups and
    // RemoveGroup each preserve.
    if (!destination) destination = (formIsEntry_ ? entryGroups_ : exitGroups_).front();
    auto& conditions = destination->Conditions;
    if (editing_) {
        // An update keeps the condition's place in the group, and with it its connector word. If
        // the condition was removed while its form was open, it is no longer found and the new
        // version goes to the end.
        const auto at = std::find(conditions.begin(), conditions.end(), editing_);
        if (at != conditions.end()) {
            *at = condition;
        } else {
            conditions.push_back(condition);
        }
        editing_.reset();
    } else {
        conditions.push_back(condition);
    }
    formOpen_ = false;
    RenderAndRun();
}

void ConditionBuilder::OnBuilderCancel() {
    // Dropping both pointers makes the form forget its group and condition. The lists were never
    // touched by the open form, so there is nothing to undo and no backtest to run.
    editing_.reset();
    formTarget_.reset();
    formOpen_ = false;
    RenderConditionGroups();
}

// The form is a child of the card that shows it, and Qt deletes children with their parent. It has
// to move out before RenderSide schedules the old cards for deletion, or it would be destroyed
// with them.
void ConditionBuilder::DetachBuilderHost() {
    Border* host = window_.BuilderHost;
    if (host->parentWidget() != parking_) host->setParent(parking_);
}

void ConditionBuilder::ShowForm(bool open) { window_.BuilderHost->setVisible(open); }

// The order matters: park the form, rebuild both sides so that one card may claim it, and only
// then decide whether it is shown.
void ConditionBuilder::RenderConditionGroups() {
    DetachBuilderHost();
    RenderSide(window_.EntryHost, entryGroups_, true, ThemeManager::GetColor("AccentGreen"));
    RenderSide(window_.ExitHost, exitGroups_, false, ThemeManager::GetColor("AccentRed"));
    // Changing a widget's parent hides it, so a form that has moved into a card needs showing
    // again. If no card took it, for instance because its group was removed, it is still parked
    // and stays hidden even with formOpen_ set.
    ShowForm(formOpen_ && window_.BuilderHost->parentWidget() != parking_);
    window_.Backtests().RefreshLoadedStrategyUi();
    // The research tool cards follow the entry conditions while the research drawer shows them.
    if (!window_.ResearchDrawer->isHidden() && !window_.Workspace().OpenTool) window_.Tools().RenderResearchCards();
}

void ConditionBuilder::RenderSide(StackPanel* host, const std::vector<GroupPtr>& groups, bool isEntry,
                                  const QColor& colour) {
    QLayout* layout = host->Layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // The press that started this render may still be inside an old card.
            old->hide();
            old->deleteLater();
        }
        // takeAt gives up ownership of the layout item, and the item does not own its widget. Both
        // therefore have to be disposed of, each in its own way.
        delete item;
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // A pill stands between neighbours, so three groups get two pills and a single group gets
        // none. All of them show the side's one logic, and pressing one changes it for the whole
        // side.
        if (i > 0) host->AddWithMargin(SideLogicPill(isEntry, colour), {0, 2, 0, 2}, Qt::AlignLeft);
        host->AddWithMargin(GroupCard(groups[i], isEntry, colour), {0, 2, 0, 2});
    }
}

QWidget* ConditionBuilder::SideLogicPill(bool isEntry, const QColor& colour) {
    const bool all = (isEntry ? entryLogic_ : exitLogic_) == ConditionLogic::And;
    Border* pill = LogicPill(all ? QStringLiteral("AND") : QStringLiteral("OR"), colour);
    pill->setObjectName(QStringLiteral("SideLogicPill"));
    const QString tip = all ? QStringLiteral("Every group must be true to ") + Goal(isEntry) +
                                  QStringLiteral(". Click to need any one group.")
                            : QStringLiteral("Any one group being true is enough to ") + Goal(isEntry) +
                                  QStringLiteral(". Click to need every group.");
    Clickable(pill, tip);
    OnPointerPressed(pill, [this, isEntry](QObject*, QEvent*) { ToggleSideLogic(isEntry); });
    return pill;
}

// The press handlers capture the group's shared pointer and not its position. The group thus stays
// alive while an old card waits for deletion, and a press can't reach a different group after the
// list has shifted.
QWidget* ConditionBuilder::GroupCard(const GroupPtr& group, bool isEntry, const QColor& colour) {
    auto* card = new Border();
    card->setObjectName(QStringLiteral("GroupCard"));
    card->BorderBrush("Divider").BorderThickness({1, 1, 1, 1}).CornerRadius(8);
    auto* stack = card->SetChild(new StackPanel());

    // Header: the group's logic, "are true", and the trash can.
    auto* header = new Grid();
    header->Columns({{GridLength::Auto()}, {GridLength::Star()}, {GridLength::Auto()}});
    const bool all = group->Logic == ConditionLogic::And;
    Border* logic = LogicPill(all ? QStringLiteral("ALL") : QStringLiteral("ANY"), colour);
    logic->setObjectName(QStringLiteral("GroupLogicPill"));
    Clickable(logic, all ? QStringLiteral("All of this group's conditions must be true on the same bar to ") +
                               Goal(isEntry) + QStringLiteral(". Click to need any one of them.")
                         : QStringLiteral("Any one of this group's conditions being true is enough to ") +
                               Goal(isEntry) + QStringLiteral(". Click to need all of them."));
    OnPointerPressed(logic, [this, group](QObject*, QEvent*) { ToggleGroupLogic(group); });
    header->PlaceWithMargin(logic, 0, 0, {}, Qt::AlignVCenter);
    header->PlaceWithMargin(Label(QStringLiteral("are true"), "TextSecondary", 11, 600), 0, 1, {6, 0, 0, 0},
                            Qt::AlignVCenter);
    Border* trash = UiKit::BuildTrashIcon(true, QStringLiteral("Remove group"), 14, 2, 2);
    trash->setObjectName(QStringLiteral("RemoveGroup"));
    OnPointerPressed(trash, [this, group, isEntry](QObject*, QEvent*) { RemoveGroup(group, isEntry); });
    header->PlaceWithMargin(trash, 0, 2, {}, Qt::AlignVCenter);
    stack->Add(Band(header));

    // Body: the side's bar beside the conditions, with the form where it works on this group.
    auto* body = new Border();
    QColor tint = colour;
    // 0x12 is 18 of 255, about 7 percent opacity, which leaves just a hint of the side's colour
    // behind the conditions.
    tint.setAlpha(0x12);
    body->Background(tint).Padding({8, 8, 8, 8});
    auto* columns = body->SetChild(new Grid());
    columns->Columns({{GridLength::Pixels(4)}, {GridLength::Star()}}).ColumnSpacing(7);
    auto* bar = new Border();
    bar->Background(colour).CornerRadius(2).Width(4);
    columns->Place(bar, 0, 0);
    auto* list = columns->Place(new StackPanel(), 0, 1);
    list->Spacing(4);
    // Together these two flags give three cases: no form in this group, the form inside the card
    // of the condition being edited, or the form in its own card at the end. Looking the condition
    // up in the group covers an edited condition that has since been removed, which leads to the
    // third case.
    const bool formHere = formOpen_ && formTarget_ == group;
    const bool editsHere =
        formHere && editing_ &&
        std::find(group->Conditions.begin(), group->Conditions.end(), editing_) != group->Conditions.end();
    for (std::size_t i = 0; i < group->Conditions.size(); ++i) {
        const ConditionPtr& condition = group->Conditions[i];
        auto* conditionCard = new Border();
        conditionCard->Background("CardRaised").BorderThickness({1, 1, 1, 1}).CornerRadius(6);
        QWidget* summary = BuildConditionSummary(group, isEntry, condition, static_cast<int>(i), colour);
        if (editsHere && condition == editing_) {
            conditionCard->setObjectName(QStringLiteral("EditingConditionCard"));
            conditionCard->BorderBrush(colour);
            auto* inner = conditionCard->SetChild(new StackPanel());
            auto* summaryBox = inner->Add(new Border());
            summaryBox->Padding({8, 6, 8, 6});
            summaryBox->SetChild(summary);
            auto* line = inner->Add(new Border());
            line->Background("WhiteHair").Height(1);
            auto* formBox = inner->Add(new Border());
            formBox->Padding({10, 8, 10, 8});
            // Setting the form as child takes it out of the parking widget, and
            // RenderConditionGroups checks exactly that afterwards.
            formBox->SetChild(window_.BuilderHost);
        } else {
            conditionCard->setObjectName(QStringLiteral("ConditionCard"));
            conditionCard->BorderBrush("Divider").Padding({8, 6, 8, 6});
            conditionCard->SetChild(summary);
        }
        list->Add(conditionCard);
    }
    // The hint is left out while the form is open here, as the form already fills the empty group.
    if (group->Conditions.empty() && !formHere) {
        auto* empty = Label(QStringLiteral("No conditions — click + below."), "TextSecondary", 11, 400);
        empty->setObjectName(QStringLiteral("EmptyGroupText"));
        QFont font = empty->font();
        font.setItalic(true);
        empty->setFont(font);
        list->Add(empty);
    }
    if (formHere && !editsHere) {
        auto* formCard = new Border();
        formCard->setObjectName(QStringLiteral("NewConditionFormCard"));
        formCard->Background("CardRaised")
            .BorderBrush("Divider")
            .BorderThickness({1, 1, 1, 1})
            .CornerRadius(6)
            .Padding({10, 8, 10, 8});
        formCard->SetChild(window_.BuilderHost);
        list->Add(formCard);
    }
    stack->Add(body);

    // Footer: the plus that opens the form for this group.
    auto* footer = new Grid();
    footer->Columns({{GridLength::Auto()}, {GridLength::Star()}});
    auto* plus = new Border();
    plus->setObjectName(QStringLiteral("AddConditionBtn"));
    StyleClasses::Add(plus, QStringLiteral("iconBtn"));
    plus->Background(QColor(255, 255, 255, 0)).Padding({2, 2, 2, 2});
    plus->SetChild(IconGeometry::Icon({IconShape::Styled(IconGeometry::FromText("M5 12 H19 M12 5 V19"))}, 16));
    Clickable(plus, QStringLiteral("Add condition"));
    OnPointerPressed(plus, [this, group, isEntry](QObject*, QEvent*) { OpenNewConditionForm(group, isEntry); });
    footer->PlaceWithMargin(plus, 0, 0, {}, Qt::AlignVCenter);
    stack->Add(Band(footer));
    return card;
}

QWidget* ConditionBuilder::BuildConditionSummary(const GroupPtr& group, bool isEntry, const ConditionPtr& condition,
                                                 int index, const QColor& colour) {
    auto* grid = new Grid();
    grid->Columns({{GridLength::Auto()}, {GridLength::Star()}, {GridLength::Auto()}});
    // The first condition reads IF and the later ones repeat the group's logic. Three conditions
    // in an Or group read IF, OR, OR.
    const QString connector = index == 0                            ? QStringLiteral("IF")
                              : group->Logic == ConditionLogic::And ? QStringLiteral("AND")
                                                                    : QStringLiteral("OR");
    grid->PlaceWithMargin(LogicPill(connector, colour), 0, 0, {0, 0, 7, 0}, Qt::AlignVCenter);
    auto* text = new WrapPanel();
    text->setObjectName(QStringLiteral("ConditionText"));
    // Each run becomes its own label, so it keeps its own colour and weight and the panel can wrap
    // between runs.
    for (const ConditionText::Run& run : ConditionText::Runs(*condition)) {
        auto* block = text->Add(Label(run.Text, std::string(run.Colour), 12, run.Weight));
        block->setContentsMargins(0, 0, 5, 0);
    }
    Clickable(text);
    // Captures a copy of the condition pointer. The parameter refers to an element of the group's
    // list, and that reference would not survive a change to the list.
    OnPointerPressed(text, [this, group, isEntry, condition](QObject*, QEvent*) {
        OpenEditConditionForm(group, isEntry, condition);
    });
    // Placed plainly, so the row grows with the lines the text wraps to; one pixel lower than the pills.
    text->Layout()->setContentsMargins(0, InterfaceScale::ToPixelsRounded(1), 0, 0);
    grid->Place(text, 0, 1);
    Border* trash = UiKit::BuildTrashIcon(true, QStringLiteral("Remove condition"), 13, 2, 2);
    trash->setObjectName(QStringLiteral("RemoveCondition"));
    // The side isn't needed here, because the group holds its own condition list.
    OnPointerPressed(trash, [this, group, condition](QObject*, QEvent*) { RemoveCondition(group, condition); });
    grid->PlaceWithMargin(trash, 0, 2, {6, 0, 2, 0}, Qt::AlignVCenter);
    return grid;
}

void ConditionBuilder::RenderAndRun() {
    RenderConditionGroups();
    window_.Backtests().RunBacktest();
}

void ConditionBuilder::ToggleSideLogic(bool isEntry) {
    ConditionLogic& logic = isEntry ? entryLogic_ : exitLogic_;
    logic = logic == ConditionLogic::And ? ConditionLogic::Or : ConditionLogic::And;
    RenderAndRun();
}

void ConditionBuilder::ToggleGroupLogic(const GroupPtr& group) {
    group->Logic = group->Logic == ConditionLogic::And ? ConditionLogic::Or : ConditionLogic::And;
    RenderAndRun();
}

void ConditionBuilder::RemoveGroup(const GroupPtr& group, bool isEntry) {
    std::vector<GroupPtr>& side = isEntry ? entryGroups_ : exitGroups_;
    // Compares pointers, so another group with equal contents stays. The passed reference must not
    // point into this list, since std::remove moves elements while it is still comparing; the
    // trash handler passes its own copy.
    side.erase(std::remove(side.begin(), side.end(), group), side.end());
    // Removing the last group leaves a fresh empty one with the side's default logic, so the
    // drawer has a card to add to and front() in OnBuilderAdd stays valid.
    if (side.empty()) side.insert(side.begin(), NewGroup(isEntry));
    RenderAndRun();
}

void ConditionBuilder::RemoveCondition(const GroupPtr& group, const ConditionPtr& condition) {
    auto& conditions = group->Conditions;
    // Removes by identity, as RemoveGroup does, and needs a pointer that lives outside this list
    // for the same reason. A group that becomes empty is kept and shows the hint text.
    conditions.erase(std::remove(conditions.begin(), conditions.end(), condition), conditions.end());
    RenderAndRun();
}

// Goes back to one empty group per side and closes the form, without starting a backtest.
void ConditionBuilder::ResetBuilder() {
    ResetConditionGroups();
    formOpen_ = false;
    RenderConditionGroups();
}

// Changes only the lists and the side logic and renders nothing, which lets the constructor call
// it before the widgets are wired.
void ConditionBuilder::ResetConditionGroups() {
    entryGroups_ = {NewGroup(true)};
    exitGroups_ = {NewGroup(false)};
    entryLogic_ = ConditionLogic::And;
    exitLogic_ = ConditionLogic::Or;
}

void ConditionBuilder::SetGroups(std::vector<ConditionGroup> entry, std::vector<ConditionGroup> exit,
                                 ConditionLogic entryLogic, ConditionLogic exitLogic) {
    const auto wrap = [](std::vector<ConditionGroup>& models, bool isEntry) {
        std::vector<GroupPtr> groups;
        // The arguments were taken by value, so each group can be moved into its shared pointer
        // without copying its conditions.
        for (ConditionGroup& model : models) groups.push_back(std::make_shared<ConditionGroup>(std::move(model)));
        if (groups.empty()) groups.push_back(NewGroup(isEntry));
        return groups;
    };
    entryGroups_ = wrap(entry, true);
    exitGroups_ = wrap(exit, false);
    entryLogic_ = entryLogic;
    exitLogic_ = exitLogic;
    // The old groups are gone from both sides, so the form must not keep pointing at one. With no
    // target, no card claims the form at the next render and it stays hidden.
    formTarget_.reset();
    editing_.reset();
}

std::vector<ConditionGroup> ConditionBuilder::EntryGroupModels() const {
    std::vector<ConditionGroup> models;
    // Copies the group itself, so later toggles or edits in the builder do not reach the returned
    // model. The conditions in it are shared pointers to const objects, which makes sharing them
    // harmless.
    for (const GroupPtr& group : entryGroups_) models.push_back(*group);
    return models;
}

std::vector<ConditionGroup> ConditionBuilder::ExitGroupModels() const {
    std::vector<ConditionGroup> models;
    for (const GroupPtr& group : exitGroups_) models.push_back(*group);
    return models;
}

// Adds up the conditions of every entry group whatever the logic, and an empty group adds nothing.
// Groups with 2, 0 and 3 conditions give 5.
int ConditionBuilder::EntryConditionCount() const {
    int count = 0;
    for (const GroupPtr& group : entryGroups_) count += static_cast<int>(group->Conditions.size());
    return count;
}

int ConditionBuilder::ExitConditionCount() const {
    int count = 0;
    for (const GroupPtr& group : exitGroups_) count += static_cast<int>(group->Conditions.size());
    return count;
}

}  // namespace tavlin
