#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "desktop/elements/Path.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/ImageDifference.h"

namespace tavlin::testing {
namespace {

const char* const Square = "M4 4 H20 V20 H4 Z";
const char* const Plus = "M12 5 V19 M5 12 H19";

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme("Dark", "#0077EE");
    }
    void TearDown() override {
        InterfaceScale::SetFactor(1.0);
        ThemeManager::ResetToDefaults();
    }
};

// An icon whose count of strokings the test reads.
class CountedPath : public Path {
public:
    using Path::Path;
    using Path::Renderings;
};

// The icon drawn from its kept picture looks as the path stroked straight onto the widget does (to the
// rounding of a colour level), at either side of a light or dark background.
TEST_F(PathTest, TheKeptPictureLooksAsTheStrokedPath) {
    for (const QColor background : {QColor(0x20, 0x20, 0x30), QColor(0xf4, 0xf4, 0xf0)}) {
        Path path(IconGeometry::FromText(Plus), 20);
        path.Stroke("Amber").StrokeThickness(2.4).Fill("Brand");
        path.setAutoFillBackground(true);
        QPalette palette = path.palette();
        palette.setColor(QPalette::Window, background);
        path.setPalette(palette);
        const QImage shot = path.grab().toImage();

        QImage expected(path.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(background);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(20.0 / 24, 20.0 / 24);
        painter.fillPath(path.GeometryData(), ThemeManager::GetColor("Brand"));
        QPen pen(ThemeManager::GetColor("Amber"), 2.4);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path.GeometryData(), pen);
        painter.end();
        EXPECT_LE(LargestChannelDifference(shot, expected), 2);
    }
}

// The picture is kept across repaints of the same icon and drawn again after any change of what it shows:
// each change paints exactly what a new icon made that way paints, and strokes the path once.
TEST_F(PathTest, RepaintsKeepThePictureUntilWhatItShowsChanges) {
    CountedPath path(IconGeometry::FromText(Square), 20);
    path.Stroke("TextSecondary");
    (void)path.grab();
    (void)path.grab();
    path.move(30, 40);
    (void)path.grab();
    EXPECT_EQ(path.Renderings(), 1);

    struct Change {
        const char* Name;
        std::function<void(Path&)> Apply;
    };
    const Change changes[] = {
        {"stroke colour", [](Path& p) { p.Stroke("Amber"); }},
        {"thickness", [](Path& p) { p.StrokeThickness(3.2); }},
        {"fill", [](Path& p) { p.Fill("Brand"); }},
        {"accent", [](Path&) { ThemeManager::ApplyTheme("Dark", "#22AA55"); }},
        {"nudge", [](Path& p) { p.Translate(0.5, -0.5); }},
        {"render offset", [](Path& p) { p.setProperty("renderOffsetY", 0.5); }},
        {"interface scale", [](Path&) { InterfaceScale::SetFactor(1.5); }},
        {"data", [](Path& p) { p.Data(IconGeometry::FromText(Plus)); }},
    };
    std::vector<const Change*> applied;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.Name);
        const QImage before = path.grab().toImage();
        const int renderings = path.Renderings();
        change.Apply(path);
        applied.push_back(&change);
        const QImage after = path.grab().toImage();
        EXPECT_EQ(path.Renderings(), renderings + 1);
        EXPECT_NE(after, before);
        Path fresh(IconGeometry::FromText(Square), 20);
        fresh.Stroke("TextSecondary");
        for (const Change* done : applied) {
            if (std::string(done->Name) != "interface scale" && std::string(done->Name) != "accent") done->Apply(fresh);
        }
        EXPECT_EQ(after, fresh.grab().toImage());
    }
}

}  // namespace
}  // namespace tavlin::testing
