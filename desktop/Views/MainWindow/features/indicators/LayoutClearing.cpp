/*
 * Takes items from the front until none is left and empties nested layouts first, since deleting a
 * layout item does not delete its widget.
 */
#include "desktop/Views/MainWindow/features/indicators/LayoutClearing.h"

#include <QLayout>
#include <QWidget>

namespace tavlin {

void ClearLayoutLater(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            ClearLayoutLater(inner);
        }
        delete item;
    }
}

}  // namespace tavlin
