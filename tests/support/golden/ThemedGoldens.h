#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "desktop/app/ApplicationStyles.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/GoldenImage.h"

namespace tavlin::testing {

// One sheet of a control family, rendered in both themes at 100 % and 150 % and compared with
// FOLDER/goldens/FAMILY_dark_100.png and its siblings. The builder makes a fresh sheet each time,
// after the theme and the scale are in place, so controls start as a window would build them.
inline void ExpectSheetsMatchGoldens(const QString& testFolder, const QString& family,
                                     const std::function<std::unique_ptr<QWidget>()>& build,
                                     GoldenTolerance tolerance = {}) {
    ApplicationStyles::Install(*qApp);
    struct Variant {
        const char* theme;
        double scale;
        const char* suffix;
    };
    const Variant variants[] = {
        {"Dark", 1.0, "dark_100"}, {"Dark", 1.5, "dark_150"}, {"Light", 1.0, "light_100"}, {"Light", 1.5, "light_150"}};
    for (const Variant& v : variants) {
        SCOPED_TRACE(family.toStdString() + " " + v.suffix);
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme(QString::fromLatin1(v.theme), QStringLiteral("#0077EE"));
        InterfaceScale::SetFactor(v.scale);
        std::unique_ptr<QWidget> sheet = build();
        sheet->setAutoFillBackground(true);
        sheet->show();
        QApplication::processEvents();
        // A blinking caret would make every run differ.
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        const QImage image = RenderWidget(*sheet);
        EXPECT_TRUE(MatchesGolden(image, GoldenFolder(testFolder) + "/" + family + "_" + v.suffix + ".png", tolerance));
    }
    InterfaceScale::SetFactor(1.0);
    ThemeManager::ResetToDefaults();
}

}  // namespace tavlin::testing
