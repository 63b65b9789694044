#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include "desktop/app/AppAssets.h"
#include "desktop/controls/TavlinOrb.h"
#include "desktop/platform/MacDockIcon.h"
#include "golden/GoldenImage.h"

namespace tavlin::testing {
namespace {

// The icon file is the orb's own painting; this keeps the two from drifting apart, and
// scripts/update-goldens.sh writes the file anew after the orb changes.
TEST(AppIconTest, GoldenTheIconIsTheOrb) {
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        TavlinOrb::Render(painter, image.width(), image.height());
    }
    EXPECT_TRUE(MatchesGolden(image, QStringLiteral(TAVLIN_SOURCE_DIR "/desktop/app/assets/AppIcon.png")));
}

TEST(AppIconTest, TheCompiledInIconBecomesTheApplicationIcon) {
    LoadAppAssets();
    const QImage icon{QString::fromLatin1(AppIconResource)};
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(256, 256));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_TRUE(MacDockIcon::SetDockIcon(QString::fromLatin1(AppIconResource)));
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
}

}  // namespace
}  // namespace tavlin::testing
