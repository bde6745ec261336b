// Known answers: the whole standard output of a multiple run, compared line
// by line with what the reference design prints for it. The answers live in
// tests/known_answers/ and come from scripts/known_answers.sh, which runs the
// reference program; each is also held to the independent ruler checker, so
// a wrong answer cannot be committed unnoticed.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "process_run.h"
#include "result_lines.h"
#include "support.h"

namespace selvek_test {

struct KnownAnswer {
  const char* file;               // under tests/known_answers/
  std::vector<std::string> args;  // the multiple run, -sm or -am N [coeff]
  long last;                      // its N: one line for each of 3..last
};

inline void PrintTo(const KnownAnswer& a, std::ostream* os) {
  *os << shown(a.args);
}

inline std::string readAnswer(const char* file) {
  std::ifstream in(std::string(KNOWN_ANSWERS_DIR) + "/" + file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Empty when got is expected; otherwise the first line that differs, with
/// the number it is the result of (line i of a multiple run is the search for
/// i + 3), both versions, and the line counts.
inline std::string firstDifference(const std::string& expected, const std::string& got) {
  if (expected == got) return "";
  const std::vector<std::string> want = lines(expected), have = lines(got);
  std::size_t i = 0;
  while (i < want.size() && i < have.size() && want[i] == have[i]) ++i;
  std::ostringstream d;
  const auto shownLine = [&d](const std::vector<std::string>& all, std::size_t at) {
    if (at >= all.size()) {
      d << "no line";
      return;
    }
    const std::string& line = all[at];
    d << '"' << std::string_view(line).substr(0, line.size() - (line.ends_with('\n') ? 1 : 0))
      << '"';
  };
  d << "first difference at line " << i + 1 << " (the search for " << i + 3 << ")\n  reference: ";
  shownLine(want, i);
  d << "\n  program:   ";
  shownLine(have, i);
  d << "\n  " << want.size() << " lines expected, " << have.size() << " printed";
  return d.str();
}

/// The run's answer is a true ruler for each number, and the built program
/// prints exactly that, with nothing on standard error and status 0.
inline void expectKnownAnswer(const KnownAnswer& a, int timeoutSeconds) {
  const std::string expected = readAnswer(a.file);
  ASSERT_FALSE(expected.empty()) << "no known answer in " << a.file;
  const std::string fault = checkResults(expected, 3, a.last);
  EXPECT_TRUE(fault.empty()) << "the known answer " << a.file << ": " << fault;
  const Outcome o = runSelvek(a.args, timeoutSeconds);
  ASSERT_TRUE(o.failure.empty() && !o.timedOut && o.signal == 0 && o.exitCode == 0 && o.err.empty())
      << shown(a.args) << ": " << (o.timedOut ? "timed out, " : "") << "status " << o.exitCode
      << ", signal " << o.signal << ", stderr \"" << o.err << "\"" << o.failure;
  const std::string difference = firstDifference(expected, o.out);
  EXPECT_TRUE(difference.empty()) << shown(a.args) << ": " << difference;
}

}  // namespace selvek_test
