/*
 * Turns the requested parameter ranges into a numbered grid of combinations and writes their
 * texts. The constructor checks the parameters and the total count before it builds the value
 * lists, so an oversized request is refused without filling memory. Combination then decodes an
 * index below Size into one value per parameter, which lets workers compute combinations in any
 * order without storing the whole grid.
 */
#include "devserver/research/SweepGrid.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

#include "core/errors/Errors.h"

namespace tavlin::devserver {
namespace {

// Values of one parameter: Min + i * Step for every i that stays within Max (a hair of rounding allowed).
std::uint64_t ValueCount(const OptimizationParameterDto& parameter) {
    // Written as a negation so that a NaN step is refused too. Zero marks an unusable parameter,
    // which the constructor turns into an error.
    if (!(parameter.Step > 0) || !std::isfinite(parameter.Min) || !std::isfinite(parameter.Max)) return 0;
    if (parameter.Max < parameter.Min) return 1;
    // The small addition saves the last value from rounding: 0.3 / 0.1 comes out just below 3, and
    // a plain floor would lose the fourth value of the range 0 to 0.3.
    const double steps = std::floor((parameter.Max - parameter.Min) / parameter.Step + 1e-9);
    // Converting a double too large for the integer type is undefined, so huge counts saturate
    // before the cast.
    if (steps >= 1e18) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(steps) + 1;
}

// Without the drift of repeated additions: 1 + 3 × 0.1 is 1.3, not 1.3000000000000003.
double Tidy(double value) { return std::round(value * 1e9) / 1e9; }

std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    // Goes from the right so that inserted commas don't shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

// At most two decimals without trailing zeros: 2.50 gives 2.5 and 10.00 gives 10. The fixed format
// always writes a point, which stops the loop from eating the zeros of the whole part.
std::string Short(double value) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << Tidy(value);
    std::string s = text.str();
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

}  // namespace

std::uint64_t SweepGrid::CountOf(const std::vector<OptimizationParameterDto>& parameters) {
    std::uint64_t count = 1;
    for (const OptimizationParameterDto& parameter : parameters) {
        const std::uint64_t n = ValueCount(parameter);
        // Tests by division before multiplying, since the product itself would wrap around
        // unnoticed.
        if (n != 0 && count > std::numeric_limits<std::uint64_t>::max() / n) {
            return std::numeric_limits<std::uint64_t>::max();
        }
        count *= n;
    }
    return count;
}

SweepGrid::SweepGrid(const std::vector<OptimizationParameterDto>& parameters) {
    if (parameters.empty()) throw ArgumentError("Pick at least one parameter to sweep.");
    for (const OptimizationParameterDto& parameter : parameters) {
        if (parameter.Name != "StopLossPct" && parameter.Name != "TakeProfitPct") {
            throw ArgumentError("The server can't sweep the parameter \"" + parameter.Name +
                                "\"; it sweeps StopLossPct and TakeProfitPct.");
        }
        if (ValueCount(parameter) == 0) {
            throw ArgumentError("The step of " + parameter.Name + " must be a number above 0.");
        }
    }
    const std::uint64_t count = CountOf(parameters);
    if (count > MaxCombinations) {
        throw ArgumentError("That sweep has " + Grouped(count) + " combinations; the server runs at most " +
                            Grouped(MaxCombinations) + ". Narrow the ranges or take larger steps.");
    }
    size_ = static_cast<std::size_t>(count);
    for (const OptimizationParameterDto& parameter : parameters) {
        names_.push_back(parameter.Name);
        std::vector<double> values;
        const std::uint64_t n = ValueCount(parameter);
        for (std::uint64_t i = 0; i < n; ++i) {
            values.push_back(Tidy(parameter.Min + static_cast<double>(i) * parameter.Step));
        }
        values_.push_back(std::move(values));
    }
}

std::vector<double> SweepGrid::Combination(std::size_t index) const {
    std::vector<double> combination(values_.size());
    // Reads the index as a number with one digit per parameter, the last digit first. With 2 and 3
    // values, index 4 picks 4 % 3 = 1 for the last parameter and leaves 4 / 3 = 1 for the first.
    for (std::size_t p = values_.size(); p-- > 0;) {
        combination[p] = values_[p][index % values_[p].size()];
        index /= values_[p].size();
    }
    return combination;
}

std::string SweepGrid::DisplayName(const std::string& name) {
    if (name == "StopLossPct") return "Stop-Loss";
    if (name == "TakeProfitPct") return "Take-Profit";
    return name;
}

std::string SweepGrid::Format(double percent) { return Short(percent) + "%"; }

std::string SweepGrid::Summary(const std::vector<OptimizationParameterDto>& parameters, const std::string& target) {
    std::string text;
    for (const OptimizationParameterDto& parameter : parameters) {
        // The separators are written as UTF-8 bytes, so they don't depend on the encoding of the
        // source.
        if (!text.empty()) text += " \xC3\x97 ";
        text += parameter.Name + " " + Short(parameter.Min) + "\xE2\x80\x93" +
                Short(std::max(parameter.Min, parameter.Max));
    }
    return text + " \xC2\xB7 objective " + target;
}

}  // namespace tavlin::devserver
