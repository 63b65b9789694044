/*
 * Loads an image and sets it as the application's window icon, leaving the current one if loading
 * fails.
 */
#include "desktop/platform/MacDockIcon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace tavlin {

bool MacDockIcon::SetDockIcon(const QString& resource) {
    const QImage image(resource);
    if (image.isNull()) return false;
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
    return true;
}

}  // namespace tavlin
