#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "desktop/panes/TavlinTidePane.h"
#include "desktop/records/IndicatorPrefs.h"

class QWidget;

namespace tavlin {

class Border;
class MainWindow;
class TavlinStepper;

// The panels that open from a legend chip: an overlay's settings, a lower pane's settings and a pane's
// "About this indicator" card, with their pieces (heading, stepper, colour row, timeframe selector).
// Every change writes straight into the live spec, refreshes what shows it and saves the setup; there is
// no apply or cancel. A panel is built at each opening and holds only its spec. UI thread only.
class IndicatorSettings {
public:
    using TfGetter = std::function<std::optional<QString>()>;
    using TfSetter = std::function<void(std::optional<QString>)>;

    explicit IndicatorSettings(MainWindow& window);

    QWidget* BuildOverlayRow(const std::shared_ptr<OverlaySpec>& spec);
    QWidget* BuildOscRow(const std::shared_ptr<OscSpec>& spec);
    QWidget* OscInfoCard(const OscSpec& spec);

    static QWidget* SettingsHeader();
    // The start value is clamped into the range and not announced; a cleared stepper reports the start.
    static TavlinStepper* Stepper(std::function<void(double)> changed, double start, double minimum, double maximum,
                                  double step, double width);
    QWidget* ColorSettingRow(const QString& colour, std::function<void(const QString&)> changed);
    QWidget* TfSelector(TfGetter get, TfSetter set);
    static QWidget* TideLegendGlyph(const TavlinTidePane::LegendItem& item);

private:
    MainWindow& window_;
};

}  // namespace tavlin
