#pragma once

#include <QPointer>
#include <QStackedLayout>
#include <QWidget>
#include <optional>
#include <vector>

#include "desktop/elements/Thickness.h"

namespace tavlin {

// Children laid over one another, each filling the panel; later children lie on top. An aligned child
// keeps its own size at a corner or edge, inset by its margin, and takes pointer input only there. A
// negative margin lets it overhang the panel: then it is kept in the panel's parent, over the panel,
// so the overhang is drawn rather than clipped.
class Panel : public QWidget {
    Q_OBJECT

public:
    explicit Panel(QWidget* parent = nullptr) : QWidget(parent), layout_(new QStackedLayout(this)) {
        layout_->setStackingMode(QStackedLayout::StackAll);
        layout_->setContentsMargins(0, 0, 0, 0);
        // It paints nothing: a resize exposes only its new area.
        setAttribute(Qt::WA_StaticContents);
    }

    // A child declared hidden stays hidden: the stacked layout would show the first child it gets.
    template <typename T>
    T* Add(T* child) {
        const bool declaredHidden = child->testAttribute(Qt::WA_WState_ExplicitShowHide) && child->isHidden();
        layout_->addWidget(child);
        if (declaredHidden) child->hide();
        child->raise();
        RaiseAligned();
        return child;
    }

    template <typename T>
    T* AddAligned(T* child, Qt::Alignment alignment, const Thickness& margin = {}) {
        AddAlignedWidget(child, alignment, margin);
        return child;
    }

    // Places the aligned children again (their content or the scale changed).
    void ArrangeAligned();
    // An aligned child's margin, and a new one for it (placed again at once); none for other children.
    std::optional<Thickness> AlignedMargin(const QWidget* child) const;
    void SetAlignedMargin(const QWidget* child, const Thickness& margin);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Aligned {
        QPointer<QWidget> Child;
        Qt::Alignment Alignment;
        Thickness Margin;
        int Z;
    };
    void AddAlignedWidget(QWidget* child, Qt::Alignment alignment, const Thickness& margin);
    void RaiseAligned();

    QStackedLayout* layout_;
    std::vector<Aligned> aligned_;
};

}  // namespace tavlin
