/*
 * Builds the controls for choosing what a sweep varies and what it aims for, reads them into
 * request parameters, and sets them again from an earlier request. BuildOptGrid has to run first:
 * reading and restoring go through rows_, which holds plain pointers to the controls placed in the
 * host. The objective is kept in objective_, and the dropdown only displays and changes it.
 */
#include "desktop/Views/MainWindow/features/research/OptSweepGrid.h"

#include <QSignalBlocker>

#include "api_contracts/research/requests/OptimizationJobRequest.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/research/ResearchResults.h"
#include "desktop/Views/MainWindow/features/research/SweepTables.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

std::optional<Decimal> ToDecimal(double value) { return Decimal::Parse(QString::number(value, 'g', 15)); }

// An empty stepper gives no value rather than 0, so SweepSpecs::Select can tell the two apart.
std::optional<double> Read(const TavlinStepper* stepper) {
    const std::optional<Decimal> value = stepper->Value();
    return value ? std::optional<double>(value->ToDouble()) : std::nullopt;
}

TavlinStepper* RangeStepper(double value, std::string_view unit) {
    auto* stepper = new TavlinStepper();
    // The limits are set before the value, so the value is entered into the final range of 0 to
    // 500.
    stepper->SetMinimum(Decimal::FromInteger(0));
    stepper->SetMaximum(Decimal::FromInteger(500));
    stepper->SetIncrement(Decimal(5, 1));
    stepper->SetUnit(Text(unit));
    stepper->SetValue(ToDecimal(value));
    stepper->setFixedWidth(InterfaceScale::ToPixelsRounded(118));
    return stepper;
}

// A label and its control: "*,Auto".
Grid* OptField(const QString& label, const char* foreground, double leftMargin, QWidget* control) {
    auto* field = new Grid();
    field->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    auto* text = new TextBlock(label);
    text->FontSize(14).Foreground(foreground);
    field->PlaceWithMargin(text, 0, 0, {leftMargin, 0, 0, 0}, Qt::AlignVCenter | Qt::AlignLeft);
    field->Place(control, 0, 1);
    field->Layout()->setAlignment(control, Qt::AlignVCenter);
    return field;
}

}  // namespace

OptSweepGrid::OptSweepGrid(MainWindow& window) : window_(window) {}

void OptSweepGrid::BuildOptGrid() {
    StackPanel* host = window_.OptGridHost;
    // 1.
    ResearchResults::EmptyHost(host);
    // The old pointers go together with the controls they lead to.
    rows_.clear();
    // 2.
    for (const SweepParameter& parameter : SweepParameters) {
        auto* toggle = new ToggleSwitch();
        toggle->setObjectName(QStringLiteral("SweepSwitch_") + Text(parameter.Key));
        toggle->setMinimumWidth(0);
        toggle->setChecked(parameter.OnAtStart);
        TavlinStepper* min = RangeStepper(parameter.Min, parameter.Unit);
        TavlinStepper* max = RangeStepper(parameter.Max, parameter.Unit);
        TavlinStepper* step = RangeStepper(parameter.Step, parameter.Unit);
        min->setObjectName(QStringLiteral("SweepMin_") + Text(parameter.Key));
        max->setObjectName(QStringLiteral("SweepMax_") + Text(parameter.Key));
        step->setObjectName(QStringLiteral("SweepStep_") + Text(parameter.Key));

        auto* stack = new StackPanel(Qt::Vertical);
        stack->Spacing(6);
        stack->Add(OptField(Text(parameter.Label), "TextPrimary", 0, toggle));
        Grid* minRow = stack->Add(OptField(QStringLiteral("Min"), "TextSecondary", 12, min));
        Grid* maxRow = stack->Add(OptField(QStringLiteral("Max"), "TextSecondary", 12, max));
        Grid* stepRow = stack->Add(OptField(QStringLiteral("Step"), "TextSecondary", 12, step));
        // The three range rows are shown only while their parameter is switched on. The pointers
        // are captured by value, as the handler outlives this loop pass.
        const auto applySwitch = [toggle, minRow, maxRow, stepRow] {
            for (Grid* row : {minRow, maxRow, stepRow}) row->setVisible(toggle->isChecked());
        };
        // The start state was set before the handler is connected, so it has to be applied once by
        // hand.
        applySwitch();
        // With the stack as context, the connection ends when the stack is destroyed, and the
        // handler can't reach rows that went with it.
        QObject::connect(toggle, &QAbstractButton::toggled, stack, applySwitch);
        host->Add(stack);
        rows_.push_back({std::string(parameter.Key), toggle, min, max, step});
    }
}

void OptSweepGrid::BuildOptTargetDropdown() {
    ComboBox* combo = window_.OptTargetCombo;
    {
        // Clearing and filling move the current index; blocking the signals keeps that from being
        // taken for a choice by the user.
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (const SweepObjective& objective : SweepObjectives) combo->addItem(Text(objective.Label));
        combo->setCurrentIndex(SweepSpecs::ObjectiveIndex(objective_));
    }
    QObject::connect(combo, &QComboBox::currentIndexChanged, &window_, [this](int index) {
        // Qt reports -1 when nothing is selected, and the objective then stays. Other indexes fit
        // SweepObjectives directly, because the items were added in its order.
        if (index >= 0 && index < static_cast<int>(SweepObjectives.size())) {
            objective_ = SweepObjectives[static_cast<std::size_t>(index)].Target;
        }
    });
}

// Switched-off rows are passed on too, with their state; the choice among them is left to
// SweepSpecs::Select.
std::vector<OptimizationParameterDto> OptSweepGrid::SelectedOptSpecs() const {
    std::vector<SweepSpecs::GridRow> read;
    read.reserve(rows_.size());
    for (const Row& row : rows_) {
        read.push_back({row.Key, row.Switch->isChecked(), Read(row.Min), Read(row.Max), Read(row.Step)});
    }
    return SweepSpecs::Select(read);
}

// The result is null for an unknown key and otherwise points into rows_, so it must not be kept
// across a BuildOptGrid call.
const OptSweepGrid::Row* OptSweepGrid::RowOf(const std::string& key) const {
    for (const Row& row : rows_) {
        if (row.Key == key) return &row;
    }
    return nullptr;
}

void OptSweepGrid::RestoreOptSetup(const OptimizationJobRequest& request) {
    static const std::vector<OptimizationParameterDto> none;
    const std::vector<OptimizationParameterDto>& parameters = request.Parameters ? *request.Parameters : none;
    // 1.
    for (const Row& row : rows_) {
        const OptimizationParameterDto* found = nullptr;
        for (const OptimizationParameterDto& p : parameters) {
            // If a name occurs twice in the request, the first entry counts.
            if (p.Name == row.Key) {
                found = &p;
                break;
            }
        }
        // A parameter missing from the request is switched off but keeps its range values. A
        // changed switch also shows or hides its range rows through the toggled handler.
        row.Switch->setChecked(found != nullptr);
        if (found != nullptr) {
            row.Min->SetValue(ToDecimal(found->Min));
            row.Max->SetValue(ToDecimal(found->Max));
            row.Step->SetValue(ToDecimal(found->Step));
        }
    }
    // 2.
    if (const std::optional<OptimizationTarget> target = SweepSpecs::ParseTarget(request.Target)) {
        // The objective is set directly, as the blocked signal below keeps the dropdown's handler
        // from doing it. A target that can't be parsed leaves both as they were.
        objective_ = *target;
        const QSignalBlocker quiet(window_.OptTargetCombo);
        window_.OptTargetCombo->setCurrentIndex(SweepSpecs::ObjectiveIndex(*target));
    }
    // 3.
    window_.ResearchResults().SetHeader(window_.OptHeader, QString());
    // The snapshot comes last, when the controls and the objective already hold the restored
    // setup.
    window_.ResearchResults().SnapshotToolConfig();
}

}  // namespace tavlin
