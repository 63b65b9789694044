#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "desktop/controls/Decimal.h"
#include "desktop/theme/ThemeBrush.h"

class QLineEdit;

namespace tavlin {

class IconView;

// The program's numeric input: a bordered box with an editable number, an optional unit and up and
// down chevrons that step by Increment between Minimum and Maximum. Values are exact decimals; the
// number shows as many decimals as the increment has. ValueChanged is raised for user changes only
// (a chevron press or a committed entry), never when code sets Value. Lays out and paints in DIPs
// under the interface scale. UI thread only.
class TavlinStepper : public QWidget {
    Q_OBJECT

public:
    explicit TavlinStepper(QWidget* parent = nullptr);

    std::optional<Decimal> Value() const { return value_; }
    // From code: shown as given (not clamped) and not announced.
    void SetValue(std::optional<Decimal> value);
    Decimal Minimum() const { return minimum_; }
    void SetMinimum(Decimal minimum) { minimum_ = minimum; }
    Decimal Maximum() const { return maximum_; }
    void SetMaximum(Decimal maximum) { maximum_ = maximum; }
    Decimal Increment() const { return increment_; }
    void SetIncrement(Decimal increment);
    const QString& Unit() const { return unit_; }
    void SetUnit(const QString& unit);

    // Locks or unlocks user input; locked chevrons and unit take the number's colour.
    void SetReadOnly(bool locked);
    bool IsReadOnly() const { return locked_; }

    // Decimals shown for an increment: its fractional digits without trailing zeros, at most 6.
    static int DecimalsFor(const Decimal& increment);
    // The empty text for no value, else fixed-point with the increment's decimals (invariant culture).
    QString Format(const std::optional<Decimal>& value) const;

    QLineEdit* TextBox() const { return textBox_; }
    // The chevron buttons, up first.
    QWidget* UpButton() const { return up_; }
    QWidget* DownButton() const { return down_; }
    QColor UnitColor() const;
    QColor ChevronColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void ValueChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* Glyph(int direction);
    void Step(int direction);
    void CommitText();
    void SetFromUser(Decimal value, bool raise);
    void ApplyScale();
    void ApplyTextColours();
    void ApplyGlyphBrushes();
    void LayOut();
    double UnitWidthPixels() const;
    static ThemeBrush LookupBrush(std::string_view key);

    QLineEdit* textBox_ = nullptr;
    QWidget* up_ = nullptr;
    QWidget* down_ = nullptr;
    std::vector<IconView*> chevrons_;
    ThemeBrush unitBrush_;
    std::optional<Decimal> value_;
    Decimal minimum_ = Decimal::FromInteger(0);
    Decimal maximum_ = Decimal::FromInteger(100);
    Decimal increment_ = Decimal::FromInteger(1);
    QString unit_;
    bool locked_ = false;
    bool suppress_ = false;
};

}  // namespace tavlin
