#include "indicators/service/IndicatorKernels.h"

namespace tavlin::kernels {

namespace {

double Max(double a, double b) { return a > b ? a : b; }
double Min(double a, double b) { return a < b ? a : b; }

template <double (*Pick)(double, double)>
void Sliding(const double* x, std::size_t n, std::size_t p, double* out, double* suffix) {
    if (p > n) return;
    // Within blocks of p values: suffix picks run right to left, prefix picks left to right; a window
    // spans at most two blocks, so it is the pick of one suffix and one prefix.
    for (std::size_t start = 0; start < n; start += p) {
        const std::size_t last = std::min(n, start + p) - 1;
        suffix[last] = x[last];
        for (std::size_t i = last; i > start; --i) suffix[i - 1] = Pick(x[i - 1], suffix[i]);
    }
    for (std::size_t start = 0; start < n; start += p) {
        const std::size_t end = std::min(n, start + p);
        double prefix = x[start];
        for (std::size_t i = start; i < end; ++i) {
            prefix = Pick(prefix, x[i]);
            if (i + 1 >= p) out[i] = Pick(suffix[i + 1 - p], prefix);
        }
    }
}

}  // namespace

void SlidingMax(const double* x, std::size_t n, std::size_t p, double* out, double* scratch) {
    Sliding<Max>(x, n, p, out, scratch);
}

void SlidingMin(const double* x, std::size_t n, std::size_t p, double* out, double* scratch) {
    Sliding<Min>(x, n, p, out, scratch);
}

}  // namespace tavlin::kernels
