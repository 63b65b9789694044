#pragma once

#include "desktop/Views/MainWindow/MainWindow.h"

namespace tavlin {

// The fixed footer of the backtest and portfolio drawers: a status line, a rule and the run, split
// save and clear buttons at the same places in both.
struct DrawerFooter {
    QWidget* Status = nullptr;
    QWidget* RunContent = nullptr;  // the play sign; a plain one when not given
    const char* RunName = "";
    QString RunTooltip;
    const char* SaveName = "";
    const char* SaveMenuName = "";
    const char* ClearName = "";
    QString ClearTooltip;
    MainWindow::ClickHandlerType OnRun = nullptr;
    MainWindow::ClickHandlerType OnSave = nullptr;
    MainWindow::ClickHandlerType OnSaveMenu = nullptr;
    MainWindow::ClickHandlerType OnClear = nullptr;
};

Border* BuildDrawerFooter(const DrawerFooter& footer, MainWindow* window);

}  // namespace tavlin
