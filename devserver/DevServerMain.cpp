// The development server, for trying the program by hand against a seeded synthetic market on this
// machine only. Usage: tavlin-dev-server [port] [seed] [--request-log N] [--feed-ms N] [--min-client V]
// [--latest-client V] [--update-feed FOLDER]
// Port 0 takes a free one; --request-log keeps the latest N requests; --feed-ms sets how often the hubs
// push (1000 ms unless given); --min-client and --latest-client are the client versions /api/version
// names (0.0.0 and 0.1.0 unless given; an empty latest names none); --update-feed serves the folder's
// release.json, its signature and the package under /updates/, for TAVLIN_UPDATE_FEED to name. Once it listens, it
// prints one line on standard output,
//   tavlin-dev-server: ready on http://localhost:PORT (pid PID)
// by which scripts/run.sh knows that the server it started is the one listening. Before it, one line per
// seeded account (e-mail / password and its state); later, one line per code it "sends" by mail.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "devserver/DevServer.h"
#include "devserver/hubs/HubServerSettings.h"
#include "devserver/routes/ActivityRoutes.h"
#include "devserver/routes/AuthRoutes.h"
#include "devserver/routes/SentCode.h"

namespace {

unsigned Number(const QString& text, const char* what, unsigned maximum) {
    bool ok = false;
    const unsigned value = text.toUInt(&ok);
    if (!ok || value > maximum) {
        throw std::invalid_argument(std::string("the ") + what + " must be a whole number up to " +
                                    std::to_string(maximum) + ", not \"" + text.toStdString() + "\"");
    }
    return value;
}

tavlin::devserver::DevServerSettings Parse(const QStringList& args) {
    tavlin::devserver::DevServerSettings settings;
    int positional = 0;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--request-log" && i + 1 < args.size()) {
            settings.RequestLogCapacity = Number(args[++i], "request log size", 1'000'000);
        } else if (args[i] == "--feed-ms" && i + 1 < args.size()) {
            settings.FeedInterval = std::chrono::milliseconds(Number(args[++i], "feed interval", 3'600'000));
        } else if (args[i] == "--min-client" && i + 1 < args.size()) {
            settings.MinimumClient = args[++i].toStdString();
        } else if (args[i] == "--latest-client" && i + 1 < args.size()) {
            const QString latest = args[++i];
            settings.LatestClient =
                latest.trimmed().isEmpty() ? std::nullopt : std::optional<std::string>(latest.toStdString());
        } else if (args[i] == "--update-feed" && i + 1 < args.size()) {
            settings.UpdateFeedFolder = args[++i];
        } else if (args[i].startsWith("--")) {
            throw std::invalid_argument(
                "unknown option \"" + args[i].toStdString() +
                "\"; usage: tavlin-dev-server [port] [seed] [--request-log N] [--feed-ms N] [--min-client V] "
                "[--latest-client V] [--update-feed FOLDER]");
        } else if (positional == 0) {
            settings.Port = static_cast<quint16>(Number(args[i], "port", 65535));
            ++positional;
        } else if (positional == 1) {
            settings.Seed = Number(args[i], "seed", 0xFFFFFFFFu);
            ++positional;
        } else {
            throw std::invalid_argument(
                "usage: tavlin-dev-server [port] [seed] [--request-log N] [--feed-ms N] [--min-client V] "
                "[--latest-client V] [--update-feed FOLDER]");
        }
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        const tavlin::devserver::DevServerSettings settings = Parse(app.arguments());
        tavlin::devserver::DevServer server(settings);
        std::printf(
            "tavlin-dev-server: serving a synthetic market (seed %u), its stored candles, sign-in, sync, research "
            "jobs and the hubs\n",
            settings.Seed);
        for (const std::string& line : tavlin::devserver::DevServer::DescribeAccounts(settings.Accounts)) {
            std::printf("tavlin-dev-server: account %s\n", line.c_str());
        }
        // No mail leaves this machine: the codes the sign-in screens ask for are printed instead.
        server.Auth().OnCodeSent([](const tavlin::devserver::SentCode& sent) {
            std::printf("tavlin-dev-server: sent %s code %s to %s\n", sent.Purpose.c_str(), sent.Code.c_str(),
                        sent.Email.c_str());
            std::fflush(stdout);
        });
        // Support messages go nowhere either: printed, without the log a bug report may carry.
        server.Activity().OnSupportMessage([](const tavlin::SupportMessageDto& message) {
            std::printf("tavlin-dev-server: support message %s\n",
                        tavlin::devserver::ActivityRoutes::Describe(message).c_str());
            std::fflush(stdout);
        });
        std::printf("tavlin-dev-server: ready on %s (pid %lld)\n", server.BaseUrl().toUtf8().constData(),
                    static_cast<long long>(QCoreApplication::applicationPid()));
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavlin-dev-server: %s\n", error.what());
        return 1;
    }
}
