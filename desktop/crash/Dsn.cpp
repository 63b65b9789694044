/*
 * Checks the text of a client key and derives from it the public key, taken from the user name,
 * and the address that envelopes are posted to.
 */
#include "desktop/crash/Dsn.h"

#include <QString>
#include <QUrl>

#include <algorithm>

namespace tavlin {

std::optional<Dsn> Dsn::Parse(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || url.userName().isEmpty() ||
        url.hasQuery() || url.hasFragment()) {
        return std::nullopt;
    }
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    // For the path /sub/42/ the loop leaves /sub/42, so slash is 4, project is 42 and the posting
    // path becomes /sub/api/42/envelope/. A path of just / is emptied, gives -1 and is refused.
    const auto slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        return std::nullopt;
    }
    const QString project = path.mid(slash + 1);
    if (project.isEmpty() || !std::all_of(project.begin(), project.end(),
                                          [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; })) {
        return std::nullopt;
    }
    QUrl ingest;
    ingest.setScheme(QStringLiteral("https"));
    ingest.setHost(url.host());
    // port() is -1 when the text names no port, and setting -1 leaves the port out.
    ingest.setPort(url.port());
    ingest.setPath(path.left(slash) + QStringLiteral("/api/") + project + QStringLiteral("/envelope/"));
    return Dsn{text, url.userName().toStdString(), ingest.toString().toStdString()};
}

std::string Dsn::AuthHeader() const {
    return "Sentry sentry_version=7, sentry_client=tavlin-crash/1.0, sentry_key=" + PublicKey;
}

}  // namespace tavlin
