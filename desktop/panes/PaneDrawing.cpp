/*
 * Compares pane drawings field by field and writes one out as text, with helpers for the cases
 * where plain comparison or default number formatting would lose something.
 */
#include "desktop/panes/PaneDrawing.h"

#include <cmath>

namespace tavlin {
namespace {

bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// 17 significant digits tell any two finite doubles apart, at the price of texts such as
// 1.6000000000000001 for 1.6.
QString Number(double v) { return QString::number(v, 'g', 17); }

QString StyleName(DrawLineStyle style) {
    switch (style) {
        case DrawLineStyle::Solid: return QStringLiteral("Solid");
        case DrawLineStyle::Dashed: return QStringLiteral("Dashed");
        case DrawLineStyle::Dotted: return QStringLiteral("Dotted");
    }
    // Reached by a number cast to the enum that matches none of the names.
    return QString::number(static_cast<int>(style));
}

// A missing colour and an empty one give the same text, though operator== tells them apart.
QString Optional(const std::optional<QString>& text) { return text ? *text : QString(); }

}  // namespace

bool PaneDrawing::operator==(const PaneDrawing& other) const {
    return Type == other.Type && T1.Ticks() == other.T1.Ticks() && SameValue(V1, other.V1) &&
           T2.Ticks() == other.T2.Ticks() && SameValue(V2, other.V2) && SameValue(Thickness, other.Thickness) &&
           ColorHex == other.ColorHex && LineStyle == other.LineStyle;
}

QString PaneDrawing::ToString() const {
    const QString look = QStringLiteral("DrawingLook { Thickness = %1, ColorHex = %2, LineStyle = %3 }")
                             .arg(Number(Thickness), Optional(ColorHex), StyleName(LineStyle));
    // One arg call fills all the places in a single pass, so a percent sign inside ColorHex is not
    // taken for a placeholder.
    return QStringLiteral(
               "PaneDrawing { Type = %1, T1 = %2, V1 = %3, T2 = %4, V2 = %5, Thickness = %6, "
               "ColorHex = %7, LineStyle = %8, Look = %9 }")
        .arg(QString::number(Type), QString::fromStdString(T1.ToRoundTripString()), Number(V1),
             QString::fromStdString(T2.ToRoundTripString()), Number(V2), Number(Thickness), Optional(ColorHex),
             StyleName(LineStyle), look);
}

}  // namespace tavlin
