/*
 * Draws a 24 by 24 path into a PNG and embeds it in rich text, so an icon can stand inside a
 * label's sentence. Bind places that picture between two escaped texts and rebuilds the whole
 * string on theme and scale signals, because the PNG has its colour and pixel size baked in.
 */
#include "desktop/theme/InlineIcon.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

QString InlineIcon::Html(const QPainterPath& icon, const std::string& colourKey, double sizeDips, double strokeWidth) {
    const int size = std::max(1, InterfaceScale::ToPixelsRounded(sizeDips));
    // Drawn at the screen's resolution; the text lays it out at its size in pixels.
    const double ratio = std::max(1.0, qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0);
    // Rounded up so that a fractional ratio does not lose the last column: 15 pixels at ratio 1.5
    // give 22.5, hence 23.
    const int device = static_cast<int>(std::ceil(size * ratio));
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(device / 24.0, device / 24.0);
        QPen pen(ThemeManager::GetColor(colourKey), strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(icon);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral(
               "<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%2\" "
               "style=\"vertical-align: middle\">")
        .arg(QString::fromLatin1(png.toBase64()))
        .arg(size);
}

void InlineIcon::Bind(QLabel* label, const QString& before, const QPainterPath& icon, const QString& after,
                      const std::string& colourKey, double sizeDips, double strokeWidth) {
    // Holds the last HTML written. Both connections copy the lambda but share this string, so each
    // compares with the latest text.
    auto shown = std::make_shared<QString>();
    const QPointer<QLabel> target(label);
    const auto apply = [target, shown, before, icon, after, colourKey, sizeDips, strokeWidth](bool first) {
        // The first call skips the comparison because nothing has been written yet. Later calls
        // stop once the label's text differs.
        if (target == nullptr || (!first && target->text() != *shown)) return;
        *shown = before.toHtmlEscaped() + Html(icon, colourKey, sizeDips, strokeWidth) + after.toHtmlEscaped();
        target->setTextFormat(Qt::RichText);
        target->setText(*shown);
    };
    apply(true);
    // With the label as context, the connection ends when the label is destroyed.
    QObject::connect(&ThemeManager::Notifier(), &ThemeNotifier::ThemeChanged, label, [apply] { apply(false); });
    QObject::connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, label,
                     [apply](double) { apply(false); });
}

}  // namespace tavlin
