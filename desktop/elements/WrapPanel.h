#pragma once

#include <QLayout>
#include <QWidget>
#include <vector>

namespace tavlin {

// Lays its items left to right and starts a new line where the next item would pass the right edge;
// each line is as tall as its tallest item. Gaps are in DIPs and follow the interface scale.
class WrapLayout : public QLayout {
public:
    explicit WrapLayout(QWidget* parent = nullptr);
    ~WrapLayout() override;

    void SetSpacing(double itemDips, double lineDips);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items inside `rect` (only measuring when `apply` is false); returns the height used.
    int Arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> items_;
    double itemSpacing_ = 0;
    double lineSpacing_ = 0;
};

// A host of small items (chips) that wrap onto further lines when the row is full.
class WrapPanel : public QWidget {
    Q_OBJECT

public:
    explicit WrapPanel(QWidget* parent = nullptr);

    WrapPanel& Spacing(double itemDips, double lineDips);

    template <typename T>
    T* Add(T* child) {
        layout_->addWidget(child);
        return child;
    }
    // Deletes every item, for a host refilled by code.
    void Clear();
    WrapLayout* Layout() const { return layout_; }

private:
    WrapLayout* layout_;
};

}  // namespace tavlin
