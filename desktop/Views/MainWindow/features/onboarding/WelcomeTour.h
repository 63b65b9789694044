#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "client_core/account/SavedStrategy.h"

namespace tavlin {

class Border;
class Button;
class ISyncService;
class MainWindow;
class StackPanel;
class TextBlock;
class ToggleSwitch;

// The five-screen welcome card: what the window is, a page of first choices (theme, accent, crash
// reports, backup), the workspace, the research tools and the first backtest, which it ends by opening
// the Golden Cross example. Nothing of it is stored; every opening starts at the first screen.
class WelcomeTour {
public:
    // The saved strategies the last button picks the example from, as the strategy list holds them.
    using StrategySource = std::function<std::vector<SavedStrategy>()>;

    WelcomeTour(MainWindow& window, ISyncService& sync, StrategySource strategies);
    ~WelcomeTour();
    WelcomeTour(const WelcomeTour&) = delete;
    WelcomeTour& operator=(const WelcomeTour&) = delete;

    // Opens the tour at screen 0; an open tour stays as it is.
    void ShowWelcomeTour();
    // Draws the current screen into the card again.
    void Render();
    // The preferences page of screen 1; `changed` runs after a theme or accent pick.
    QWidget* BuildWelcomePreferences(std::function<void()> changed);
    // The Golden Cross example, else the first example, else none.
    std::optional<SavedStrategy> FirstExample() const;

    static ToggleSwitch* WelcomeToggle(bool on);
    static TextBlock* WelcomeSectionCaption(const QString& text);
    static QWidget* WelcomePreferenceRow(const QString& label, const std::optional<QString>& description,
                                         QWidget* control);

    // The open tour (null while closed) and its screen, for the window's tests.
    Border* Overlay() const;
    Border* Card() const;
    int StepIndex() const { return step_; }
    Button* PrimaryButton() const;
    Button* SecondaryButton() const;
    // How often the screen was drawn since the tour opened.
    int Renders() const { return renders_; }

private:
    void OnPrimary();
    void OnSecondary();
    void Close();
    QCoro::Task<> ChangeSyncAsync(QPointer<ToggleSwitch> toggle, QPointer<TextBlock> status, bool wanted);

    MainWindow& window_;
    ISyncService& sync_;
    StrategySource strategies_;
    int step_ = 0;
    int renders_ = 0;
    QPointer<Border> overlay_;
    QPointer<Border> card_;
    QPointer<StackPanel> body_;
    QPointer<Button> primary_;
    QPointer<Button> secondary_;
    // The sync toggle is being put back after a failure: its change is not a user's.
    bool reverting_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
