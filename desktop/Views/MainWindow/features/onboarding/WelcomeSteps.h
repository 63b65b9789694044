#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace tavlin {

// One screen of the welcome tour: its title, lead sentence and (heading, text) points.
struct WelcomeStep {
    QString Title;
    QString Lead;
    std::vector<std::pair<QString, QString>> Points;

    bool operator==(const WelcomeStep&) const = default;
    // "WelcomeStep { Title = …, Lead = …, Points = [heading: text, …] }"
    QString ToString() const;
};

// The tour's five screens, in order: welcome, preferences, workspace, research tools, first backtest.
struct WelcomeSteps {
    static constexpr int PreferencesIndex = 1;
    static const std::vector<WelcomeStep>& All();
};

}  // namespace tavlin
