/*
 * Shows the welcome tour as a modal card and redraws that card for the step the user is on.
 * ShowWelcomeTour builds the card with an empty body, Render fills the body from WelcomeSteps, and
 * the two footer buttons change step_ and render again or close the card. The preferences step
 * adds controls that act on the settings, crash reporting and the sync service at once. Widgets
 * are held in QPointers, which turn null when Qt deletes them, and the sync coroutine shares a
 * flag with the destructor so that it stops before touching a destroyed tour.
 */
#include "desktop/Views/MainWindow/features/onboarding/WelcomeTour.h"

#include <QEvent>
#include <QTimer>
#include <exception>

#include "backtesting/strategy/starters/StarterStrategies.h"
#include "client_core/account/sync/ISyncService.h"
#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/onboarding/WelcomeSteps.h"
#include "desktop/Views/MainWindow/features/shell/DialogKit.h"
#include "desktop/Views/MainWindow/features/shell/Settings.h"
#include "desktop/Views/MainWindow/features/shell/UiKit.h"
#include "desktop/crash/CrashReporting.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/Grid.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/elements/ToggleSwitch.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeColor.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

// Has to match the length of WelcomeSteps::All: five entries, so the last index is 4. With a
// larger value the primary button would step past the end and at() in Render would throw.
constexpr int kLastStep = 4;

// A theme key that isn't found leaves the button without a control theme instead of failing.
Button* TourButton(const QString& text, const char* themeKey, const Thickness& padding, const char* name) {
    auto* button = new Button();
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    if (const auto theme = DialogKit::FindControlTheme(QString::fromLatin1(themeKey))) button->ControlTheme(*theme);
    button->Padding(padding);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A text with its line height: the label's own spacing when it wraps.
TextBlock* Text(const QString& text, const char* brush, double size, int weight, double lineHeight = 0) {
    auto* block = new TextBlock(text);
    block->Foreground(brush).FontSize(size).Weight(weight);
    block->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A line height of 0 keeps plain text. Above 0 the height is given through an HTML style, so
    // the text has to become rich text.
    if (lineHeight > 0) {
        block->setWordWrap(true);
        block->setTextFormat(Qt::RichText);
        // The text is escaped so that "<" or "&" shows as written. It is also filled in last, so a
        // "%1" inside it isn't taken for a placeholder.
        block->setText(QStringLiteral("<div style=\"line-height:%1px\">%2</div>")
                           .arg(InterfaceScale::ToPixelsRounded(lineHeight))
                           .arg(text.toHtmlEscaped()));
    }
    return block;
}

}  // namespace

// Keeps references to the window and the sync service, so both must outlive the tour. The strategy
// source may be empty; FirstExample allows for that.
WelcomeTour::WelcomeTour(MainWindow& window, ISyncService& sync, StrategySource strategies)
    : window_(window), sync_(sync), strategies_(std::move(strategies)) {}

// A waiting ChangeSyncAsync holds its own share of the flag, so it can still read false here after
// the tour's memory is gone.
WelcomeTour::~WelcomeTour() { *alive_ = false; }

void WelcomeTour::ShowWelcomeTour() {
    // An open tour stays where the user is (an onboarding after a synchronisation would restart it).
    if (overlay_) return;
    step_ = 0;
    renders_ = 0;
    auto* body = new StackPanel(Qt::Vertical);
    body->setObjectName(QStringLiteral("WelcomeBody"));
    body->Spacing(20);
    body_ = body;
    auto* card = new Border();
    card->setObjectName(QStringLiteral("WelcomeCard"));
    card->Background("PaneBg").BorderBrush("WhiteHair").BorderThickness(1).CornerRadius(8).Padding({28, 26, 28, 26});
    card->setFixedWidth(InterfaceScale::ToPixelsRounded(480));
    card->SetChild(body);
    card_ = card;
    // Drawn before the overlay exists: Render needs only body_ and card_, and leaves the focus
    // alone while overlay_ is null. The focus is set below, once the card is shown.
    Render();
    overlay_ = window_.Dialogs().ShowModal(
        card, DialogKit::PromptZIndex, {}, [this] { Close(); }, false);
    overlay_->setObjectName(QStringLiteral("WelcomeOverlay"));
    if (primary_) primary_->setFocus(Qt::OtherFocusReason);
}

// Empties the body and builds the current screen anew instead of updating widgets in place. A call
// that arrives after the tour has closed does nothing, since body_ and card_ are null by then; the
// delayed redraw after a theme pick can be such a call.
void WelcomeTour::Render() {
    StackPanel* body = body_.data();
    Border* card = card_.data();
    if (body == nullptr || card == nullptr) return;
    ++renders_;
    // step_ stays within 0 to 4, because OnSecondary doesn't step back from the first screen and
    // OnPrimary doesn't step beyond kLastStep.
    const WelcomeStep& step = WelcomeSteps::All().at(static_cast<std::size_t>(step_));
    const bool last = step_ == kLastStep;

    // A theme picked on the preferences screen shows on the card at once.
    card->Background("PaneBg").BorderBrush("WhiteHair");
    card->update();
    // takeAt gives up the layout item but not its widget, so the two are freed separately. The
    // widget is hidden at once and destroyed later, because Render can be running in a slot whose
    // receiver is one of these old buttons.
    while (QLayoutItem* item = body->Layout()->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }

    TextBlock* title = Text(step.Title, "TextPrimary", 19, 700);
    title->setObjectName(QStringLiteral("WelcomeTitle"));
    TextBlock* lead = Text(step.Lead, "TextSecondary", 13, 400, 19);
    lead->setObjectName(QStringLiteral("WelcomeLead"));
    QWidget* header = DialogKit::ModalHeader(title, lead, {}, true);

    auto* points = new StackPanel(Qt::Vertical);
    points->setObjectName(QStringLiteral("WelcomePoints"));
    points->Spacing(12);
    for (const auto& [heading, text] : step.Points) {
        auto* point = new StackPanel(Qt::Vertical);
        point->Spacing(2);
        point->Add(Text(heading, "TextPrimary", 13, 600));
        point->Add(Text(text, "TextSecondary", 12, 400, 17));
        points->Add(point);
    }
    // The callback redraws the whole card after a pick, so the selected chip and swatch are worked
    // out again from the new settings.
    if (step_ == WelcomeSteps::PreferencesIndex) points->Add(BuildWelcomePreferences([this] { Render(); }));

    auto* progress = new StackPanel(Qt::Horizontal);
    progress->setObjectName(QStringLiteral("WelcomeProgress"));
    progress->Spacing(6);
    // One dot per screen, the current one drawn as a wider pill. With step_ at 2, dot 2 is 16 wide
    // and dots 0, 1, 3 and 4 are 6 wide.
    for (int i = 0; i < static_cast<int>(WelcomeSteps::All().size()); ++i) {
        auto* dot = new Border();
        dot->Height(6).CornerRadius(3).Width(i == step_ ? 16 : 6).Background(i == step_ ? "Brand" : "WhiteHair");
        progress->Add(dot, Qt::AlignVCenter);
    }

    // The texts depend on the same first, last and in-between cases that OnSecondary and OnPrimary
    // branch on, so texts and handlers have to change together.
    Button* secondary = TourButton(step_ == 0 ? QStringLiteral("Skip Tour")
                                   : last     ? QStringLiteral("I'll Explore")
                                              : QStringLiteral("Back"),
                                   "TavlinSecondaryButton", {16, 7, 16, 7}, "WelcomeSecondary");
    Button* primary = TourButton(step_ == 0 ? QStringLiteral("Show Me Around")
                                 : last     ? QStringLiteral("Open Golden Cross")
                                            : QStringLiteral("Next"),
                                 "TavlinPrimaryButton", {20, 7, 20, 7}, "WelcomePrimary");
    // Queued: the press must not delete its own button while it is being handled.
    QObject::connect(
        secondary, &QPushButton::clicked, secondary, [this] { OnSecondary(); }, Qt::QueuedConnection);
    // The button is also the context object, so the connection ends when the button is deleted on
    // the next draw.
    QObject::connect(
        primary, &QPushButton::clicked, primary, [this] { OnPrimary(); }, Qt::QueuedConnection);
    primary->setAutoDefault(true);
    primary_ = primary;
    secondary_ = secondary;
    auto* buttons = new StackPanel(Qt::Horizontal);
    buttons->Spacing(8);
    buttons->AddStretch();
    buttons->Add(secondary);
    buttons->Add(primary);

    auto* footer = new Grid();
    // The dots keep their natural width and the buttons get the rest, where the leading stretch
    // pushes them to the right edge.
    footer->Columns({{GridLength::Auto()}, {GridLength::Star()}});
    footer->setContentsMargins(0, InterfaceScale::ToPixelsRounded(6), 0, 0);
    footer->Place(progress, 0, 0);
    footer->Place(buttons, 0, 1);

    body->Add(header);
    body->Add(points);
    body->Add(footer);
    // The button that had the focus was removed with the previous screen, so keyboard use would
    // otherwise lose its place.
    if (overlay_) primary->setFocus(Qt::OtherFocusReason);
}

// Goes back one screen, from 3 to 2 for example, but closes the tour on the first and last
// screens, where there is no Back button.
void WelcomeTour::OnSecondary() {
    // Clicks are queued, so one may arrive after the tour has been closed.
    if (!overlay_) return;
    if (step_ == 0 || step_ == kLastStep) {
        Close();
        return;
    }
    --step_;
    Render();
}

void WelcomeTour::OnPrimary() {
    if (!overlay_) return;
    // Each press moves one screen on, the last time from 3 to 4; a press on screen 4 closes the
    // tour.
    if (step_ != kLastStep) {
        ++step_;
        Render();
        return;
    }
    Close();
    // LoadStrategyAsync (its own market, the chart not kept): filled by the strategy workspace.
    (void)FirstExample();
}

// Can be called with no tour open. The pointers are reset by hand because a QPointer clears itself
// only when its widget is destroyed, which may be later than this call; with overlay_ null,
// ShowWelcomeTour can open a new card straight away.
void WelcomeTour::Close() {
    if (overlay_) window_.Dialogs().CloseModal(overlay_);
    overlay_ = nullptr;
    card_ = nullptr;
    body_ = nullptr;
    primary_ = nullptr;
    secondary_ = nullptr;
}

// Matches by id first, so the example is found even if it was renamed. If that one is gone, the
// first saved strategy flagged as an example takes its place, in list order.
std::optional<SavedStrategy> WelcomeTour::FirstExample() const {
    // Calling an empty std::function would throw, so a missing source counts as no saved
    // strategies.
    const std::vector<SavedStrategy> saved = strategies_ ? strategies_() : std::vector<SavedStrategy>();
    // front() needs the starter list to hold at least one entry.
    const std::string& first = StarterStrategies::All().front().Id;
    for (const SavedStrategy& strategy : saved) {
        if (strategy.Id == first) return strategy;
    }
    for (const SavedStrategy& strategy : saved) {
        if (strategy.IsExample) return strategy;
    }
    return std::nullopt;
}

ToggleSwitch* WelcomeTour::WelcomeToggle(bool on) {
    auto* toggle = new ToggleSwitch();
    toggle->setCheckable(true);
    // Set before the callers connect to toggled, so building the page doesn't trigger their
    // handlers.
    toggle->setChecked(on);
    toggle->setMinimumWidth(0);
    toggle->setContentsMargins(0, 0, 0, 0);
    return toggle;
}

TextBlock* WelcomeTour::WelcomeSectionCaption(const QString& text) {
    return UiKit::Caption(text.toUpper(), Thickness{0, 4, 0, 0});
}

// Two columns: the texts take the free width and the control keeps its own. Without a description
// only the label is added, as in the theme and accent rows.
QWidget* WelcomeTour::WelcomePreferenceRow(const QString& label, const std::optional<QString>& description,
                                           QWidget* control) {
    auto* row = new Grid();
    row->Columns({{GridLength::Star()}, {GridLength::Auto()}}).ColumnSpacing(16);
    auto* texts = new StackPanel(Qt::Vertical);
    texts->Spacing(2);
    texts->Add(Text(label, "TextPrimary", 13, 600));
    if (description) texts->Add(Text(*description, "TextSecondary", 12, 400, 17));
    row->PlaceWithMargin(texts, 0, 0, Thickness{}, Qt::AlignVCenter);
    row->PlaceWithMargin(control, 0, 1, Thickness{}, Qt::AlignVCenter);
    return row;
}

// Reads the present settings each time it is called and keeps none of them, so a redraw is enough
// to show a change. Theme, accent and crash reports are applied directly; the sync choice goes
// through ChangeSyncAsync because it can fail.
QWidget* WelcomeTour::BuildWelcomePreferences(std::function<void()> changed) {
    auto* page = new StackPanel(Qt::Vertical);
    page->setObjectName(QStringLiteral("WelcomePreferences"));
    page->Spacing(14);
    page->Add(WelcomeSectionCaption(QStringLiteral("Appearance")));

    auto* chips = new StackPanel(Qt::Horizontal);
    chips->setObjectName(QStringLiteral("WelcomeThemeChips"));
    chips->Spacing(6);
    for (const QString& theme : {QStringLiteral("Dark"), QStringLiteral("Light")}) {
        const bool selected = theme == ThemeManager::CurrentTheme();
        auto* chip = new Border();
        chip->setObjectName(QStringLiteral("WelcomeTheme") + theme);
        chip->CornerRadius(6).Padding({12, 5, 12, 5}).BorderThickness(1);
        // Unselected chips get a transparent fill and a transparent border of the same thickness,
        // so selecting one doesn't change its size.
        chip->Background(selected ? ColorRef("SelectedPill") : ColorRef(QColor(Qt::transparent)));
        chip->BorderBrush(selected ? ColorRef("WhiteHair") : ColorRef(QColor(Qt::transparent)));
        auto* text = chip->SetChild(new TextBlock(theme));
        text->Foreground(selected ? "TextPrimary" : "TextSecondary").FontSize(12).Weight(selected ? 600 : 400);
        Clickable(chip);
        // theme and changed are captured by value, since the loop variable and the parameter no
        // longer exist when a press comes.
        OnPointerPressed(chip, [this, theme, changed](QObject*, QEvent* event) {
            event->accept();
            // A press on the current theme would only cause a needless setting change and redraw.
            if (theme == ThemeManager::CurrentTheme()) return;
            window_.Settings().SetThemeMode(theme);
            // After the press: the change rebuilds the chip that is being pressed.
            if (changed) QTimer::singleShot(0, &window_, changed);
        });
        chips->Add(chip);
    }
    page->Add(WelcomePreferenceRow(QStringLiteral("Theme"), std::nullopt, chips));

    auto* swatches = new StackPanel(Qt::Horizontal);
    swatches->setObjectName(QStringLiteral("WelcomeAccents"));
    swatches->Spacing(8);
    for (const AccentPreset& preset : ThemeManager::AccentPresets()) {
        // Built from pointer and length, so nothing here relies on a terminating null.
        const QString colour = QString::fromLatin1(preset.Colour.data(), static_cast<qsizetype>(preset.Colour.size()));
        // Compared without regard to case, so the same colour written with other letter case still
        // counts as chosen.
        const bool selected = colour.compare(ThemeManager::CurrentAccent(), Qt::CaseInsensitive) == 0;
        auto* swatch = new Border();
        swatch->setObjectName(QStringLiteral("WelcomeAccent") +
                              QString::fromLatin1(preset.Name.data(), static_cast<qsizetype>(preset.Name.size())));
        // A radius of 11 turns the 22 by 22 square into a circle.
        swatch->Width(22).Height(22).CornerRadius(11).BorderThickness(2);
        // The parsed colour is used without a check, so each preset must hold a colour that
        // ThemeColor can parse.
        swatch->Background(ColorRef(*ThemeColor::Parse(preset.Colour)));
        swatch->BorderBrush(selected ? ColorRef("TextPrimary") : ColorRef(QColor(Qt::transparent)));
        Clickable(swatch, QString::fromLatin1(preset.Name.data(), static_cast<qsizetype>(preset.Name.size())));
        OnPointerPressed(swatch, [this, colour, changed](QObject*, QEvent* event) {
            event->accept();
            if (colour.compare(ThemeManager::CurrentAccent(), Qt::CaseInsensitive) == 0) return;
            window_.Settings().SetAccent(colour);
            // Delayed until the press has been handled, because the redraw removes this very
            // swatch.
            if (changed) QTimer::singleShot(0, &window_, changed);
        });
        swatches->Add(swatch, Qt::AlignVCenter);
    }
    page->Add(WelcomePreferenceRow(QStringLiteral("Accent Color"), std::nullopt, swatches));

    page->Add(WelcomeSectionCaption(QStringLiteral("Privacy")));
    ToggleSwitch* crash = WelcomeToggle(CrashReporting::IsEnabled());
    crash->setObjectName(QStringLiteral("WelcomeCrashToggle"));
    QObject::connect(crash, &QAbstractButton::toggled, crash, [](bool on) { CrashReporting::SetEnabled(on); });
    page->Add(WelcomePreferenceRow(
        QStringLiteral("Send crash reports"),
        QStringLiteral(
            "If Tavlin crashes, a report helps us fix it. It never includes your email, strategies or trades."),
        crash));

    ToggleSwitch* sync = WelcomeToggle(sync_.SyncStrategiesAndPortfolios());
    sync->setObjectName(QStringLiteral("WelcomeSyncToggle"));
    page->Add(WelcomePreferenceRow(QStringLiteral("Sync strategies & portfolios"),
                                   QStringLiteral("Back them up to your account, so they're there wherever you sign "
                                                  "in. Otherwise they're kept only on this device."),
                                   sync));
    // Stays empty and hidden until a sync change fails; ChangeSyncAsync then fills and shows it.
    TextBlock* status = Text(QString(), "TextSecondary", 11, 400);
    status->setObjectName(QStringLiteral("WelcomeSyncStatus"));
    status->setWordWrap(true);
    status->hide();
    page->Add(status);
    QObject::connect(sync, &QAbstractButton::toggled, sync, [this, sync, status](bool on) {
        // Putting the switch back emits toggled as well. Without this check a failed change would
        // send a second request with the opposite value.
        if (reverting_) return;
        FireAndForget(ChangeSyncAsync(sync, status, on));
    });
    return page;
}

// Sends the choice to the service and puts the switch back if that throws. The switch is disabled
// meanwhile, so it can't start a second request. The page may be redrawn or closed during the
// wait, which is why both widgets come as QPointers and are tested again afterwards.
QCoro::Task<> WelcomeTour::ChangeSyncAsync(QPointer<ToggleSwitch> toggle, QPointer<TextBlock> status, bool wanted) {
    if (toggle) toggle->setEnabled(false);
    // Copied into the coroutine before the wait: reading alive_ afterwards would go through a tour
    // that may no longer exist.
    const std::shared_ptr<bool> alive = alive_;
    bool ok = false;
    try {
        auto setting = sync_.SetSyncStrategiesAndPortfoliosAsync(wanted);
        co_await setting;
        ok = true;
    } catch (const std::exception&) {
        // Said in the page's status line below; the switch goes back.
    }
    if (!*alive) co_return;
    if (ok) {
        if (status) status->hide();
    } else {
        // toggled is emitted inside setChecked, so the flag needs to cover that one call only. If
        // switching on failed, wanted is true and the switch returns to off.
        reverting_ = true;
        if (toggle) toggle->setChecked(!wanted);
        reverting_ = false;
        if (status) {
            status->setText(QString::fromUtf8("Couldn't reach Tavlin — you can turn this on later in Settings."));
            status->show();
        }
    }
    if (toggle) toggle->setEnabled(true);
}

Border* WelcomeTour::Overlay() const { return overlay_.data(); }
Border* WelcomeTour::Card() const { return card_.data(); }
Button* WelcomeTour::PrimaryButton() const { return primary_.data(); }
Button* WelcomeTour::SecondaryButton() const { return secondary_.data(); }

}  // namespace tavlin
