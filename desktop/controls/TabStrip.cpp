/*
 * Lays tabs out by hand in one row and folds the tail into a menu button when the width runs out.
 * Arrange is the centre: added tabs, spacing, scale, resizes and events from the tabs lead to it,
 * and it sets shown_, the index where the folded tail begins. The fold queries, the menu and the
 * button's colour read shown_, so they describe the latest arrangement. The chosen tab is not
 * stored; the isCurrent_ callback is asked whenever it is needed.
 */
#include "desktop/controls/TabStrip.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

constexpr double ButtonDips = 20;
constexpr double IconDips = 14;

// "»" on the 24 by 24 icon grid, drawn like the panel's other small icons.
class OverflowGlyph : public QWidget {
public:
    OverflowGlyph(TabStrip* strip, std::function<void()> press)
        : QWidget(strip), strip_(strip), press_(std::move(press)) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("More tabs"));
        setObjectName(QStringLiteral("TabOverflowBtn"));
        setAttribute(Qt::WA_TranslucentBackground);
    }
    QSize sizeHint() const override {
        const int px = InterfaceScale::ToPixelsRounded(ButtonDips);
        return {px, px};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double icon = InterfaceScale::ToPixels(IconDips);
        painter.translate((width() - icon) / 2, (height() - icon) / 2);
        // From here one unit is 1/24 of the icon, so the pen width scales too: 2.2 units on a 14
        // pixel icon are about 1.3 pixels.
        painter.scale(icon / 24, icon / 24);
        static const QPainterPath glyph = IconGeometry::FromText("M6 7 L11 12 L6 17 M13 7 L18 12 L13 17");
        QPen pen(ThemeManager::GetColor(strip_->OverflowHoldsCurrent() ? "TextPrimary" : "TextSecondary"), 2.2,
                 Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPath(glyph);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            press_();
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    TabStrip* strip_;
    std::function<void()> press_;
};

}  // namespace

TabStrip::TabStrip(QWidget* parent) : QWidget(parent) {
    overflow_ = new OverflowGlyph(this, [this] { OpenOverflowMenu(); });
    overflow_->hide();
    // With this as context object, the connection ends when the strip is destroyed.
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) {
        updateGeometry();
        Arrange();
    });
}

TabStrip& TabStrip::Spacing(double dips) {
    spacing_ = dips;
    updateGeometry();
    Arrange();
    return *this;
}

int TabStrip::SpacingPx() const { return InterfaceScale::ToPixelsRounded(spacing_); }

void TabStrip::AddTab(QWidget* tab, const QString& title, std::function<void()> choose) {
    tab->setParent(this);
    // Lets eventFilter notice when the tab is shown, hidden or restyled.
    tab->installEventFilter(this);
    tabs_.push_back({tab, title, std::move(choose)});
    // A newly parented child is stacked on top of its siblings, so the button is raised above it
    // again.
    overflow_->raise();
    updateGeometry();
    Arrange();
}

void TabStrip::SetIsCurrent(std::function<bool(const QWidget*)> isCurrent) {
    isCurrent_ = std::move(isCurrent);
    overflow_->update();
}

// Includes folded tabs that their owner has hidden; the menu leaves those out.
std::vector<QWidget*> TabStrip::FoldedTabs() const {
    std::vector<QWidget*> folded;
    for (std::size_t i = static_cast<std::size_t>(shown_); i < tabs_.size(); ++i) folded.push_back(tabs_[i].Widget);
    return folded;
}

bool TabStrip::OverflowHoldsCurrent() const {
    if (!isCurrent_) return false;
    for (std::size_t i = static_cast<std::size_t>(shown_); i < tabs_.size(); ++i) {
        if (isCurrent_(tabs_[i].Widget)) return true;
    }
    return false;
}

// The width the row needs with nothing folded. Hidden tabs take neither width nor gap: tabs of 50,
// 60 and 40 with spacing 20 give 190. The height is at least the button's, so folding does not
// change it.
QSize TabStrip::sizeHint() const {
    int width = 0;
    int height = overflow_->sizeHint().height();
    for (const Tab& t : tabs_) {
        if (t.Widget->isHidden()) continue;
        width += (width > 0 ? SpacingPx() : 0) + t.Widget->sizeHint().width();
        height = std::max(height, t.Widget->sizeHint().height());
    }
    return {width, height};
}

QSize TabStrip::minimumSizeHint() const {
    // The first tab and the overflow button.
    const QSize all = sizeHint();
    int first = 0;
    for (const Tab& t : tabs_) {
        if (!t.Widget->isHidden()) {
            first = t.Widget->sizeHint().width() + SpacingPx();
            break;
        }
    }
    // A lone short tab needs no button, so the minimum is capped at the full width.
    return {std::min(all.width(), first + overflow_->sizeHint().width()), all.height()};
}

void TabStrip::Arrange() {
    // Moving children or showing the button can deliver events that lead back here; the flag lets
    // the outer pass finish undisturbed.
    if (arranging_) return;
    arranging_ = true;
    const int spacing = SpacingPx();
    const int room = width();
    std::vector<int> widths;
    int total = 0;
    for (const Tab& t : tabs_) {
        // Hidden tabs stay in the list with width 0, which keeps widths and tabs_ on the same
        // indexes.
        widths.push_back(t.Widget->isHidden() ? 0 : t.Widget->sizeHint().width());
        total += widths.back();
    }
    // Total spacing among the first count tabs; zero-width ones add no gap, and one tab or none
    // gives 0.
    const auto gaps = [&](int count) {
        int n = 0;
        for (int i = 0; i < count; ++i) n += widths[static_cast<std::size_t>(i)] > 0 ? 1 : 0;
        return std::max(0, n - 1) * spacing;
    };
    const int count = static_cast<int>(tabs_.size());
    int shown = count;
    if (total + gaps(count) > room) {
        // As many leading tabs as fit beside the overflow button.
        const int button = overflow_->sizeHint().width();
        shown = 0;
        int used = 0;
        for (int i = 0; i < count; ++i) {
            const int w = widths[static_cast<std::size_t>(i)];
            const int next = used + (used > 0 && w > 0 ? spacing : 0) + w;
            // Stops at the first tab that does not fit, so the folded tabs are always a run at the
            // end. With widths 50, 60 and 40, spacing 20, button 20 and room 170, the first two
            // reach 130 and need exactly 170 with the button; the third would need 230 and folds.
            if (next + spacing + button > room) break;
            used = next;
            shown = i + 1;
        }
    }
    // Set before anything is moved or repainted, so the button's colour is judged by the new
    // split.
    shown_ = shown;
    int x = 0;
    for (int i = 0; i < count; ++i) {
        QWidget* tab = tabs_[static_cast<std::size_t>(i)].Widget;
        const int w = widths[static_cast<std::size_t>(i)];
        if (i >= shown) {
            // Folded: out of sight but not hidden, so whoever hides or shows a tab still decides.
            tab->setGeometry(-10000, 0, w, tab->sizeHint().height());
            continue;
        }
        if (w == 0) continue;
        const int h = std::min(height(), tab->sizeHint().height());
        tab->setGeometry(x, (height() - h) / 2, w, h);
        x += w + spacing;
    }
    overflow_->setVisible(shown < count);
    if (shown < count) {
        const QSize b = overflow_->sizeHint();
        // x already includes the gap after the last shown tab. The button is held inside the right
        // edge, and at 0 when the row is narrower than the button.
        overflow_->setGeometry(std::min(x, std::max(0, room - b.width())), (height() - b.height()) / 2, b.width(),
                               b.height());
    }
    overflow_->update();
    arranging_ = false;
}

// Builds a new menu for the current fold on each call. It belongs to the strip and deletes itself
// when closed, so a caller must not keep the pointer past that.
QMenu* TabStrip::BuildOverflowMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (std::size_t i = static_cast<std::size_t>(shown_); i < tabs_.size(); ++i) {
        const Tab& t = tabs_[i];
        if (t.Widget->isHidden()) continue;
        QAction* action = menu->addAction(t.Title);
        action->setCheckable(true);
        action->setChecked(isCurrent_ && isCurrent_(t.Widget));
        // The callback is copied into the lambda, because a reference into tabs_ would dangle once
        // the vector grows.
        connect(action, &QAction::triggered, this, [this, choose = t.Choose] {
            if (choose) choose();
            overflow_->update();
        });
    }
    return menu;
}

void TabStrip::OpenOverflowMenu() {
    QMenu* menu = BuildOverflowMenu();
    const QSize size = menu->sizeHint();
    const QPoint below = overflow_->mapToGlobal(QPoint(overflow_->width(), overflow_->height()));
    // Lines up the menu's right edge with the button's, directly below it. The call returns at
    // once; the choice arrives later through the action.
    menu->popup(QPoint(below.x() - size.width(), below.y()));
}

bool TabStrip::event(QEvent* event) {
    // Qt posts this to a parent without a layout when a child's size hint changes.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        Arrange();
    }
    return QWidget::event(event);
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        // A tab that changes its text, weight or visibility changes the row.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::FontChange:
        case QEvent::LayoutRequest:
            updateGeometry();
            Arrange();
            break;
        // A tab repaints when the choice changes its look; the button follows it.
        case QEvent::Paint:
            // The button itself is not filtered, so its own repaint does not come back here and
            // loop.
            if (!overflow_->isHidden()) overflow_->update();
            break;
        default: break;
    }
    // The base filter returns false, so the tab still receives the event.
    return QWidget::eventFilter(watched, event);
}

void TabStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

}  // namespace tavlin
