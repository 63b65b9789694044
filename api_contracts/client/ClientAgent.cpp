/*
 * Builds the text that names this client to the server from the application's version and what the
 * operating system reports. ForThisMachine queries the system, passes the raw texts through the
 * two static helpers and stores the results, which ToString later joins. A failed system query
 * leads to a shorter text or a fixed name, not to an error.
 */
#include "api_contracts/client/ClientAgent.h"

#include <sys/utsname.h>

#if defined(__APPLE__)
#include <sys/sysctl.h>
#endif

#include "core/records/ValueEquality.h"

namespace tavlin {

namespace {

// The version of the system as its vendor numbers it: the product version on macOS, the kernel release
// elsewhere.
std::string SystemVersionText() {
#if defined(__APPLE__)
    char version[64] = {};
    // Goes in as the room in the buffer and comes back as the length written. A text that does not
    // fit makes the call fail, and the kernel release below is used instead.
    std::size_t size = sizeof version;
    if (sysctlbyname("kern.osproductversion", version, &size, nullptr, 0) == 0) return version;
#endif
    utsname names{};
    if (uname(&names) == 0) return names.release;
    // With empty text OsDescription gives the system's name alone.
    return {};
}

std::string SystemName() {
#if defined(__APPLE__)
    return "macOS";
#else
    utsname names{};
    if (uname(&names) == 0 && names.sysname[0] != '\0') return names.sysname;
    return "Unknown";
#endif
}

}  // namespace

ClientAgent ClientAgent::ForThisMachine(std::optional<std::string_view> informationalVersion) {
    return ClientAgent(VersionFromInformational(informationalVersion), OsDescription(SystemName(), SystemVersionText()),
                       "Intel");
}

std::string ClientAgent::VersionFromInformational(std::optional<std::string_view> informationalVersion) {
    if (!informationalVersion || informationalVersion->empty()) return "0.0.0";
    // Without a "+" find gives npos and substr keeps the whole text; "1.4.2+abc" becomes "1.4.2".
    return std::string(informationalVersion->substr(0, informationalVersion->find('+')));
}

std::string ClientAgent::OsDescription(std::string_view systemName, std::string_view versionText) {
    std::string numbers;
    std::size_t pos = 0;
    for (int component = 0; component < 3; ++component) {
        const std::size_t start = pos;
        while (pos < versionText.size() && versionText[pos] >= '0' && versionText[pos] <= '9') ++pos;
        // A dot is added only once digits follow it, so "14.x" gives "14" and not "14.".
        if (pos == start) break;
        if (component > 0) numbers += '.';
        numbers += versionText.substr(start, pos - start);
        if (pos >= versionText.size() || versionText[pos] != '.') break;
        ++pos;
    }
    std::string text(systemName);
    if (!numbers.empty()) {
        text += ' ';
        text += numbers;
    }
    return text;
}

std::string ClientAgent::ToString() const {
    std::string text = "Tavlin/";
    // Separators are written even for missing members: a default agent gives "Tavlin/ (; )".
    if (version_) text += *version_;
    text += " (";
    if (os_) text += *os_;
    text += "; ";
    if (arch_) text += *arch_;
    text += ')';
    return text;
}

}  // namespace tavlin

std::size_t std::hash<tavlin::ClientAgent>::operator()(const tavlin::ClientAgent& agent) const noexcept {
    const auto member = [](const std::optional<std::string>& text) {
        // The added 1 keeps an empty text apart from a missing one, which counts as 0; equality
        // tells the two apart as well.
        return text ? std::hash<std::string>{}(*text) + 1 : 0;
    };
    std::size_t seed = member(agent.Version());
    tavlin::HashCombine(seed, member(agent.Os()));
    tavlin::HashCombine(seed, member(agent.Arch()));
    return seed;
}
