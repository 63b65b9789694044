#pragma once

#include <QWidget>

#include "desktop/Views/MainWindow/MainWindowControls.h"
#include "desktop/layout/Border.h"
#include "desktop/layout/Grid.h"
#include "desktop/layout/GridSplitter.h"
#include "desktop/layout/LayoutTransformControl.h"
#include "desktop/layout/Panel.h"
#include "desktop/layout/StackPanel.h"
#include "desktop/layout/TextBlock.h"

namespace tavlin {

class ILocalStorageService;
class LayoutBuilder;

// The one window of the program. Its control tree is built once in the constructor, one file per
// region under layout/; the features reach the fixed elements through the named fields below.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Applies the stored theme and accent, then builds and looks up the control tree.
    explicit MainWindow(ILocalStorageService& settings, QWidget* parent = nullptr);

    // Builds the tree when asked, then looks up every named control into its field.
    void InitializeComponent(bool loadLayout);

#define TAVLIN_DECLARE_FIELD(Type, Name) Type* Name = nullptr;
    TAVLIN_MAIN_WINDOW_CONTROLS(TAVLIN_DECLARE_FIELD)
#undef TAVLIN_DECLARE_FIELD

public slots:
    // The About card and the settings flyout belong to the window shell, which is not built yet.
    void ShowAbout() {}
    void OpenSettingsFlyout() {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void LoadLayout();
    void PopulateLayout();

    // Regions, each in a file of its own under layout/.
    Border* BuildTitleBar();
    Border* BuildIconRail();
    Border* BuildLibraryPane();
    Grid* BuildCenterGrid();
    Panel* BuildDrawers();
    Border* BuildRightRail();
    Border* BuildStatusBar();
};

}  // namespace tavlin
