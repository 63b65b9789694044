/*
 * Stands in for a crash report service: a small HTTPS server on the loopback address that stores
 * each request it reads and then accepts it, answers 503 or stays silent, depending on its mode.
 * One background thread listens and serves the connections one after another, while the test
 * thread reads the stored requests under a mutex. The certificate is made once per process with
 * the openssl command line tool and shared by all servers. The query methods work on copies of the
 * stored bytes and split envelopes when asked.
 */
#include "IngestServer.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace tavlin::testing {

namespace {

struct Credentials {
    std::filesystem::path Folder;
    QSslCertificate Certificate;
    QSslKey Key;
};

// The static is built on first use, also when several threads ask at once. If building it throws,
// the next call tries again.
const Credentials& TestCredentials() {
    static const Credentials credentials = [] {
        Credentials made;
        // The process id keeps test programs that run side by side from overwriting each other's
        // key.
        made.Folder = std::filesystem::temp_directory_path() / ("tavlin-ingest-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made.Folder);
        // The exit handler cannot capture anything, so it needs a static copy of the path. The
        // copy is created before the handler is registered, so it is still alive when the handler
        // runs.
        static std::filesystem::path folder = made.Folder;
        std::atexit([] {
            // Takes the error instead of throwing, since an exception that leaves an exit handler
            // would terminate the process.
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        });
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
            " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            (made.Folder / "key.pem").string() + "' -out '" + (made.Folder / "cert.pem").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("openssl could not make the test certificate");
        }
        QFile cert(QString::fromStdString((made.Folder / "cert.pem").string()));
        QFile key(QString::fromStdString((made.Folder / "key.pem").string()));
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("the test certificate could not be read");
        }
        made.Certificate = QSslCertificate(&cert, QSsl::Pem);
        made.Key = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
        return made;
    }();
    return credentials;
}

// Keeps the raw descriptor instead of letting QTcpServer wrap it in a plain socket, because the
// connection has to be taken over by a QSslSocket. The value -1 means that no connection is
// waiting.
class DescriptorServer final : public QTcpServer {
public:
    qintptr pending = -1;

protected:
    void incomingConnection(qintptr descriptor) override { pending = descriptor; }
};

std::string Lower(std::string text) {
    for (auto& c : text) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char may hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

IngestServer::IngestServer(Mode mode) : mode_(mode) {
    // Makes the credentials on the calling thread. A failure then throws into the test, while the
    // same exception inside the worker thread would end the process.
    TestCredentials();
    std::mutex ready;
    std::condition_variable started;
    bool listening = false;
    thread_ = std::thread([&] {
        // Created inside the thread that uses it, as Qt sockets belong to the thread that made
        // them.
        DescriptorServer server;
        // Port 0 lets the system choose a free one, which is read back below.
        server.listen(QHostAddress::LocalHost, 0);
        {
            std::lock_guard lock(ready);
            port_ = server.serverPort();
            listening = true;
        }
        started.notify_all();
        // The wait is short so that stop_ is noticed within about 50 ms while the server is idle.
        while (!stop_) {
            if (server.waitForNewConnection(50) && server.pending >= 0) {
                const qintptr descriptor = server.pending;
                server.pending = -1;
                HandleConnection(descriptor);
            }
        }
    });
    std::unique_lock lock(ready);
    // The constructor returns once port_ is set, so Dsn can be called straight away. The condition
    // also covers the case where the thread was ready before this wait began.
    started.wait(lock, [&] { return listening; });
}

IngestServer::~IngestServer() {
    // The flag must be set before the join, because the loops in the worker thread end only when
    // they see it.
    stop_ = true;
    thread_.join();
}

std::string IngestServer::Dsn(int project) const {
    return std::string("https://") + PublicKey + "@127.0.0.1:" + std::to_string(port_) + "/" + std::to_string(project);
}

void IngestServer::HandleConnection(qintptr descriptor) {
    QSslSocket socket;
    if (!socket.setSocketDescriptor(descriptor)) {
        return;
    }
    socket.setLocalCertificate(TestCredentials().Certificate);
    socket.setPrivateKey(TestCredentials().Key);
    socket.startServerEncryption();
    // A client that rejects the certificate ends here, so no request is stored for it.
    if (!socket.waitForEncrypted(5000)) {
        return;
    }
    Request request;
    std::size_t bodyStart = std::string::npos;
    std::size_t length = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && !stop_) {
        // Bytes already buffered are looked at first, since waitForReadyRead waits for new ones. A
        // timeout on an open connection just goes round again, and a closed connection ends the
        // reading.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(50)) {
            if (socket.state() != QAbstractSocket::ConnectedState) {
                break;
            }
            continue;
        }
        const QByteArray chunk = socket.readAll();
        request.Raw.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        if (bodyStart == std::string::npos) {
            const auto end = request.Raw.find("\r\n\r\n");
            if (end == std::string::npos) {
                continue;
            }
            // Skips the four bytes of the blank line. The head is parsed once, and later chunks
            // only add to the body.
            bodyStart = end + 4;
            std::istringstream head(request.Raw.substr(0, end));
            std::getline(head, request.RequestLine);
            if (!request.RequestLine.empty() && request.RequestLine.back() == '\r') {
                request.RequestLine.pop_back();
            }
            std::string line;
            while (std::getline(head, line)) {
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                const auto colon = line.find(':');
                if (colon != std::string::npos) {
                    // Names are stored in lower case and spaces before the value are skipped, so
                    // "Content-Length: 12" is found as "content-length" with the value "12".
                    request.Headers[Lower(line.substr(0, colon))] = line.substr(line.find_first_not_of(' ', colon + 1));
                }
            }
            // Without this header the body counts as empty and the request is complete where its
            // head ends.
            length = std::stoul(request.Headers.count("content-length") ? request.Headers["content-length"] : "0");
        }
        // With the body starting at byte 184 and a length of 50, reading stops once 234 bytes have
        // arrived.
        if (request.Raw.size() >= bodyStart + length) {
            break;
        }
    }
    if (bodyStart != std::string::npos) {
        request.Body = request.Raw.substr(bodyStart, length);
    }
    {
        std::lock_guard lock(mutex_);
        // Stored before the reply is written, so a client that has its answer can rely on the
        // request being visible in Requests. A request that broke off early is stored too, with as
        // much as was read.
        requests_.push_back(request);
    }
    changed_.notify_all();

    // Keeps the connection open without a reply until the client leaves or the server stops. As
    // there is one worker thread, further connections wait meanwhile.
    if (mode_ == Mode::Hang) {
        while (!stop_ && socket.state() == QAbstractSocket::ConnectedState) {
            socket.waitForReadyRead(50);
        }
        return;
    }
    const QByteArray reply = mode_ == Mode::Accept ? QByteArray(
                                                         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                         "Content-Length: 2\r\nConnection: close\r\n\r\n{}")
                                                   : QByteArray(
                                                         "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                                                         "Connection: close\r\n\r\n");
    socket.write(reply);
    // No event loop runs in this thread, so the buffered reply goes out only through these waits.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) {
    }
    socket.disconnectFromHost();
    // The disconnect may already be complete at this point, and then there is nothing left to wait
    // for.
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        socket.waitForDisconnected(1000);
    }
}

std::vector<IngestServer::Request> IngestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Counts requests since the server was created, not since this call, and so returns at once if
// enough have arrived. It returns false when the time runs out first.
bool IngestServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

// Holds the decrypted requests in order of arrival, with request lines and headers as well as
// bodies.
std::string IngestServer::AllBytes() const {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const auto& request : requests_) {
        all += request.Raw;
    }
    return all;
}

const QSslCertificate& IngestServer::Certificate() { return TestCredentials().Certificate; }

std::filesystem::path IngestServer::CertificateFile() { return TestCredentials().Folder / "cert.pem"; }

// Expects one header line for the envelope and then pairs of lines, an item header and its
// payload, so five lines give two items. It stops at an empty line or at the end. Payloads must
// fit on one line, and text that is not JSON makes the parser throw.
std::vector<nlohmann::json> IngestServer::Items(const std::string& envelope) {
    std::vector<nlohmann::json> items;
    std::istringstream lines(envelope);
    std::string line;
    std::getline(lines, line);  // the envelope header
    std::string header;
    while (std::getline(lines, header) && !header.empty()) {
        std::string payload;
        std::getline(lines, payload);
        items.push_back({{"header", nlohmann::json::parse(header)}, {"payload", nlohmann::json::parse(payload)}});
    }
    return items;
}

std::vector<nlohmann::json> IngestServer::Payloads(const std::string& type) const {
    std::vector<nlohmann::json> payloads;
    // Works on a copy of the requests, so the lock is not held while parsing and the worker thread
    // can go on storing. Results follow the order of arrival, which tests use when they index
    // them.
    for (const auto& request : Requests()) {
        for (const auto& item : Items(request.Body)) {
            if (item["header"].value("type", "") == type) {
                payloads.push_back(item["payload"]);
            }
        }
    }
    return payloads;
}

}  // namespace tavlin::testing
