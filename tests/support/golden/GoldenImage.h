#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace tavlin::testing {

// Reference pictures of painted controls. A test renders a sheet of controls offscreen and compares
// it with a PNG checked in next to the test, pixel by pixel within a tolerance per channel. On a
// mismatch the rendered picture is written beside the reference as NAME.png.actual so a person can
// look at both. With TAVLIN_UPDATE_GOLDENS=1 (scripts/update-goldens.sh) the references are rewritten
// instead of compared.
struct GoldenTolerance {
    // Largest difference allowed in any channel of a pixel (0..255).
    int PerChannel = 24;
    // Share of pixels allowed beyond PerChannel (anti-aliased text edges differ a little by font build).
    double MismatchShare = 0.002;
};

inline bool UpdatingGoldens() {
    const char* value = std::getenv("TAVLIN_UPDATE_GOLDENS");
    return value != nullptr && std::string(value) == "1";
}

// The folder of reference pictures of a test folder below tests/ ("desktop/controls").
inline QString GoldenFolder(const QString& testFolder) {
    return QStringLiteral(TAVLIN_SOURCE_DIR "/tests/") + testFolder + QStringLiteral("/goldens");
}

// The widget as it is painted now, at the device's pixel ratio of 1.
inline QImage RenderWidget(QWidget& widget) {
    widget.ensurePolished();
    widget.adjustSize();
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

inline ::testing::AssertionResult MatchesGolden(const QImage& rendered, const QString& goldenPath,
                                                GoldenTolerance tolerance = {}) {
    const QImage image = rendered.convertToFormat(QImage::Format_ARGB32);
    const QString actualPath = goldenPath + QStringLiteral(".actual");
    if (UpdatingGoldens()) {
        QDir().mkpath(QFileInfo(goldenPath).absolutePath());
        if (!image.save(goldenPath, "PNG")) {
            return ::testing::AssertionFailure() << "could not write " << goldenPath.toStdString();
        }
        QFile::remove(actualPath);
        return ::testing::AssertionSuccess();
    }
    const QImage golden = QImage(goldenPath).convertToFormat(QImage::Format_ARGB32);
    const auto fail = [&](const std::string& why) {
        image.save(actualPath, "PNG");
        return ::testing::AssertionFailure() << why << "; rendered picture written to " << actualPath.toStdString()
                                             << " (scripts/update-goldens.sh regenerates the references)";
    };
    if (golden.isNull()) {
        return fail("no reference picture " + goldenPath.toStdString());
    }
    if (golden.size() != image.size()) {
        return fail("size " + std::to_string(image.width()) + "x" + std::to_string(image.height()) +
                    " differs from the reference's " + std::to_string(golden.width()) + "x" +
                    std::to_string(golden.height()));
    }
    long long beyond = 0;
    int worst = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            worst = std::max(worst, d);
            if (d > tolerance.PerChannel) {
                ++beyond;
            }
        }
    }
    const double share = static_cast<double>(beyond) / std::max(1, image.width() * image.height());
    if (share > tolerance.MismatchShare) {
        return fail(std::to_string(beyond) + " pixels differ by more than " + std::to_string(tolerance.PerChannel) +
                    " (worst " + std::to_string(worst) + ")");
    }
    QFile::remove(actualPath);
    return ::testing::AssertionSuccess();
}

}  // namespace tavlin::testing
