#pragma once

#include <QObject>
#include <QString>

#include "core/errors/Errors.h"

namespace tavlin {

// The type name a control shows in lookup errors: its class without the namespace.
QString ControlTypeName(const QObject& control);

// The control registered under the name below the root, or nothing when there is none; a control of
// another type than expected is an error naming the control and both types.
template <typename T>
T* FindNamedControl(const QObject& root, const QString& name, const char* expectedType) {
    QObject* found = root.findChild<QObject*>(name, Qt::FindChildrenRecursively);
    if (found == nullptr) {
        return nullptr;
    }
    T* typed = qobject_cast<T*>(found);
    if (typed == nullptr) {
        throw InvalidOperationError("The control '" + name.toStdString() + "' is a " +
                                    ControlTypeName(*found).toStdString() + ", but a " + expectedType +
                                    " was expected.");
    }
    return typed;
}

}  // namespace tavlin
