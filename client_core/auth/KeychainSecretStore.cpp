#include "client_core/auth/KeychainSecretStore.h"

#include <QObject>
#include <chrono>
#include <memory>

#include <qt6keychain/keychain.h>

#include "client_core/async/AsyncSignal.h"

namespace tavlin {

namespace {

template <class Job>
std::unique_ptr<QKeychain::Job> MakeJob(const QString& service, const std::string& key) {
    auto job = std::make_unique<Job>(service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(QString::fromStdString(key));
    return job;
}

// A keychain that never answers must not hold the caller for ever.
constexpr std::chrono::milliseconds AnswerLimit{10000};

// Runs the job to its end. The connection is made before the job starts, since a job without a
// backend can finish inside start().
QCoro::Task<> Run(std::unique_ptr<QKeychain::Job>& job) {
    AsyncSignal finished;
    QObject receiver;
    QObject::connect(job.get(), &QKeychain::Job::finished, &receiver, [&finished] { finished.Set(); });
    job->start();
    auto waiting = finished.WaitAsync(AnswerLimit);
    const bool answered = co_await waiting;
    if (!answered) {
        // Still running: it deletes itself once it finishes.
        QKeychain::Job* running = job.release();
        running->setAutoDelete(true);
        throw SecretStoreError("The system keychain did not answer in time.");
    }
}

[[noreturn]] void Throw(const QKeychain::Job& job) {
    throw SecretStoreError("The system keychain did not answer: " + job.errorString().toStdString());
}

}  // namespace

QCoro::Task<std::optional<std::string>> KeychainSecretStore::ReadAsync(std::string key) {
    auto job = MakeJob<QKeychain::ReadPasswordJob>(service_, key);
    auto run = Run(job);
    co_await run;
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        Throw(*job);
    }
    co_return static_cast<QKeychain::ReadPasswordJob&>(*job).textData().toStdString();
}

QCoro::Task<> KeychainSecretStore::WriteAsync(std::string key, std::string secret) {
    auto job = MakeJob<QKeychain::WritePasswordJob>(service_, key);
    static_cast<QKeychain::WritePasswordJob&>(*job).setTextData(QString::fromStdString(secret));
    auto run = Run(job);
    co_await run;
    if (job->error() != QKeychain::NoError) {
        Throw(*job);
    }
}

QCoro::Task<> KeychainSecretStore::DeleteAsync(std::string key) {
    auto job = MakeJob<QKeychain::DeletePasswordJob>(service_, key);
    auto run = Run(job);
    co_await run;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        Throw(*job);
    }
}

}  // namespace tavlin
