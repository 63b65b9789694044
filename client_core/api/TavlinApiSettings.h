#pragma once

#include <string>

namespace tavlin {

// Where the server is: handed to the API client, the hub clients and the connection probes. The
// composition root fills it once; nothing else writes it.
struct TavlinApiSettings {
    // Scheme, host and optional port, no path: "https://api.example.com", "http://127.0.0.1:5080".
    std::string BaseUrl;
};

}  // namespace tavlin
