#pragma once

#include <QWidget>
#include <string_view>

#include "desktop/theme/ThemeResources.h"

namespace tavlin {

// The container of a signed-out screen: its style sheet is generated from a front-door set (the dark
// palette with the default accent) instead of the application's resources, so everything inside
// keeps the front-door look whatever theme and accent the user chose.
class FrontDoorScope : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of the control.
    explicit FrontDoorScope(QWidget* control, QWidget* parent = nullptr);

    QWidget* Control() const { return control_; }
    const ThemeResources& Resources() const { return resources_; }

private:
    static std::string_view PaletteColourOf(std::string_view key);
    void Restyle();

    QWidget* control_;
    ThemeResources resources_;
};

}  // namespace tavlin
