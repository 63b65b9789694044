/*
 * Writes into the cell that copies share; the check also keeps null brushes from being
 * dereferenced.
 */
#include "desktop/theme/ThemeBrush.h"

#include "core/errors/Errors.h"

namespace tavlin {

void ThemeBrush::SetColor(const QColor& colour) {
    if (!IsMutable()) {
        throw InvalidOperationError("This brush cannot be recoloured.");
    }
    cell_->colour = colour;
}

}  // namespace tavlin
