// Generated command lines against the built binary: random modes, flags,
// numbers and coefficients, in any position, each run as a process and held
// to the outcome the command-line model predicts: the exact message and
// status of a rejected line or a failed search, and for a search true rulers
// of the right reach on standard output. Never a crash, a signal or a hang.
// Numbers are bounded (by mode and coefficient) so that every search is quick.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "command_model.h"
#include "process_run.h"
#include "result_lines.h"
#include "ruler_check.h"
#include "support.h"

namespace {

using selvek_model::Expected;
using selvek_model::Kind;
using selvek_test::checkResults;
using selvek_test::lines;

constexpr int CASES_PER_SEED = 500;
constexpr int TIMEOUT_SECONDS = 60;  // per command line, sanitizers included

struct Rng {
  std::mt19937_64 engine;
  explicit Rng(uint64_t seed) : engine(seed) {}
  // Plain modulo keeps the sequence the same with every standard library.
  std::size_t below(std::size_t n) {
    return static_cast<std::size_t>(engine() % n);
  }
  bool percent(std::size_t p) {
    return below(100) < p;
  }
  std::string pick(const std::vector<std::string>& from) {
    return from[below(from.size())];
  }
};

std::string commandArg(Rng& r) {
  if (r.percent(15)) {
    return r.pick({"-ver", "-verbose", "-ve", "-ver ", "", "-", "x", "s", "a", " -s", "--s", "-S",
                   "-A", "-q", "-va", "-d", "-m", "-5"});
  }
  std::string c = "-";
  c += r.percent(90) ? r.pick({"a", "s"}) : r.pick({"x", "d", "m", "v", "-", "0", " "});
  if (r.percent(65)) c += r.pick({"d", "m", "d", "m", "x", "-", "0", "s", "a", " "});
  if (r.percent(20)) c += r.pick({"d", "m", "x", "dm", "md", "zz", " 5"});
  return c;
}

std::string digits(Rng& r, std::size_t count) {
  std::string s(1, static_cast<char>('1' + r.below(9)));
  while (s.size() < count) s += static_cast<char>('0' + r.below(10));
  return s;
}

std::string numberArg(Rng& r) {
  if (r.percent(8)) {
    return r.pick(
        {"", " ", "+", "-", "abc", "nan", "inf", "0x10", "--5", "+-5", "- 5", "five", "\t", "1e3"});
  }
  std::string s;
  if (r.percent(20)) s += r.pick({" ", "\t", "  ", "\n", "\v", "\f", "\r", " \t "});
  if (r.percent(25)) s += r.pick({"+", "-"});
  if (r.percent(10)) s += r.pick({"0", "00", "000"});
  const std::size_t kind = r.below(100);
  if (kind < 50) {
    s += std::to_string(r.below(31));
  } else if (kind < 65) {
    s += std::to_string(r.below(13));
  } else if (kind < 75) {
    s += std::to_string(190 + r.below(71));
  } else if (kind < 85) {
    s += r.pick({"2147483647", "2147483648", "2147483649", "4294967295", "4294967296", "4294967297",
                 "9223372036854775807", "9223372036854775808"});
  } else {
    s += digits(r, 11 + r.below(20));
  }
  if (r.percent(20)) s += r.pick({"abc", "x", ".5", "e3", " 7", "-1", "\t", "0x", "9"});
  return s;
}

std::string coeffArg(Rng& r) {
  if (r.percent(60)) {
    return r.pick({"0",      "-0",     "0.5",     "1",        "-1",     "0.25",  "0.9",
                   "1.5",    "2",      "3",       "10",       "nan",    "-nan",  "NAN",
                   "inf",    "-inf",   "INF",     "infinity", "1e30",   "1e39",  "-1e39",
                   "1e-400", "1e400",  "abc",     "",         " ",      "  .75", ".5x",
                   "1,5",    "0x1p-1", "0x",      "5e",       "1e+",    "+.",    "3.4028235e38",
                   "3.5e38", "nan(7)", "0.5junk", "\t2",      "-2.5e-3"});
  }
  std::string s;
  if (r.percent(20)) s += r.pick({"+", "-"});
  s += std::to_string(r.below(4));
  if (r.percent(70)) {
    s += '.';
    s += std::to_string(r.below(1000));
  }
  if (r.percent(15)) {
    s += r.pick({"e", "E"});
    s += r.pick({"", "+", "-"});
    s += std::to_string(r.below(45));
  }
  if (r.percent(10)) s += r.pick({"x", " 1", "e", "."});
  return s;
}

std::string anyArg(Rng& r) {
  switch (r.below(4)) {
    case 0:
      return commandArg(r);
    case 1:
      return numberArg(r);
    case 2:
      return coeffArg(r);
    default:
      return r.pick({"-d", "-m", "d", "m", "-ver", "extra", "", " "});
  }
}

std::vector<std::string> commandLine(Rng& r) {
  const std::size_t roll = r.below(100);
  const std::size_t count = roll < 3    ? 0
                            : roll < 13 ? 1
                            : roll < 58 ? 2
                            : roll < 88 ? 3
                                        : 4 + r.below(2);
  std::vector<std::string> args;
  for (std::size_t i = 0; i < count; ++i) {
    if (i < 3 && r.percent(85)) {
      args.push_back(i == 0 ? commandArg(r) : i == 1 ? numberArg(r) : coeffArg(r));
    } else {
      args.push_back(anyArg(r));
    }
  }
  return args;
}

// Searches that stay quick: the selection search grows fast with N once the
// coefficient lets it expand more than the improving records.
bool quick(const Expected& e) {
  if (e.kind != Kind::search) return true;
  if (!e.selection) return e.n <= 12;
  const float c = e.coeff;
  const int32_t bound = std::isnan(c) || c <= 1.0f ? 25 : c <= 2.0f ? 16 : 12;
  return e.n <= bound;
}

// The reach a line claims in its vek field, or -1 when it has none.
long claimedReach(const std::string& line) {
  const std::size_t at = line.find_first_not_of(' ', 4);
  if (line.compare(0, 4, "vek(") != 0 || at == std::string::npos) return -1;
  long v = 0;
  std::size_t i = at;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && v < 100000; ++i) {
    v = v * 10 + (line[i] - '0');
  }
  return i == at ? -1 : v;
}

// The line with its stack-size field blanked: a result line repeats the last
// trace line apart from that field.
std::string withoutStackSize(const std::string& line) {
  const std::size_t at = line.find(" s=");
  const std::size_t end = line.find(')', at);
  if (at == std::string::npos || end == std::string::npos) return line;
  return line.substr(0, at + 3) + line.substr(end);
}

// The trace of a single search: every line a true ruler of its own reach (the
// selection search only ever holds rulers of reach n), the last one the
// result apart from the stack size.
std::string checkTrace(const std::string& err, const std::string& result, const Expected& e) {
  const std::vector<std::string> got = lines(err);
  if (got.empty()) return "no trace lines";
  for (const std::string& line : got) {
    const long reach = e.selection ? e.n : claimedReach(line);
    if (reach < 1 || reach > e.n) return "trace line of reach " + std::to_string(reach);
    const std::string fault = selvek_check::checkRulerLine(line, reach);
    if (!fault.empty()) return "trace line: " + fault;
  }
  if (withoutStackSize(got.back()) != withoutStackSize(result)) {
    return "the last trace line is not the result";
  }
  return "";
}

// Empty when the outcome is the one e defines; otherwise the first fault.
std::string judge(const Expected& e, const selvek_test::Outcome& o) {
  if (!o.failure.empty() || o.timedOut || o.signal != 0) return "did not exit by itself";
  auto exact = [&](const std::string& out, const std::string& err, int status) -> std::string {
    if (o.out == out && o.err == err && o.exitCode == status) return "";
    return "expected status " + std::to_string(status) + ", stdout \"" + out + "\", stderr \"" +
           err + "\"";
  };
  switch (e.kind) {
    case Kind::usage:
      return exact(selvek_model::USAGE, "", 0);
    case Kind::version: {
      const std::string line = selvek_model::VERSION_LINE;
      const bool ok =
          o.exitCode == 0 && o.err.empty() && o.out.size() > line.size() && o.out.ends_with(line);
      return ok ? "" : "expected the version text";
    }
    case Kind::reject:
      return exact("", e.message, 2);
    case Kind::search:
      break;
  }
  if (e.multiple) {
    if (e.n < 3) return exact("", "", 0);
    if (o.exitCode != 0 || !o.err.empty()) return "expected status 0 and nothing on stderr";
    return checkResults(o.out, 3, e.n);
  }
  if (e.n <= 0 && e.selection) return exact("", selvek_model::SUM_ZERO, 1);
  if (e.n <= 1 || (e.n == 2 && e.selection)) return exact("", selvek_model::STACK_EMPTY, 1);
  if (o.exitCode != 0) return "expected status 0";
  const std::string fault = checkResults(o.out, e.n, e.n);
  if (!fault.empty()) return fault;
  if (!e.debug) return o.err.empty() ? "" : "expected nothing on stderr";
  return checkTrace(o.err, o.out, e);
}

class GeneratedCommandLines : public testing::TestWithParam<uint64_t> {};

TEST_P(GeneratedCommandLines, EndWithTheirDefinedOutcome) {
  Rng r(GetParam());
  int searches = 0;
  int errors = 0;
  for (int i = 0; i < CASES_PER_SEED; ++i) {
    std::vector<std::string> args;
    Expected e;
    do {
      args = commandLine(r);
      e = selvek_model::classify(args);
    } while (!quick(e));
    (e.kind == Kind::search ? searches : errors) += 1;

    const selvek_test::Outcome o = selvek_test::runSelvek(args, TIMEOUT_SECONDS);
    const std::string fault = judge(e, o);
    EXPECT_EQ(fault, "") << selvek_test::shown(args) << "\n  got " << selvek_test::describe(o);
    if (testing::Test::HasFailure()) return;  // the first fault is the one to read
  }
  // The mix is fixed by the seed; make sure it stays a mix.
  EXPECT_GT(searches, CASES_PER_SEED / 5);
  EXPECT_GT(errors, CASES_PER_SEED / 5);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedCommandLines, testing::Range<uint64_t>(1, 9));

}  // namespace
