/*
 * Builds compact texts from a tool's settings, so that two configurations can be compared as plain
 * strings.
 */
#include "desktop/Views/MainWindow/features/research/ToolSignatures.h"

#include <array>
#include <charconv>

namespace tavlin {

// The shortest exact form is written without regard to locale, so different finite values never
// share a text.
std::string ToolSignatures::NumberText(double value) {
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc()) return "?";
    return std::string(buffer.data(), end);
}

std::string ToolSignatures::OptConfigSig(const std::vector<OptimizationParameterDto>& specs) {
    std::string sig;
    for (const OptimizationParameterDto& spec : specs) {
        if (!sig.empty()) sig += '|';
        // A sweep from 1 to 20 by 1 gives "StopLossPct:1:20:1"; order counts, too.
        sig += spec.Name + ":" + NumberText(spec.Min) + ":" + NumberText(spec.Max) + ":" + NumberText(spec.Step);
    }
    return sig;
}

std::string ToolSignatures::WfConfigSig(const std::vector<OptimizationParameterDto>& specs,
                                        OptimizationTarget objective) {
    return OptConfigSig(specs) + "|obj=" + std::to_string(static_cast<int>(objective));
}

}  // namespace tavlin
