/*
 * Cuts a Qt class name after its last "::", so "tavlin::Panel" becomes "Panel"; an unqualified
 * name stays whole.
 */
#include "desktop/elements/NamedControlLookup.h"

#include <QMetaObject>

namespace tavlin {

QString ControlTypeName(const QObject& control) {
    QString name = QString::fromLatin1(control.metaObject()->className());
    const auto colons = name.lastIndexOf("::");
    return colons >= 0 ? name.mid(colons + 2) : name;
}

}  // namespace tavlin
