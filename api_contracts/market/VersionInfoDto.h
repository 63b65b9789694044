#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// The server's answer about versions. An immutable value.
class VersionInfoDto {
public:
    VersionInfoDto() = default;
    VersionInfoDto(std::string server, std::string minimumClient, std::optional<std::string> latestClient,
                   std::optional<std::string> downloadUrl)
        : server_(std::move(server)),
          minimumClient_(std::move(minimumClient)),
          latestClient_(std::move(latestClient)),
          downloadUrl_(std::move(downloadUrl)) {}

    const std::string& Server() const { return server_; }
    // The oldest client version that the server supports.
    const std::string& MinimumClient() const { return minimumClient_; }
    const std::optional<std::string>& LatestClient() const { return latestClient_; }
    const std::optional<std::string>& DownloadUrl() const { return downloadUrl_; }

    // VersionInfoDto { Member = value, ... } in wire order, for logs and test failures.
    std::string ToString() const;

    bool operator==(const VersionInfoDto&) const = default;

private:
    std::string server_;
    std::string minimumClient_;
    std::optional<std::string> latestClient_;
    std::optional<std::string> downloadUrl_;
};

TAVLIN_API_JSON_CONTRACT(VersionInfoDto, "VersionInfoDto");

}  // namespace tavlin

template <>
struct std::hash<tavlin::VersionInfoDto> {
    std::size_t operator()(const tavlin::VersionInfoDto& info) const noexcept;
};
