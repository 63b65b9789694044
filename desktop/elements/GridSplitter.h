#pragma once

#include <QSplitter>
#include <QSplitterHandle>
#include <QString>
#include <vector>

#include "desktop/elements/ColorRef.h"

namespace tavlin {

// The draggable bar between two resizable regions, painted in a theme colour.
class GridSplitter : public QSplitterHandle {
    Q_OBJECT

public:
    GridSplitter(Qt::Orientation orientation, QSplitter* parent);

    void SetBackground(ColorRef colour);
    // While set the handle stays hidden, whatever its splitter decides when it lays its regions out
    // again (it shows every handle between two shown regions).
    void KeepHidden(bool hidden);
    bool KeptHidden() const { return keptHidden_; }
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorRef background_ = "Divider";
    bool keptHidden_ = false;
    bool wanted_ = true;
};

// A row or column of regions whose handles are GridSplitters, named as the layout says.
class SplitterRegion : public QSplitter {
    Q_OBJECT

public:
    explicit SplitterRegion(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Appends a region; the handle before it (none for the first) gets the name, or is fixed
    // (not draggable, 0 wide) when the name is empty.
    void AddRegion(QWidget* region, const QString& handleName, int stretch);
    GridSplitter* HandleBefore(int index) const;

protected:
    QSplitterHandle* createHandle() override;
};

}  // namespace tavlin
