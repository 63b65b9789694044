#pragma once

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QString>

namespace tavlin::testing {

// Golden images of the chart controls live beside these tests; update_goldens.sh rewrites them.
inline QString GoldenPath(const QString& name) {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/chart/golden/") + name + QStringLiteral(".png");
}

// The image matches its golden when no channel of any pixel differs by more than `tolerance`, apart
// from at most `maxOffFraction` of the pixels (glyph edges may move by a shade between font builds).
// With TAVLIN_UPDATE_GOLDENS=1 the golden is written instead. A mismatch leaves the image it got
// beside the build for a look.
inline ::testing::AssertionResult MatchesGolden(const QImage& actual, const QString& name, int tolerance = 24,
                                                double maxOffFraction = 0.002) {
    const QImage image = actual.convertToFormat(QImage::Format_ARGB32);
    const QString path = GoldenPath(name);
    if (qEnvironmentVariable("TAVLIN_UPDATE_GOLDENS") == QStringLiteral("1")) {
        QDir().mkpath(QStringLiteral(QT_TESTCASE_SOURCEDIR "/chart/golden"));
        if (!image.save(path)) return ::testing::AssertionFailure() << "could not write " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    const QImage golden = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const auto keep = [&] {
        const QString dir = QStringLiteral(QT_TESTCASE_BUILDDIR "/golden-failures");
        QDir().mkpath(dir);
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    };
    if (golden.isNull()) {
        keep();
        return ::testing::AssertionFailure() << "no golden image " << path.toStdString();
    }
    if (golden.size() != image.size()) {
        keep();
        return ::testing::AssertionFailure()
               << name.toStdString() << ": size " << image.width() << "x" << image.height() << ", golden "
               << golden.width() << "x" << golden.height();
    }
    long long off = 0;
    int worst = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            worst = std::max(worst, d);
            if (d > tolerance) ++off;
        }
    }
    const double fraction = static_cast<double>(off) / (static_cast<double>(image.width()) * image.height());
    if (fraction > maxOffFraction) {
        keep();
        return ::testing::AssertionFailure() << name.toStdString() << ": " << off << " pixels differ by more than "
                                             << tolerance << " (worst " << worst << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tavlin::testing
