#pragma once

// What the History drawer's tests read and do: its rows and their texts, the texts a results host shows,
// waiting for a load, and pressing a row as the user does.
#include <QApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <chrono>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/research/RunHistory.h"
#include "desktop/Views/MainWindow/features/research/RunReopening.h"
#include "desktop/elements/Flyout.h"
#include "tests/desktop/Views/features/research/ResearchWindow.h"

namespace tavlin::testing {

struct HistoryDrawer {
    // The rows built, in order: the list builds those in view, which are all of a test's few rows.
    static QList<Border*> Rows(MainWindow& w) {
        auto* list = w.HistoryHost->findChild<QWidget*>(QStringLiteral("HistoryRows"), Qt::FindDirectChildrenOnly);
        QList<Border*> rows;
        if (list == nullptr) return rows;
        for (Border* row : list->findChildren<Border*>(QStringLiteral("HistoryRow"), Qt::FindDirectChildrenOnly)) {
            if (!row->isHidden()) rows.push_back(row);
        }
        return rows;
    }
    static QString TextOf(QWidget* row, const char* name) {
        auto* text = row->findChild<TextBlock*>(QString::fromLatin1(name));
        return text != nullptr ? text->text() : QString();
    }
    static TextBlock* Badge(QWidget* row) { return row->findChild<TextBlock*>(QStringLiteral("HistoryBadge")); }
    // Every text a host shows, in the order it was built.
    static QStringList Texts(QWidget* host) {
        QStringList texts;
        for (TextBlock* t : host->findChildren<TextBlock*>()) texts << t->text();
        return texts;
    }
    static bool WaitLoaded(MainWindow& w, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const bool done = PumpUntil([&] { return !w.RunHistories().HistoryLoading(); }, limit);
        ResearchWindow::Settle();
        return done;
    }
    // Opens the drawer (which loads the list) unless it is open, and waits for the list.
    static bool Open(MainWindow& w) {
        if (!w.HistoryDrawer->isVisible()) w.RunHistories().OnHistoryToggle();
        ResearchWindow::Settle();
        return WaitLoaded(w);
    }
    // The row of the kind's label, if one is shown.
    static Border* RowOf(MainWindow& w, const QString& kindLabel) {
        for (Border* row : Rows(w)) {
            if (TextOf(row, "HistoryKind") == kindLabel) return row;
        }
        return nullptr;
    }
    static void Press(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, 4)); }

    // The open option menu's item with this label, pressed.
    static bool PressMenuItem(const char* label) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<Flyout*>(top);
            if (menu == nullptr || !menu->isVisible()) continue;
            for (auto* text : menu->findChildren<TextBlock*>()) {
                if (text->text() == QString::fromUtf8(label)) {
                    QTest::mousePress(text->parentWidget(), Qt::LeftButton);
                    return true;
                }
            }
        }
        return false;
    }
    static QStringList MenuLabels() {
        QStringList labels;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<Flyout*>(top);
            if (menu == nullptr || !menu->isVisible() || menu->objectName() != "GroupedMenu") continue;
            for (auto* item : menu->findChildren<Border*>("MenuItem")) {
                if (auto* text = item->findChild<TextBlock*>()) labels << text->text();
            }
        }
        return labels;
    }
    // Narrows the list to one kind (its label) or, with "All Kinds", to none, through the sort menu.
    static bool ChooseInMenu(MainWindow& w, const char* label) {
        w.RunHistories().OnHistorySort();
        ResearchWindow::Settle();
        const bool pressed = PressMenuItem(label);
        ResearchWindow::Settle();
        return pressed;
    }
};

}  // namespace tavlin::testing
