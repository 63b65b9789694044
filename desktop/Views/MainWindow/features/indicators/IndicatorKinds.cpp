/*
 * Turns the kinds of overlays and lower panes into what the views show and compare: indicator
 * types, names, labels, colours, heights and keys. Short names, full names and parameter labels go
 * through OverlayIndicatorType or OscIndicatorType to the indicator catalogue, while pane titles,
 * default colours and heights come from switches kept here. The functions hold no state beyond
 * constant tables built on first use, so they can be called in any order. A kind with an
 * undeclared number still gets an answer from each of them.
 */
#include "desktop/Views/MainWindow/features/indicators/IndicatorKinds.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "desktop/chart/ChartNumberFormat.h"
#include "desktop/panes/PaneText.h"
#include "indicators/catalogue/IIndicator.h"
#include "indicators/catalogue/IndicatorFactory.h"

namespace tavlin {

namespace {

// Both name tables are indexed by the numeric value of the kind, so their entries have to stand in
// the enum's numeric order. The names go into the dedupe keys; renaming one changes the keys built
// from it.
constexpr const char* OverlayKindNames[] = {"Sma", "Ema", "Bb", "Dc", "St"};
constexpr const char* OscKindNames[] = {"Rsi",        "Macd", "Mfi",  "StochRsi", "Cmf",  "Mfw",
                                        "TavlinTide", "Atr",  "Rvol", "Adx",      "Stoch"};

// Looks the kind up by number; a number outside the table becomes its own text, so kind 7 with the
// five overlay names gives "7". The negative test comes before the cast to size_t, which would
// turn -1 into a huge index.
template <class TEnum, std::size_t N>
std::string MemberName(TEnum kind, const char* const (&names)[N]) {
    const auto number = static_cast<std::int32_t>(kind);
    if (number < 0 || static_cast<std::size_t>(number) >= N) return std::to_string(number);
    return names[number];
}

// There is no default case: an undeclared number matches nothing and reaches the last return, the
// money-flow wave.
IndicatorType OscIndicatorType(OscKind kind) {
    switch (kind) {
        case OscKind::Rsi: return IndicatorType::Rsi;
        case OscKind::Macd: return IndicatorType::Macd;
        case OscKind::Mfi: return IndicatorType::Mfi;
        case OscKind::StochRsi: return IndicatorType::StochRsi;
        case OscKind::Cmf: return IndicatorType::Cmf;
        case OscKind::Mfw: return IndicatorType::MoneyFlowWave;
        case OscKind::TavlinTide: return IndicatorType::TavlinTide;
        case OscKind::Atr: return IndicatorType::Atr;
        case OscKind::Rvol: return IndicatorType::RelativeVolume;
        case OscKind::Adx: return IndicatorType::Adx;
        case OscKind::Stoch: return IndicatorType::Stochastic;
    }
    return IndicatorType::MoneyFlowWave;
}

// The kinds whose P2 and P3 appear in the label. BuildOscRow makes the same test for its steppers,
// so a new three-parameter kind has to be added in both places, and in OscTitle.
bool UsesThreeParameters(OscKind kind) { return kind == OscKind::Macd || kind == OscKind::TavlinTide; }

QString Suffix(const std::optional<QString>& tf) { return tf ? QStringLiteral(" @") + *tf : QString(); }

}  // namespace

// The order matters: NextOverlayColor hands the colours out from the front, entry 0 is the colour
// of the default SMA, and a stored overlay without a usable colour gets the entry at its position.
const std::array<QString, 8>& IndicatorKinds::IndicatorPalette() {
    static const std::array<QString, 8> palette = {"#2196f3", "#26c6da", "#81c784", "#ffb74d",
                                                   "#ef5350", "#ec407a", "#ba68c8", "#5c6bc0"};
    return palette;
}

const std::array<QString, 4>& IndicatorKinds::PaneLineColors() {
    static const std::array<QString, 4> colors = {"#26c6da", "#ffb74d", "#81c784", "#ba68c8"};
    return colors;
}

// Case carries meaning in these codes: "1m" and "1M" are different timeframes, so they must not be
// compared with case ignored.
const std::vector<QString>& IndicatorKinds::IndicatorTimeframeChoices() {
    static const std::vector<QString> choices = {"1m", "5m",  "10m", "15m", "30m", "1h", "2h", "4h", "6h",
                                                 "8h", "12h", "1d",  "2d",  "3d",  "1w", "2w", "1M"};
    return choices;
}

// An undeclared kind ends as a Supertrend, so its legend label also shows Std beside the period.
IndicatorType IndicatorKinds::OverlayIndicatorType(OverlayKind kind) {
    switch (kind) {
        case OverlayKind::Sma: return IndicatorType::Sma;
        case OverlayKind::Ema: return IndicatorType::Ema;
        case OverlayKind::Bb: return IndicatorType::BollingerBands;
        case OverlayKind::Dc: return IndicatorType::Donchian;
        case OverlayKind::St: return IndicatorType::Supertrend;
    }
    return IndicatorType::Supertrend;
}

std::shared_ptr<IIndicator> IndicatorKinds::CreateOscIndicator(OscKind kind) {
    return IndicatorFactory::Create(OscIndicatorType(kind));
}

QString IndicatorKinds::OscShortName(OscKind kind) {
    return QString::fromStdString(IndicatorTypeExtensions::ShortName(OscIndicatorType(kind)));
}

QString IndicatorKinds::OscFullName(OscKind kind) {
    return QString::fromStdString(IndicatorTypeExtensions::FullName(OscIndicatorType(kind)));
}

std::vector<QString> IndicatorKinds::OscParamLabels(OscKind kind) {
    std::vector<QString> labels;
    // Builds an indicator with default parameters just to read its labels; the labels come in the
    // order of the parameters.
    for (const IndicatorParameterInfo& info : CreateOscIndicator(kind)->ParameterInfos()) {
        labels.push_back(QString::fromUtf8(info.Label.data(), static_cast<qsizetype>(info.Label.size())));
    }
    return labels;
}

QString IndicatorKinds::OverlayShortName(OverlayKind kind) {
    return QString::fromStdString(IndicatorTypeExtensions::ShortName(OverlayIndicatorType(kind)));
}

QString IndicatorKinds::OverlayFullName(OverlayKind kind) {
    return QString::fromStdString(IndicatorTypeExtensions::FullName(OverlayIndicatorType(kind)));
}

// Searches the palette from the front: with "#2196f3" and "#81c784" taken, the answer is
// "#26c6da". An overlay without a colour blocks nothing. With all eight taken by nine overlays, 9
// % 8 = 1 gives "#26c6da" again. The list must not hold null pointers.
QString IndicatorKinds::NextOverlayColor(const std::vector<std::shared_ptr<OverlaySpec>>& overlays) {
    for (const QString& colour : IndicatorPalette()) {
        const bool used = std::any_of(overlays.begin(), overlays.end(), [&](const auto& overlay) {
            return overlay->Color && overlay->Color->compare(colour, Qt::CaseInsensitive) == 0;
        });
        if (!used) return colour;
    }
    return IndicatorPalette()[overlays.size() % IndicatorPalette().size()];
}

// P2 and P3 are left out for a one-parameter kind even when the setup carries values for them.
QString IndicatorKinds::OscLabel(const OscSpec& spec) {
    QString parameters = QString::number(spec.P1);
    if (UsesThreeParameters(spec.Kind)) {
        parameters += QLatin1Char(',') + QString::number(spec.P2) + QLatin1Char(',') + QString::number(spec.P3);
    }
    return OscShortName(spec.Kind) + QStringLiteral(" (") + parameters + QLatin1Char(')') + Suffix(spec.Tf);
}

// Uses fixed names instead of the catalogue's and leaves the timeframe out, so a pane fixed to
// "4h" shows that in OscLabel but not here.
QString IndicatorKinds::OscTitle(const OscSpec& spec) {
    const QString p1 = QString::number(spec.P1);
    const QString three =
        p1 + QLatin1Char(',') + QString::number(spec.P2) + QLatin1Char(',') + QString::number(spec.P3);
    switch (spec.Kind) {
        case OscKind::Rsi: return "RSI(" + p1 + ")";
        case OscKind::Macd: return "MACD(" + three + ")";
        case OscKind::Mfi: return "MFI(" + p1 + ")";
        case OscKind::StochRsi: return "StochRSI(" + p1 + ")";
        case OscKind::Cmf: return "CMF(" + p1 + ")";
        case OscKind::Mfw: return "MFW(" + p1 + ")";
        case OscKind::TavlinTide: return "Tavlin Tide(" + three + ")";
        case OscKind::Atr: return "ATR(" + p1 + ")";
        case OscKind::Rvol: return "RVOL(" + p1 + ")";
        case OscKind::Adx: return "ADX(" + p1 + ")";
        case OscKind::Stoch: return "Stoch(" + p1 + ")";
    }
    return "MFW(" + p1 + ")";
}

QString IndicatorKinds::OverlayLegendLabel(const OverlaySpec& spec) {
    QString parameters = QString::number(spec.Period);
    const IndicatorType type = OverlayIndicatorType(spec.Kind);
    // Only these two types have a Std worth showing; it gets at most one decimal, so 2.0 reads "2"
    // and 2.5 reads "2.5".
    if (type == IndicatorType::BollingerBands || type == IndicatorType::Supertrend) {
        parameters += QLatin1Char(',') + PaneText::Format(spec.Std, 0, 1);
    }
    return OverlayShortName(spec.Kind) + QStringLiteral(" (") + parameters + QLatin1Char(')') + Suffix(spec.Tf);
}

// The size is judged without the sign, so -1500 is formatted like 1500. 12.3456 keeps at most two
// decimals and 0.00123 at most six.
QString IndicatorKinds::FormatLegendValue(double value) {
    const double magnitude = std::abs(value);
    if (magnitude >= 1000) return ChartNumberFormat::FormatN0(value);
    if (magnitude >= 1) return PaneText::Format(value, 0, 2);
    return PaneText::Format(value, 0, 6);
}

bool IndicatorKinds::UsesRawRsi(const OscSpec& spec, const std::string& chartTimeframe) {
    switch (spec.RsiTrigger) {
        case RsiTriggerMode::Raw: return true;
        case RsiTriggerMode::Average: return false;
        case RsiTriggerMode::Auto: break;
    }
    // The pane's own timeframe wins over the chart's. The comparison minds case, which keeps the
    // month "1M" apart from the minute "1m".
    const QString tf = spec.Tf ? *spec.Tf : QString::fromStdString(chartTimeframe);
    return tf == QLatin1String("1d") || tf == QLatin1String("3d") || tf == QLatin1String("1w") ||
           tf == QLatin1String("1M");
}

bool IndicatorKinds::IsSingleLineKind(OscKind kind) {
    return kind != OscKind::Rsi && kind != OscKind::Macd && kind != OscKind::TavlinTide;
}

// Picks by index into PaneLineColors, so reordering that table recolours panes without a stored
// colour. The default branch serves Rsi, Macd, Mfw, TavlinTide, Stoch and undeclared numbers with
// "#ba68c8".
QColor IndicatorKinds::DefaultOscColor(OscKind kind) {
    switch (kind) {
        case OscKind::Mfi:
        case OscKind::Rvol: return QColor(PaneLineColors()[0]);
        case OscKind::StochRsi:
        case OscKind::Atr:
        case OscKind::Adx: return QColor(PaneLineColors()[1]);
        case OscKind::Cmf: return QColor(PaneLineColors()[2]);
        default: return QColor(PaneLineColors()[3]);
    }
}

QColor IndicatorKinds::PaneLineColor(OscKind kind) { return DefaultOscColor(kind); }

double IndicatorKinds::DefaultPaneHeight(OscKind kind) {
    if (kind == OscKind::TavlinTide) return 150;
    if (kind == OscKind::Macd) return 120;
    return 110;
}

// Each channel is padded to two digits, so (5, 171, 255) gives "#05ABFF" and not "#5ABFF", which
// IsColorText would refuse.
QString IndicatorKinds::ColorHex(const QColor& color) {
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Stricter than QColor's own parser: "red" and "#fff" are refused. The pattern is compiled once,
// on the first call.
bool IndicatorKinds::IsColorText(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    return pattern.match(text).hasMatch();
}

std::optional<QColor> IndicatorKinds::ParseColor(const QString& text) {
    if (!IsColorText(text)) return std::nullopt;
    // The digits were checked above, so toInt needs no error flag. "#2196f380" gives 33, 150 and
    // 243, and its length of 9 makes the last pair the alpha, 128. QColor's own parser would take
    // the first pair of eight digits as the alpha.
    const auto byte = [&](int at) { return text.mid(at, 2).toInt(nullptr, 16); };
    return QColor(byte(1), byte(3), byte(5), text.size() == 9 ? byte(7) : 255);
}

// Std is not part of the key: two Bb overlays with the same period and timeframe share one key
// whatever their Std.
std::string IndicatorKinds::OverlayDedupeKey(OverlayKind kind, int period, const std::optional<std::string>& tf) {
    return "o:" + MemberName(kind, OverlayKindNames) + ":" + std::to_string(period) + ":" + tf.value_or("");
}

// All three parameters count, even for a kind that uses one: "x:Rsi:14:0:0:" and "x:Rsi:14:3:3:"
// are different keys.
std::string IndicatorKinds::OscDedupeKey(OscKind kind, int p1, int p2, int p3, const std::optional<std::string>& tf) {
    return "x:" + MemberName(kind, OscKindNames) + ":" + std::to_string(p1) + ":" + std::to_string(p2) + ":" +
           std::to_string(p3) + ":" + tf.value_or("");
}

}  // namespace tavlin
