#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tavlin {

class LoadingOverlay;

// The frame of a research tool's result area: its content scrolls vertically, and its own loading
// overlay lies over it. UI thread only.
class ResultsPane : public QWidget {
    Q_OBJECT

public:
    explicit ResultsPane(QWidget* parent = nullptr);

    // The pane takes the content over (a previous content is deleted).
    void SetContent(QWidget* content);
    QWidget* Content() const;
    LoadingOverlay* Overlay() const { return overlay_; }
    QScrollArea* Scroll() const { return scroll_; }

private:
    void ApplyScale();

    QVBoxLayout* border_;
    QScrollArea* scroll_;
    LoadingOverlay* overlay_;
};

}  // namespace tavlin
