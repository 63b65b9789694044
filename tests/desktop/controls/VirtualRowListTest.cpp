#include "desktop/controls/VirtualRowList.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "desktop/elements/ScrollViewer.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin::testing {
namespace {

// A row of a fixed height that says which row it shows.
class RowLabel : public QLabel {
public:
    explicit RowLabel(int height) : height_(height) {}
    QSize sizeHint() const override { return {40, height_}; }

private:
    int height_;
};

// A list under a heading in a scrolling pane 200 pixels high, as the result panes hold theirs.
class VirtualRowListTest : public ::testing::Test {
protected:
    void SetUp() override {
        scroll_ = std::make_unique<ScrollViewer>();
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        auto* content = scroll_->SetContent(new StackPanel());
        auto* heading = content->Add(new QLabel(QStringLiteral("Heading")));
        heading->setFixedHeight(30);
        list_ = content->Add(new VirtualRowList());
        content->AddStretch();
        list_->SetSlotMargin({0, 2, 0, 2});
        list_->SetOverscan(0);
        list_->SetBuilder([this](int row, QWidget* reused) -> QWidget* {
            auto* label = static_cast<QLabel*>(reused);
            if (label == nullptr) {
                label = new RowLabel(rowHeight_);
                ++created_;
            }
            label->setText(QString::number(row));
            if (fixedHeight_) label->setFixedHeight(fixedHeight_(row));
            ++built_;
            return label;
        });
        scroll_->resize(300, 200);
        scroll_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scroll_.get()));
    }
    void TearDown() override {
        scroll_.reset();
        InterfaceScale::SetFactor(1.0);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString TextOf(int row) const {
        auto* label = qobject_cast<QLabel*>(list_->RowWidget(row));
        return label != nullptr ? label->text() : QString();
    }

    std::unique_ptr<ScrollViewer> scroll_;
    VirtualRowList* list_ = nullptr;
    int rowHeight_ = 20;
    std::function<int(int)> fixedHeight_;
    int created_ = 0;
    int built_ = 0;
};

TEST_F(VirtualRowListTest, BuildsOnlyTheRowsInViewWhereAStackWouldPlaceThem) {
    list_->SetRows(10000);
    Settle();
    // Every row takes 2 + 20 + 2 pixels; the list is as high as all of them.
    EXPECT_EQ(list_->height(), 240000);
    EXPECT_EQ(list_->RowRect(3), QRect(0, 72, list_->width(), 24));
    EXPECT_EQ(list_->RowAt(71), 2);
    EXPECT_EQ(list_->RowAt(72), 3);
    EXPECT_EQ(list_->RowAt(240000), -1);
    // The pane shows 170 pixels of the list under the heading: rows 0 to 7.
    const std::vector<int> expected{0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(list_->BuiltRows(), expected);
    EXPECT_LE(created_, 9);
    EXPECT_EQ(TextOf(7), "7");
    EXPECT_EQ(list_->RowWidget(8), nullptr);

    // A stack of the same rows with the same margins places them at the same pixels.
    StackPanel stack;
    for (int i = 0; i < 8; ++i) stack.AddWithMargin(new RowLabel(20), {0, 2, 0, 2});
    stack.resize(list_->width(), stack.sizeHint().height());
    stack.show();
    stack.Layout()->activate();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list_->RowWidget(i)->geometry(), stack.Layout()->itemAt(i)->widget()->geometry());
    }
}

TEST_F(VirtualRowListTest, ScrollingHandsTheWidgetsThatLeaveTheViewToTheRowsThatComeIntoIt) {
    list_->SetRows(1000);
    Settle();
    const int firstCreated = created_;
    struct Step {
        int scrollTo;
        int firstRow;
        int lastRow;
    };
    // The list starts 30 pixels down the content; the viewport is 200 high.
    const Step steps[] = {{30 + 24 * 100, 100, 108}, {30 + 24 * 500 + 12, 500, 508}, {30, 0, 8}, {0, 0, 7}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.scrollTo);
        scroll_->verticalScrollBar()->setValue(step.scrollTo);
        const std::vector<int> rows = list_->BuiltRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), step.firstRow);
        EXPECT_EQ(rows.back(), step.lastRow);
        for (int row : rows) EXPECT_EQ(TextOf(row), QString::number(row));
        // The widgets of the first view are handed on, one more at most is built; only rows in view exist.
        EXPECT_LE(created_, firstCreated + 1);
        EXPECT_EQ(list_->findChildren<QLabel*>().size(), static_cast<qsizetype>(rows.size()));
    }
    // A row out of view is scrolled to and built.
    QWidget* row = list_->ScrollToRow(700);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(TextOf(700), "700");
    const QRect shown = QRect(row->mapTo(scroll_->viewport(), QPoint(0, 0)), row->size());
    EXPECT_TRUE(scroll_->viewport()->rect().contains(shown)) << shown.y();
}

TEST_F(VirtualRowListTest, NewRowsHeightsPerRowAndTheMeasuredHeight) {
    // Heights per row: every third row is 50 high.
    list_->SetRows(30, [](int row) { return row % 3 == 0 ? 50 : 10; });
    Settle();
    EXPECT_EQ(list_->RowRect(0), QRect(0, 0, list_->width(), 54));
    EXPECT_EQ(list_->RowRect(1), QRect(0, 54, list_->width(), 14));
    EXPECT_EQ(list_->RowRect(3).top(), 54 + 14 + 14);
    EXPECT_EQ(list_->height(), 10 * 54 + 20 * 14);
    EXPECT_EQ(list_->RowWidget(1)->height(), 10);

    // Fewer rows: the list shrinks, every row in view is built again for its new data.
    built_ = 0;
    rowHeight_ = 33;
    list_->SetRows(3);
    Settle();
    EXPECT_EQ(list_->height(), 3 * (2 + 20 + 2)) << "measured from the first row, which was built at 20";
    EXPECT_EQ(list_->BuiltRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(built_, 4) << "the measured first row, then the three in view";
    list_->RefreshRows();
    EXPECT_EQ(built_, 7);
    list_->SetRows(0);
    Settle();
    EXPECT_EQ(list_->height(), 0);
    EXPECT_TRUE(list_->BuiltRows().empty());
    EXPECT_EQ(list_->ScrollToRow(0), nullptr);

    // Rows of a shape are as high as the first of them: odd rows 30, even rows 10.
    fixedHeight_ = [](int row) { return row % 2 == 1 ? 30 : 10; };
    built_ = 0;
    list_->SetShapedRows(20, [](int row) { return row % 2; });
    Settle();
    EXPECT_EQ(list_->height(), 10 * (2 + 10 + 2) + 10 * (2 + 30 + 2));
    EXPECT_EQ(list_->RowRect(3), QRect(0, 14 + 34 + 14, list_->width(), 34));
    EXPECT_EQ(list_->RowWidget(3)->height(), 30);
    EXPECT_EQ(list_->RowWidget(4)->height(), 10);
    fixedHeight_ = {};

    // The interface scale grows the slot margins and asks the heights again.
    list_->SetRows(5, [](int) { return 10; });
    InterfaceScale::SetFactor(1.5);
    Settle();
    EXPECT_EQ(list_->height(), 5 * (3 + 10 + 3));
}

TEST_F(VirtualRowListTest, RowsOfSeveralShapesAreHandedPooledWidgetsOfTheirOwnShape) {
    // Every fifth row is a heading (shape 0) of 30 pixels, the others rows of 20 (shape 1).
    const auto shapeOf = [](int row) { return row % 5 == 0 ? 0 : 1; };
    int mismatched = 0;
    list_->SetBuilder([&](int row, QWidget* reused) -> QWidget* {
        const QString kind = shapeOf(row) == 0 ? QStringLiteral("heading") : QStringLiteral("row");
        auto* label = static_cast<QLabel*>(reused);
        if (label != nullptr && label->objectName() != kind) {
            ++mismatched;
            label = nullptr;
        }
        if (label == nullptr) {
            label = new RowLabel(shapeOf(row) == 0 ? 30 : 20);
            label->setObjectName(kind);
        }
        label->setText(QString::number(row));
        return label;
    });
    list_->SetShapedRows(500, shapeOf);
    // Built again where the view stands (new data, the same shapes): every row in view, and the rows
    // built to measure the shapes, take a widget of their own shape.
    for (const int to : {0, 30 + 24 * 7, 30 + 1000, 30 + 5000}) {
        SCOPED_TRACE(to);
        scroll_->verticalScrollBar()->setValue(to);
        Settle();
        mismatched = 0;
        list_->SetShapedRows(500, shapeOf);
        Settle();
        EXPECT_EQ(mismatched, 0);
        ASSERT_FALSE(list_->BuiltRows().empty());
        for (int row : list_->BuiltRows()) {
            EXPECT_EQ(TextOf(row), QString::number(row));
            EXPECT_EQ(list_->RowWidget(row)->objectName(), shapeOf(row) == 0 ? "heading" : "row");
        }
    }
}

TEST_F(VirtualRowListTest, AHiddenListBuildsItsFirstRowsAndTakenOutOfItsHostBuildsNone) {
    scroll_->hide();
    list_->SetRows(1000);
    const std::vector<int> rows = list_->BuiltRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 0);
    EXPECT_LT(rows.size(), 60u);
    EXPECT_EQ(TextOf(0), "0");

    list_->setParent(nullptr);
    EXPECT_TRUE(list_->BuiltRows().empty());
    EXPECT_EQ(list_->RowCount(), 0);
    delete list_;
}

}  // namespace
}  // namespace tavlin::testing
