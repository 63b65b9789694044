#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace tavlin {

// The icon image of a coin for the coin icon control, by its base asset ("BTC").
class ICoinIconService {
public:
    virtual ~ICoinIconService() = default;
    // The image file's bytes, or nothing when there is no icon (yet), the asset is blank or the server
    // could not be asked. A failure to read the cache raises.
    virtual QCoro::Task<std::optional<QByteArray>> GetIconAsync(QString baseAsset) = 0;
};

}  // namespace tavlin
