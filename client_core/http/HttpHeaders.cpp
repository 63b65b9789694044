/*
 * Keeps header fields in a plain list that is searched from the front, so order and repeated names
 * survive until Set or Remove merges or drops them.
 */
#include "client_core/http/HttpHeaders.h"

namespace tavlin {

namespace {
bool SameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}  // namespace

void HttpHeaders::Set(const QByteArray& name, const QByteArray& value) {
    qsizetype first = -1;
    for (qsizetype i = 0; i < fields_.size();) {
        if (SameName(fields_[i].first, name)) {
            if (first < 0) {
                first = i;
                // Only the value changes, so the first spelling stays: A:1, B:2, a:3 after setting
                // "a" to 9 becomes A:9, B:2.
                fields_[i].second = value;
                ++i;
            } else {
                // The index stays put, since the next field has moved into this place.
                fields_.removeAt(i);
            }
        } else {
            ++i;
        }
    }
    if (first < 0) {
        fields_.append({name, value});
    }
}

void HttpHeaders::Remove(const QByteArray& name) {
    fields_.removeIf([&](const Field& field) { return SameName(field.first, name); });
}

std::optional<QByteArray> HttpHeaders::Value(const QByteArray& name) const {
    for (const Field& field : fields_) {
        if (SameName(field.first, name)) {
            return field.second;
        }
    }
    return std::nullopt;
}

}  // namespace tavlin
