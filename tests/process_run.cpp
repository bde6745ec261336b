/*
 * Passes command lines to a Child, which yields the Outcome, and formats an Outcome as one line
 * for test messages.
 */
#include "process_run.h"

#include <cstdio>

#include "child_process.h"

namespace selvek_test {

namespace {

std::string escaped(const std::string& s) {
  std::string e;
  for (const char c : s) {
    // Where char is signed, a byte such as 0xff would be negative and print as more than two hex
    // digits.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      e += "\\n";
    } else if (c == '\r') {
      // Quotes and backslashes become \x22 and \x5c, so the quoted streams stay unambiguous.
      e += "\\r";
    } else if (u < 0x20 || u >= 0x7f || c == '\\' || c == '"') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      e += hex;
    } else {
      e += c;
    }
  }
  return e;
}

}  // namespace

Outcome runProgram(const std::vector<std::string>& argv, int timeoutSeconds,
                   const char* stdoutPath) {
  Child child(argv, {}, false, stdoutPath);
  return child.finish(timeoutSeconds);
}

Outcome runSelvek(const std::vector<std::string>& args, int timeoutSeconds,
                  const char* stdoutPath) {
  return runProgram(selvekCommand(args), timeoutSeconds, stdoutPath);
}

std::string describe(const Outcome& o) {
  std::string d;
  if (!o.failure.empty()) return "not run: " + o.failure;
  // A run killed at the limit shows both parts: "timed out, killed by signal 9".
  if (o.timedOut) d += "timed out, ";
  if (o.signal != 0) {
    d += "killed by signal " + std::to_string(o.signal);
  } else {
    d += "status " + std::to_string(o.exitCode);
  }
  d += ", stdout \"" + escaped(o.out) + "\", stderr \"" + escaped(o.err) + "\"";
  return d;
}

}  // namespace selvek_test
