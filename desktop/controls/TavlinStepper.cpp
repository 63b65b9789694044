/*
 * A number box with a text field, an optional unit and two step buttons. Button presses and typed
 * text meet in SetFromUser, which clamps the number, stores it, rewrites the text and emits
 * ValueChanged; SetValue called from code does neither the clamping nor the signal. The value may
 * be empty, which shows as empty text. Children are placed by hand in LayOut, which must run again
 * whenever the size, scale or unit changes, while the frame and the unit are painted by the
 * stepper itself.
 */
#include "desktop/controls/TavlinStepper.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <functional>
#include <variant>

#include "core/errors/Errors.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/PathText.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

constexpr double HeightDips = 24;
constexpr double MinWidthDips = 60;
constexpr double GlyphWidthDips = 18;
// Two of these stacked make 22, which is the 24 high frame less a border of 1 at top and bottom.
constexpr double GlyphHeightDips = 11;
constexpr double IconDips = 14;
constexpr std::string_view UpTriangle =
    "M11.334 8.498 Q12 7.5 12.666 8.498 L17.334 15.502 Q18 16.5 16.8 16.5 H7.2 Q6 16.5 6.666 15.502 Z";
constexpr std::string_view DownTriangle =
    "M11.334 15.502 Q12 16.5 12.666 15.502 L17.334 8.498 Q18 7.5 16.8 7.5 H7.2 Q6 7.5 6.666 8.498 Z";

QFont InterFont(double pixelsDips) {
    QFont font(QStringLiteral("Inter"));
    // Qt rejects a pixel size of 0, so very small scales stop at 1.
    font.setPixelSize(std::max(1, InterfaceScale::ToPixelsRounded(pixelsDips)));
    return font;
}

// A chevron button: all of it takes the pointer; a press steps once (no repeat while held) and is
// left unhandled for the parents.
class StepperGlyph : public QWidget {
public:
    StepperGlyph(std::function<void()> press, QWidget* parent) : QWidget(parent), press_(std::move(press)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            press_();
        }
        event->ignore();
    }

private:
    std::function<void()> press_;
};

}  // namespace

TavlinStepper::TavlinStepper(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    textBox_ = new QLineEdit(this);
    textBox_->setFrame(false);
    textBox_->setAttribute(Qt::WA_MacShowFocusRect, false);
    textBox_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Commits, key handling and the minimum height reset depend on this filter; the stepper does
    // not subclass the field.
    textBox_->installEventFilter(this);
    textBox_->setMinimumHeight(0);

    unitBrush_ = LookupBrush("TextSecondary");
    // Both buttons must exist before ApplyScale below, which sizes them. Up comes first, so it is
    // the front of chevrons_.
    up_ = Glyph(+1);
    down_ = Glyph(-1);

    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this] { ApplyScale(); });
    // The shared brushes follow theme changes by themselves; looking them up again also moves a
    // stepper built before the first theme application off the fixed start-up brushes.
    connect(&ThemeManager::Notifier(), &ThemeNotifier::ThemeChanged, this, [this] {
        ApplyTextColours();
        ApplyGlyphBrushes();
    });
    ApplyScale();
    ApplyTextColours();
    textBox_->setText(Format(value_));
}

// A key that is missing, holds something other than a brush, or holds a null brush gives a fixed
// grey, so callers always get a brush they can paint with.
ThemeBrush TavlinStepper::LookupBrush(std::string_view key) {
    if (const auto* value = ThemeManager::Resources().Find(key)) {
        if (const auto* brush = std::get_if<ThemeBrush>(value); brush != nullptr && !brush->IsNull()) {
            return *brush;
        }
    }
    return ThemeBrush::Immutable(QColor(0x80, 0x80, 0x80));
}

QWidget* TavlinStepper::Glyph(int direction) {
    auto* button = new StepperGlyph([this, direction] { Step(direction); }, this);
    const ThemeBrush fill = LookupBrush("TextSecondary");
    IconContent content{IconShape::Filled(PathText::Parse(direction > 0 ? UpTriangle : DownTriangle), fill)};
    IconView* icon = IconGeometry::Icon(std::move(content), IconDips, button);
    // The press then lands on the button itself rather than on the icon covering it.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    chevrons_.push_back(icon);
    return button;
}

// The increment, not the value, decides how many decimals are shown, up to 6: an increment of
// scale 2 shows two, one of scale 8 shows six.
int TavlinStepper::DecimalsFor(const Decimal& increment) { return std::min(increment.Normalized().Scale(), 6); }

QString TavlinStepper::Format(const std::optional<Decimal>& value) const {
    return value ? value->ToFixed(DecimalsFor(increment_)) : QString();
}

// Stores the value as given, outside the bounds or empty too. The text is skipped while
// SetFromUser is running, since that writes it afterwards.
void TavlinStepper::SetValue(std::optional<Decimal> value) {
    value_ = value;
    if (!suppress_) {
        textBox_->setText(Format(value_));
    }
}

void TavlinStepper::SetIncrement(Decimal increment) {
    increment_ = increment;
    // The number of decimals may have changed, so the same value is written out again.
    textBox_->setText(Format(value_));
}

void TavlinStepper::SetUnit(const QString& unit) {
    unit_ = unit;
    // The unit takes its room from the text field, so the field has to be resized with it.
    LayOut();
    updateGeometry();
    update();
}

// Locking blocks the mouse and typing here; Step and the event filter also test locked_, so a
// press that still arrives or a focus change alters nothing.
void TavlinStepper::SetReadOnly(bool locked) {
    locked_ = locked;
    setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    textBox_->setReadOnly(locked);
    ApplyGlyphBrushes();
}

void TavlinStepper::ApplyGlyphBrushes() {
    const ThemeBrush brush = LookupBrush(locked_ ? "TextPrimary" : "TextSecondary");
    unitBrush_ = brush;
    for (IconView* chevron : chevrons_) {
        // Each chevron was built in Glyph with exactly one shape, so the front one is the whole
        // triangle.
        chevron->MutableContent().front().Fill = brush;
        chevron->update();
    }
    update();
}

QColor TavlinStepper::UnitColor() const { return unitBrush_.Color(); }

// Relies on the constructor having made the chevrons; the list must not be empty.
QColor TavlinStepper::ChevronColor() const { return chevrons_.front()->Content().front().Fill->Color(); }

void TavlinStepper::Step(int direction) {
    if (locked_) {
        return;
    }
    try {
        // An empty value counts as the minimum. With minimum 0 and increment 1, the first press up
        // gives 1, and a press down gives -1, which is clamped back to 0.
        const Decimal base = value_.value_or(minimum_);
        SetFromUser(base + increment_ * direction, true);
    } catch (const OverflowError&) {
        // A step past the number range keeps the value; there is nothing sensible to show.
    }
}

// Text that does not parse is replaced by the last stored value, without a signal. A parsed number
// goes through the same clamping as a step.
void TavlinStepper::CommitText() {
    const std::optional<Decimal> parsed = Decimal::Parse(textBox_->text());
    if (!parsed) {
        textBox_->setText(Format(value_));
        return;
    }
    SetFromUser(*parsed, true);
}

void TavlinStepper::SetFromUser(Decimal value, bool raise) {
    // Bounds the other way round cannot be honoured both; the minimum wins, as with a plain clamp.
    if (value > maximum_) value = maximum_;
    // Tested last so that the minimum wins: with minimum 10 and maximum 5, a 7 becomes 5 and then
    // 10.
    if (value < minimum_) value = minimum_;
    suppress_ = true;
    SetValue(value);
    suppress_ = false;
    textBox_->setText(Format(value));
    if (raise) {
        // Sent after the value and the text are both in place, so a listener reads a matching
        // pair. It is sent even when the number is the same as before.
        emit ValueChanged();
    }
}

bool TavlinStepper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textBox_) {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::Polish) {
            // The box sits inside the stepper's 24-high frame, below the text boxes' usual minimum.
            textBox_->setMinimumHeight(0);
        } else if (event->type() == QEvent::FocusOut && !locked_) {
            // Leaving the field commits like Enter does, so typed text is not left uncommitted
            // beside an older value.
            CommitText();
        } else if (event->type() == QEvent::KeyPress && !locked_) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                CommitText();
            }
        }
    }
    // The event still goes on to the text field, so its own handling of focus and Enter is kept.
    return QWidget::eventFilter(watched, event);
}

void TavlinStepper::ApplyScale() {
    setMinimumWidth(InterfaceScale::ToPixelsRounded(MinWidthDips));
    setFixedHeight(InterfaceScale::ToPixelsRounded(HeightDips));
    textBox_->setFont(InterFont(14));
    textBox_->setTextMargins(InterfaceScale::ToPixelsRounded(6), 0, InterfaceScale::ToPixelsRounded(2), 0);
    for (QWidget* glyph : {up_, down_}) {
        glyph->setFixedSize(InterfaceScale::ToPixelsRounded(GlyphWidthDips),
                            InterfaceScale::ToPixelsRounded(GlyphHeightDips));
    }
    // Comes after the glyphs are resized, because LayOut reads their width and height.
    LayOut();
    updateGeometry();
}

void TavlinStepper::ApplyTextColours() {
    QPalette palette = textBox_->palette();
    const QColor text = ThemeManager::GetColor("TextPrimary");
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    // A transparent base lets the rounded fill painted by the stepper show through the field.
    palette.setColor(QPalette::Base, QColor(0, 0, 0, 0));
    textBox_->setPalette(palette);
    update();
}

double TavlinStepper::UnitWidthPixels() const {
    if (unit_.isEmpty()) {
        return 0;
    }
    // The 4 extra units are a gap of 1 before the unit and 3 after it; paintEvent takes the same 4
    // off again.
    return QFontMetricsF(InterFont(11)).horizontalAdvance(unit_) + InterfaceScale::ToPixels(1.0 + 3.0);
}

void TavlinStepper::LayOut() {
    if (textBox_ == nullptr || up_ == nullptr || down_ == nullptr) {
        return;
    }
    const int border = std::max(1, InterfaceScale::ToPixelsRounded(1));
    const QRect inner = rect().adjusted(border, border, -border, -border);
    const int glyphW = up_->width();
    const int glyphH = up_->height();
    // QRect::right() is the last column inside, hence the + 1. At scale 1 and width 60 the inner
    // area spans 1 to 58, so the buttons start at 41 and the field gets 40 less the unit.
    const int stackX = inner.right() + 1 - glyphW;
    const int stackY = inner.top() + (inner.height() - 2 * glyphH) / 2;
    up_->move(stackX, stackY);
    down_->move(stackX, stackY + glyphH);
    const int unitW = static_cast<int>(std::ceil(UnitWidthPixels()));
    // A long unit in a narrow stepper would make this negative; the field then shrinks to nothing.
    textBox_->setGeometry(inner.left(), inner.top(), std::max(0, stackX - unitW - inner.left()), inner.height());
    for (IconView* chevron : chevrons_) {
        // The 14-unit icon box is centred on the 18 by 11 button (margins -3 above and below).
        const QWidget* button = chevron->parentWidget();
        chevron->move((button->width() - chevron->width()) / 2, (button->height() - chevron->height()) / 2);
    }
}

void TavlinStepper::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

QSize TavlinStepper::sizeHint() const {
    const QFontMetricsF metrics(textBox_->font());
    // Empty text is measured as one digit, so an empty stepper still leaves room for a number.
    const double text = metrics.horizontalAdvance(textBox_->text().isEmpty() ? QStringLiteral("0") : textBox_->text());
    const double width = text + InterfaceScale::ToPixels(6 + 2 + 2 + GlyphWidthDips) + UnitWidthPixels() + 2;
    return {std::max(InterfaceScale::ToPixelsRounded(MinWidthDips), static_cast<int>(std::ceil(width))),
            InterfaceScale::ToPixelsRounded(HeightDips)};
}

QSize TavlinStepper::minimumSizeHint() const {
    return {InterfaceScale::ToPixelsRounded(MinWidthDips), InterfaceScale::ToPixelsRounded(HeightDips)};
}

void TavlinStepper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double f = InterfaceScale::Factor();
    const double border = f;
    // A stroke is centred on its path, so the outline is moved in by half the border to keep the
    // line fully inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath outline;
    outline.addRoundedRect(frame, 4 * f, 4 * f);
    painter.fillPath(outline, ThemeManager::GetColor("InputFill"));
    painter.strokePath(outline, QPen(ThemeManager::GetColor("WhiteHair"), border));
    if (!unit_.isEmpty()) {
        painter.setFont(InterFont(11));
        painter.setPen(unitBrush_.Color());
        // Starts just past the text field, in the strip LayOut kept free between it and the
        // buttons.
        const double left = textBox_->geometry().right() + 1 + f * 1;
        const QRectF box(left, 0, UnitWidthPixels() - f * 4, height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, unit_);
    }
}

}  // namespace tavlin
