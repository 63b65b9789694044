/*
 * Builds two sheets for golden comparison: score gauges as bars and as numbers, and the loading
 * controls with spinners, overlays and a scrolling results pane. Widget and font sizes go through
 * Px and so follow the interface scale, while settings such as the bar thickness 11 or the spinner
 * size 28 are handed to the controls unscaled. Theme colours are read while a builder runs, so
 * coloured widgets must be created inside it. The returned sheet owns what its grid holds.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "desktop/controls/LinearScoreGauge.h"
#include "desktop/controls/LoadingOverlay.h"
#include "desktop/controls/ResultsPane.h"
#include "desktop/controls/SpinnerRing.h"
#include "golden/ThemedGoldens.h"

namespace tavlin::testing {
namespace {

// Turns an unscaled length into whole pixels at the current factor: at 1.5, a length of 24 gives
// 36.
int Px(double dips) { return InterfaceScale::ToPixelsRounded(dips); }

// The label has no parent yet; the layout it is added to has to take it over. Its colour is copied
// into the palette here and does not follow a later theme change.
QLabel* Text(const QString& text, double size = 12) {
    auto* label = new QLabel(text);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(Px(size));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ThemeManager::GetColor("TextPrimary"));
    label->setPalette(palette);
    return label;
}

TEST(LoadingGaugeGoldenTest, ScoreGaugeSheet) {
    ExpectSheetsMatchGoldens("desktop/controls", "score_gauge", [] {
        auto sheet = std::make_unique<QWidget>();
        auto* grid = new QGridLayout(sheet.get());
        struct Bar {
            double value;
            bool hasValue;
        };
        // The scores cover a dot at 1, red up to 39.9, amber at 55, green at 85, a full bar for
        // 150 and, without a value, the bare track.
        const Bar bars[] = {{1, true}, {25, true}, {39.9, true}, {55, true}, {85, true}, {150, true}, {60, false}};
        int row = 0;
        for (const Bar& b : bars) {
            auto* gauge = new LinearScoreGauge;
            gauge->setFixedSize(Px(200), Px(20));
            gauge->SetShowNumber(false);
            gauge->SetBarThickness(11);
            gauge->SetValue(b.value);
            gauge->SetHasValue(b.hasValue);
            grid->addWidget(gauge, row++, 0);
        }
        struct Number {
            double value;
            bool hasValue;
            const char* display;
            const char* sample;
        };
        const Number numbers[] = {{0, false, nullptr, nullptr}, {0, true, nullptr, nullptr},
                                  {35, true, nullptr, "100"},   {50, true, nullptr, nullptr},
                                  {72, true, "B+", nullptr},    {100, true, nullptr, nullptr},
                                  {88, true, nullptr, nullptr}};
        // The second column starts again at the top, beside the bars.
        row = 0;
        for (const Number& n : numbers) {
            auto* gauge = new LinearScoreGauge;
            // Row 6, the last one, is taller than the others and is also the one drawn with a
            // different cutout key.
            gauge->setFixedSize(Px(240), Px(row == 6 ? 34 : 26));
            gauge->SetValue(n.value);
            gauge->SetHasValue(n.hasValue);
            // A null entry leaves the display text unset, so the score itself is drawn; 72 shows
            // B+ instead.
            if (n.display != nullptr) gauge->SetDisplayText(QString::fromLatin1(n.display));
            // With the sample, the pill for 35 is sized as if it held 100.
            if (n.sample != nullptr) gauge->SetPillSample(QString::fromLatin1(n.sample));
            if (row == 6) gauge->SetCutoutKey(QStringLiteral("CardRaised"));
            grid->addWidget(gauge, row++, 1);
        }
        return sheet;
    });
}

TEST(LoadingGaugeGoldenTest, LoadingSheet) {
    ExpectSheetsMatchGoldens("desktop/controls", "loading", [] {
        auto sheet = std::make_unique<QWidget>();
        auto* grid = new QGridLayout(sheet.get());

        grid->addWidget(new SpinnerRing(true, 28, 3), 0, 0, Qt::AlignCenter);
        auto* small = new SpinnerRing(false, 16, 2);
        // This spinner gets its stroke set by hand, in the secondary text colour.
        small->SetStroke(ThemeManager::GetColor("TextSecondary"));
        grid->addWidget(small, 0, 1, Qt::AlignCenter);

        // An overlay over some content: loading with a caption, and a message.
        const auto covered = [](auto&& show) {
            // Builds a region without a parent, which the grid receiving it takes over. The show
            // argument puts the overlay into the state to be recorded.
            auto* region = new QWidget;
            region->setFixedSize(Px(240), Px(130));
            auto* stack = new QGridLayout(region);
            stack->setContentsMargins(0, 0, 0, 0);
            auto* content = Text(QStringLiteral("Results that load"));
            stack->addWidget(content, 0, 0, Qt::AlignCenter);
            auto* overlay = new LoadingOverlay;
            overlay->SetCornerRadius(8);
            overlay->Covered() = {content};
            // The overlay goes into the same cell as the content and is added after it, so it lies
            // on top. Without an alignment it fills the region, while the content is only centred.
            stack->addWidget(overlay, 0, 0);
            // Called last, once the content is registered as covered, because loading changes the
            // opacity of what is in that list.
            show(*overlay);
            return region;
        };
        grid->addWidget(covered([](LoadingOverlay& o) { o.ShowLoading(QStringLiteral("Running optimisation…")); }), 1,
                        0);
        grid->addWidget(covered([](LoadingOverlay& o) {
                            o.ShowMessage(QStringLiteral("No results yet. Run the tool to see its results here."));
                        }),
                        1, 1);

        // A results pane with more content than it can show.
        auto* pane = new ResultsPane;
        pane->setFixedSize(Px(240), Px(120));
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        for (int i = 1; i <= 8; ++i) rows->addWidget(Text(QStringLiteral("Result row %1").arg(i)));
        // The pane takes over the content here, so the rows are added to it beforehand and no
        // separate cleanup is needed.
        pane->SetContent(content);
        grid->addWidget(pane, 2, 0);
        return sheet;
    });
}

}  // namespace
}  // namespace tavlin::testing
