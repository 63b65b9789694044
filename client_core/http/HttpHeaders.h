#pragma once

#include <QByteArray>
#include <QList>
#include <optional>
#include <utility>

namespace tavlin {

// Header fields in the order they were set; names compare without regard to case, as HTTP says.
class HttpHeaders {
public:
    using Field = std::pair<QByteArray, QByteArray>;

    // Replaces every field of that name with this one, in the place of the first.
    void Set(const QByteArray& name, const QByteArray& value);
    // Adds a field, keeping others of the same name.
    void Add(const QByteArray& name, const QByteArray& value) { fields_.append({name, value}); }
    void Remove(const QByteArray& name);
    // The first value of the name, or nothing.
    std::optional<QByteArray> Value(const QByteArray& name) const;
    bool Contains(const QByteArray& name) const { return Value(name).has_value(); }

    const QList<Field>& Fields() const { return fields_; }
    bool IsEmpty() const { return fields_.isEmpty(); }

private:
    QList<Field> fields_;
};

}  // namespace tavlin
