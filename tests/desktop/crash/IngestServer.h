#pragma once

#include <QSslCertificate>
#include <QSslKey>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavlin::testing {

// A loopback HTTPS server that stands in for the crash-report service's ingest address. Its
// certificate is made with openssl when the first server starts; clients trust it explicitly.
// It keeps every byte it received, so tests can search all that left the program.
class IngestServer {
public:
    enum class Mode {
        Accept,       // 200 for every envelope
        Hang,         // takes the connection and the request, never answers
        ServerError,  // 503
    };

    explicit IngestServer(Mode mode = Mode::Accept);
    ~IngestServer();
    IngestServer(const IngestServer&) = delete;
    IngestServer& operator=(const IngestServer&) = delete;

    quint16 Port() const { return port_; }
    std::string Dsn(int project = 42) const;
    static constexpr const char* PublicKey = "0123456789abcdef0123456789abcdef";

    struct Request {
        std::string Raw;
        std::string RequestLine;
        std::map<std::string, std::string> Headers;  // names in lower case
        std::string Body;
    };
    std::vector<Request> Requests() const;
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // Every byte of every request, headers included.
    std::string AllBytes() const;

    static const QSslCertificate& Certificate();
    static std::filesystem::path CertificateFile();

    // The items of an envelope: {"header": ..., "payload": ...} each, after the envelope header.
    static std::vector<nlohmann::json> Items(const std::string& envelope);
    // The payloads of every item of the given type across the received requests.
    std::vector<nlohmann::json> Payloads(const std::string& type) const;

private:
    void Serve();
    void HandleConnection(qintptr descriptor);

    Mode mode_;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace tavlin::testing
