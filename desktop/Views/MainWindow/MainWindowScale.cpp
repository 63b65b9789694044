// The one interface scale over the window's body and the two flyouts that lie outside its tree.
#include <QSplitter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/elements/Flyout.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

void MainWindow::WireScaleTransforms() {
    // The body below the title bar and the two flyouts, which lie outside its tree, all take the one
    // interface scale; their contents lay out in DIPs times that factor.
    const auto apply = [this] {
        const double ratio = InterfaceScale::Factor() / RootScale->Scale();
        for (LayoutTransformControl* scaled : {RootScale, SettingsScale, FxScale}) {
            scaled->SetScale(InterfaceScale::Factor());
        }
        library_->UpdateLibraryBottomMargin();
        // Regions sized by dragging keep their size in DIPs; the region that stretches takes the rest.
        for (QSplitter* regions : RootScale->findChildren<QSplitter*>()) {
            regions->setHandleWidth(InterfaceScale::ToPixelsRounded(5));
            QList<int> sizes = regions->sizes();
            int total = 0;
            int stretching = -1;
            for (int i = 0; i < sizes.size(); ++i) {
                total += sizes[i];
                const QSizePolicy policy = regions->widget(i)->sizePolicy();
                if ((regions->orientation() == Qt::Horizontal ? policy.horizontalStretch() : policy.verticalStretch()) >
                    0) {
                    stretching = i;
                }
            }
            if (stretching < 0 || ratio == 1) {
                continue;
            }
            int others = 0;
            for (int i = 0; i < sizes.size(); ++i) {
                if (i != stretching) {
                    sizes[i] = static_cast<int>(std::lround(sizes[i] * ratio));
                    others += sizes[i];
                }
            }
            sizes[stretching] = std::max(0, total - others);
            regions->setSizes(sizes);
        }
        // Size hints that layouts cached at the old scale are asked again.
        QTimer::singleShot(0, scaleContext_.get(), [this] {
            for (QWidget* root : {static_cast<QWidget*>(this), static_cast<QWidget*>(SettingsBtn->AttachedFlyout()),
                                  static_cast<QWidget*>(FxButton->AttachedFlyout())}) {
                for (QWidget* child : root->findChildren<QWidget*>()) {
                    child->updateGeometry();
                }
            }
        });
    };
    apply();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, scaleContext_.get(), apply);
}

}  // namespace tavlin
