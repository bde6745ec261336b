// The program's output as the tests see it: the exact lines that tests of
// more than one level expect, and reading standard output as result lines,
// each one held to the independent ruler checker.
#pragma once

#include <string>
#include <vector>

#include "ruler_check.h"

namespace selvek_test {

// Result lines of single searches, coefficient 0.5 unless named.
constexpr char SELECT_3[] = "vek( 3): (t= 3 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n";
constexpr char SELECT_8[] =
    "vek( 8): (t= 5 s=0) [ 0, 3, 6, 7, 8] (corr = 0.518987 ave = 10.533334)\n";
constexpr char SELECT_10[] =
    "vek(10): (t= 6 s=0) [ 0, 2, 3, 4, 9,10] (corr = 0.333333 ave = 10.000000)\n";
constexpr char SELECT_10_COEFF_2[] =
    "vek(10): (t= 6 s=0) [ 0, 4, 7, 8, 9,10] (corr = 0.716129 ave = 14.761905)\n";
constexpr char SELECT_16_COEFF_2[] =
    "vek(16): (t= 7 s=0) [ 0, 2, 3,10,11,15,16] (corr = 0.993007 ave = 25.535715)\n";
constexpr char ADD_8[] = "vek( 8): (t= 5 s=0) [ 0, 1, 5, 6, 8] (corr = 0.000000 ave = 0.000000)\n";
constexpr char ADD_12[] =
    "vek(12): (t= 6 s=0) [ 0, 5, 7, 8,11,17] (corr = 0.000000 ave = 0.000000)\n";
constexpr char ADD_16[] =
    "vek(16): (t= 7 s=0) [ 0, 7, 8, 9,11,13,23] (corr = 0.000000 ave = 0.000000)\n";

// Debug traces of the searches for 8: each new best with the number of
// records waiting. The result line follows on standard output.
constexpr char SELECT_8_TRACE[] =
    "vek( 8): (t= 8 s=6) [ 0, 1, 2, 3, 4, 5, 6, 8] (corr = 0.258065 ave = 4.305555)\n"
    "vek( 8): (t= 8 s=5) [ 0, 1, 2, 3, 4, 5, 7, 8] (corr = 0.285714 ave = 4.666667)\n"
    "vek( 8): (t= 8 s=10) [ 0, 1, 2, 3, 4, 6, 7, 8] (corr = 0.301676 ave = 4.972222)\n"
    "vek( 8): (t= 7 s=10) [ 0, 2, 3, 4, 6, 7, 8] (corr = 0.185393 ave = 6.357143)\n"
    "vek( 8): (t= 7 s=13) [ 0, 1, 2, 3, 4, 7, 8] (corr = 0.300699 ave = 5.107143)\n"
    "vek( 8): (t= 7 s=11) [ 0, 1, 2, 3, 4, 6, 8] (corr = 0.307692 ave = 4.642857)\n"
    "vek( 8): (t= 6 s=10) [ 0, 3, 4, 6, 7, 8] (corr = 0.287356 ave = 8.285714)\n"
    "vek( 8): (t= 6 s=9) [ 0, 1, 2, 3, 4, 8] (corr = 0.361702 ave = 4.476191)\n"
    "vek( 8): (t= 5 s=0) [ 0, 3, 6, 7, 8] (corr = 0.518987 ave = 10.533334)\n";
constexpr char ADD_8_TRACE[] =
    "vek( 3): (t= 3 s=1) [ 0, 1, 3] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 4): (t= 5 s=9) [ 0, 1, 2, 3, 4] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 4): (t= 4 s=12) [ 0, 2, 3, 6] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 5): (t= 6 s=23) [ 0, 1, 2, 3, 4, 5] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 5): (t= 5 s=25) [ 0, 1, 2, 4, 5] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 5): (t= 4 s=42) [ 0, 1, 2, 5] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 6): (t= 7 s=53) [ 0, 1, 2, 3, 4, 5, 6] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 6): (t= 6 s=54) [ 0, 1, 3, 4, 5, 9] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 6): (t= 5 s=64) [ 0, 2, 4, 5,10] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 7): (t= 8 s=91) [ 0, 1, 2, 3, 4, 5, 6, 7] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 7): (t= 7 s=91) [ 0, 1, 3, 4, 5, 6,10] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 7): (t= 6 s=91) [ 0, 4, 5, 6, 9,16] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 7): (t= 5 s=92) [ 0, 4, 5, 7,11] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 8): (t= 9 s=104) [ 0, 1, 2, 3, 4, 5, 6, 7, 8] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 8): (t= 8 s=103) [ 0, 1, 2, 3, 5, 6, 7, 8] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 8): (t= 7 s=96) [ 0, 3, 5, 6, 7,10,13] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 8): (t= 6 s=56) [ 0, 1, 2, 4, 7, 8] (corr = 0.000000 ave = 0.000000)\n"
    "vek( 8): (t= 5 s=3) [ 0, 1, 5, 6, 8] (corr = 0.000000 ave = 0.000000)\n";

// Lost output on a full device, on standard error.
constexpr char FULL_DEVICE_ERROR[] = "selvek: write error: No space left on device\n";

/// The lines of text, each with its line end; a last piece without one is a
/// line too.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    all.push_back(text.substr(from, next - from));
    from = next;
  }
  return all;
}

/// Empty when out is exactly one result line for each number first..last, in
/// order, each a true ruler of that reach printed after its search emptied
/// the stack (s=0); otherwise the first fault.
inline std::string checkResults(const std::string& out, long first, long last) {
  const std::vector<std::string> got = lines(out);
  if (static_cast<long>(got.size()) != last - first + 1) {
    return std::to_string(got.size()) + " result lines, expected " +
           std::to_string(last - first + 1);
  }
  for (long k = first; k <= last; ++k) {
    const std::string& line = got[static_cast<std::size_t>(k - first)];
    const std::string fault = selvek_check::checkRulerLine(line, k);
    if (!fault.empty()) return "result line for " + std::to_string(k) + ": " + fault;
    if (line.find(" s=0)") == std::string::npos) {
      return "result line for " + std::to_string(k) + " with records still waiting";
    }
  }
  return "";
}

}  // namespace selvek_test
