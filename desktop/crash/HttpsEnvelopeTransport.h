#pragma once

#include <QList>
#include <QSslCertificate>

#include "desktop/crash/EnvelopeTransport.h"

namespace tavlin {

// Posts envelopes over HTTPS with the system's certificate checks. It uses blocking socket calls
// on the client's own sending thread, so it needs no event loop and works before the application
// object exists and while the UI thread is stuck in a crash.
class HttpsEnvelopeTransport final : public IEnvelopeTransport {
public:
    // Extra certificates to trust besides the system's (a loopback server's own in tests).
    explicit HttpsEnvelopeTransport(QList<QSslCertificate> extraTrusted = {});

    SendOutcome Send(const EnvelopeRequest& request, std::chrono::milliseconds timeout,
                     const std::atomic<bool>& cancel) override;

private:
    QList<QSslCertificate> extraTrusted_;
};

}  // namespace tavlin
