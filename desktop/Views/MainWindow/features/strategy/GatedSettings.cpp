/*
 * Links switches to numeric steppers in both directions, with a stepper value of zero standing for
 * "off". WireGates connects the pairs and then sets the switches from the current values. From
 * then on a toggle runs OnGateToggled, which moves values between the stepper and the remembered
 * map. SyncGatesFromValues works the other way and raises gateSyncing_ meanwhile, so that the
 * toggles it causes leave the values alone.
 */
#include "desktop/Views/MainWindow/features/strategy/GatedSettings.h"

#include <QGraphicsOpacityEffect>

#include "desktop/Views/MainWindow/MainWindow.h"

namespace tavlin {

GatedSettings::GatedSettings(MainWindow& window) : window_(window) {}

void GatedSettings::WireGates() {
    MainWindow& w = window_;
    WireGate(w.SlToggle, w.InSl, Decimal(2, 0));
    WireGate(w.TpToggle, w.InTp, Decimal(4, 0));
    // Decimal takes the digits and then the number of decimals: 1 with 2 decimals is 0.01.
    WireGate(w.FundToggle, w.InFunding, Decimal(1, 2));
    SyncGatesFromValues();
}

void GatedSettings::WireGate(ToggleSwitch* toggle, TavlinStepper* stepper, Decimal fallback) {
    gateDefaults_[stepper] = fallback;
    // The window is the connection's context, so the handler is dropped with the window; the
    // captured this has to stay valid until then.
    QObject::connect(toggle, &QAbstractButton::toggled, &window_,
                     [this, toggle, stepper] { OnGateToggled(toggle, stepper); });
}

bool GatedSettings::IsFunding(const TavlinStepper* stepper) const { return stepper == window_.InFunding; }

bool GatedSettings::Applies(const TavlinStepper* stepper) const {
    const Decimal value = stepper->Value().value_or(Decimal());
    // Any funding rate other than 0 is charged, a negative one too; stop-loss and take-profit only above 0.
    return IsFunding(stepper) ? !value.IsZero() : value > Decimal();
}

void GatedSettings::ApplyGateLook(const ToggleSwitch* toggle, TavlinStepper* stepper) {
    const bool checked = toggle->isChecked();
    stepper->SetReadOnly(!checked);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(stepper->graphicsEffect());
    // The effect is created on the first call and reused later; setGraphicsEffect gives the
    // stepper ownership of it.
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(stepper);
        stepper->setGraphicsEffect(effect);
    }
    effect->setOpacity(checked ? 1.0 : 0.4);
}

void GatedSettings::OnGateToggled(ToggleSwitch* toggle, TavlinStepper* stepper) {
    // 1.
    ApplyGateLook(toggle, stepper);
    // 2.
    if (gateSyncing_) return;
    if (toggle->isChecked()) {
        // 3.
        const auto remembered = gateRememberedValues_.find(stepper);
        // A remembered value is usable if it would make the setting apply: a funding rate of -0.01
        // comes back, while a stop-loss has to be above 0.
        const bool usable = remembered != gateRememberedValues_.end() &&
                            (IsFunding(stepper) ? !remembered->second.IsZero() : remembered->second > Decimal());
        stepper->SetValue(usable ? remembered->second : gateDefaults_[stepper]);
    } else {
        // 4.
        if (Applies(stepper)) gateRememberedValues_[stepper] = *stepper->Value();
        // Zero is written after the old value has been remembered; the other order would lose it.
        stepper->SetValue(Decimal());
    }
    // 5.
    window_.AutoRuns().ScheduleAutoRun();
}

void GatedSettings::SyncGatesFromValues() {
    MainWindow& w = window_;
    const std::pair<ToggleSwitch*, TavlinStepper*> gates[] = {
        {w.SlToggle, w.InSl}, {w.TpToggle, w.InTp}, {w.FundToggle, w.InFunding}};
    // setChecked emits toggled at once when the state changes, and OnGateToggled stops after the
    // look while this flag is up.
    gateSyncing_ = true;
    for (const auto& [toggle, stepper] : gates) toggle->setChecked(Applies(stepper));
    gateSyncing_ = false;
    // A switch whose state did not change emits nothing, so the look is applied here for all three
    // gates.
    for (const auto& [toggle, stepper] : gates) ApplyGateLook(toggle, stepper);
}

}  // namespace tavlin
