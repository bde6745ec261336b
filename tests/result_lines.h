// Reading the program's standard output as result lines and holding each one
// to the independent ruler checker.
#pragma once

#include <string>
#include <vector>

#include "ruler_check.h"

namespace selvek_test {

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
