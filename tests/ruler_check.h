// An independent checker of printed result lines. It reads the marks from
// the text alone and recomputes the distances from them, so it shares no code
// with the program it checks.
#pragma once

#include <string>
#include <string_view>

namespace selvek_check {

/// Checks one result line of the form
///   "vek(%2u): (t=%2u s=%u) [ 0, 1, 3] (corr = %3f ave = %3f)\n"
/// for the reach n. Returns an empty string when the line is a true ruler of
/// reach n: marks strictly ascending from 0, t equal to the number of marks,
/// every distance 1..n measured, and the vek field equal to n and to the
/// reach (the unbroken run of measured distances from 1; the ruler itself may
/// be longer than its reach). Otherwise returns a message naming the first
/// fault found.
std::string checkRulerLine(std::string_view line, long n);

}  // namespace selvek_check
