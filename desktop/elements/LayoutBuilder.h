#pragma once

#include <QWidget>
#include <utility>

namespace tavlin {

// Makes a layout element, named when the name is not empty, so region code reads like markup:
//   auto* pane = Element<Border>("LibraryPane");
//   pane->Background("PaneBg").BorderBrush("Divider").BorderThickness({0, 0, 1, 0});
template <typename T, typename... Args>
T* Element(const char* name, Args&&... args) {
    auto* element = new T(std::forward<Args>(args)...);
    if (name != nullptr && *name != '\0') {
        element->setObjectName(QString::fromLatin1(name));
    }
    return element;
}

// Declared hidden: shown later by the feature that owns it.
template <typename T>
T* Hidden(T* element) {
    element->setVisible(false);
    return element;
}

}  // namespace tavlin
