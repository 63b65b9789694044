#pragma once

#include <QByteArray>
#include <optional>

namespace tavlin {

// The kind of answer of the icon call.
enum class CoinIconStatus {
    Found = 0,    // an image came back
    None = 1,     // the server has no icon for the asset
    Pending = 2,  // the server has no icon yet
};

// The icon call's answer: the image file's bytes when one came back, and the kind of answer. A value.
struct CoinIconFetchResult {
    std::optional<QByteArray> Image;
    CoinIconStatus Status = CoinIconStatus::None;

    bool operator==(const CoinIconFetchResult&) const = default;
};

}  // namespace tavlin
