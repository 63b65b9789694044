#pragma once

#include <QBrush>
#include <QColor>
#include <memory>

namespace tavlin {

// A solid-colour brush of the theme's resources, shared by every holder. A mutable brush is
// recoloured in place on a theme or accent change, so a control that keeps one shows the new colour
// at its next paint without looking the key up again. The markup defaults are immutable brushes that
// the first theme application replaces. A default-made brush is null.
class ThemeBrush {
public:
    ThemeBrush() = default;
    static ThemeBrush Mutable(const QColor& colour) { return ThemeBrush(colour, true); }
    static ThemeBrush Immutable(const QColor& colour) { return ThemeBrush(colour, false); }

    bool IsNull() const { return !cell_; }
    bool IsMutable() const { return cell_ && cell_->isMutable; }
    // Transparent for a null brush.
    QColor Color() const { return cell_ ? cell_->colour : QColor(0, 0, 0, 0); }
    QBrush Brush() const { return QBrush(Color()); }
    // Recolours every holder; an immutable or null brush refuses (InvalidOperationError).
    void SetColor(const QColor& colour);
    // Whether both handles are the same brush object.
    bool SameAs(const ThemeBrush& other) const { return cell_ == other.cell_; }

private:
    struct Cell {
        QColor colour;
        bool isMutable = false;
    };
    ThemeBrush(const QColor& colour, bool isMutable) : cell_(std::make_shared<Cell>(Cell{colour, isMutable})) {}

    std::shared_ptr<Cell> cell_;
};

}  // namespace tavlin
