/*
 * Gives a newly constructed result a random version 4 UUID as its Id, made from two 64-bit draws.
 */
#include "discovery_contracts/records/DiscoveryResultDto.h"

#include <cstdio>
#include <random>

namespace tavlin {

DiscoveryResultDto::DiscoveryResultDto() : Id(RandomUuidV4()) {}

std::string RandomUuidV4() {
    // One generator per thread, seeded on that thread's first call, so no lock is needed.
    thread_local std::mt19937_64 generator([] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }());
    std::uint64_t high = generator();
    std::uint64_t low = generator();
    // The masks fix six bits: the third group starts with 4 and the fourth with 8, 9, a or b.
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;    // RFC 4122 variant
    // 32 hex digits, four hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

}  // namespace tavlin
