#pragma once

namespace tavlin {

// How a record's own numbers travel. A record nested in another keeps its own form.
enum class ApiNumberForm {
    // JSON numbers or strings holding numbers; "NaN", "Infinity" and "-Infinity" read as such, but a
    // non-finite double cannot be written.
    Standard,
    // For records of performance figures, whose ratios are undefined or unbounded in normal use: doubles
    // may be the strings "NaN", "Infinity" and "-Infinity" and are written so; no other string is a number.
    Figures,
};

}  // namespace tavlin
