// A second, separate statement of the command-line rules: what every
// argument vector must be classified as, written without the program's code
// or its text constants, so that the fuzzer and the generated command-line
// test can hold the program against it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace selvek_model {

constexpr char USAGE[] =
    "usage: selvek -(a|s)[m|d] <number> [<coeff>]\n\r"
    "       selvek \n\r"
    "       selvek -ver\n\r"
    " d(ebug) : stampa valori intermedi"
    " m(ultipla): ricerca sino a number"
    " null: ricerca il singolo numero"
    " a(dd): per aggiunte sucessive a partire da [0,1]"
    " s(ub): per selezione a partire da [0..n]";
// The version text is two credit lines of our own and then this line.
constexpr char VERSION_LINE[] = "   selvek version v0.2.27052001\n\r";

constexpr char NO_COMMAND[] = " Error: no command -(s|a)";
constexpr char UNKNOWN_COMMAND[] = " Error: unknow command";
constexpr char NO_NUMBER[] = " Error: no number";
constexpr char TOO_LARGE[] = " Error: number too large (max 199)";

constexpr char STACK_EMPTY[] = "Error: stack empty\nStack Empty \n";
constexpr char SUM_ZERO[] = "Error: sum 0 on average";

enum class Kind { usage, version, reject, search };

struct Expected {
  Kind kind = Kind::usage;
  const char* message = nullptr;  // all of standard error for a rejected line
  bool selection = false;         // otherwise addition
  bool multiple = false;          // every number from 3 up to n
  bool debug = false;             // trace each new best
  int32_t n = 0;                  // the number, clamped to 32 bits
  float coeff = 0.5f;             // the pruning coefficient
};

inline bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// The number of an argument: blanks, one sign, then decimal digits up to the
/// first other character; no digits give 0; values beyond 32 bits give the
/// nearest limit.
inline int32_t number(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  constexpr int64_t beyond = int64_t{1} << 32;  // any magnitude past both limits
  int64_t magnitude = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (s[i] - '0');
    if (magnitude > beyond) magnitude = beyond;
  }
  const int64_t v = negative ? -magnitude : magnitude;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

/// The coefficient of an argument: the C library's decimal reading (longest
/// numeric prefix, 0 without one) rounded to float by the hardware, which
/// gives infinity past the float range.
inline float coefficient(const std::string& s) {
  return static_cast<float>(std::strtod(s.c_str(), nullptr));
}

/// Classifies the arguments that follow the program name (none holds a NUL).
inline Expected classify(const std::vector<std::string>& args) {
  Expected e;
  if (args.empty()) return e;
  const std::string& first = args[0];
  if (first == "-ver") {
    e.kind = Kind::version;
    return e;
  }
  e.kind = Kind::reject;
  if (first.size() < 2 || first[0] != '-') {
    e.message = NO_COMMAND;
    return e;
  }
  if (first[1] != 'a' && first[1] != 's') {
    e.message = UNKNOWN_COMMAND;
    return e;
  }
  e.selection = first[1] == 's';
  if (first.size() > 2) {
    e.debug = first[2] == 'd';
    e.multiple = first[2] == 'm';
  }
  if (args.size() < 2) {
    e.message = NO_NUMBER;
    return e;
  }
  e.n = number(args[1]);
  if (args.size() > 2) e.coeff = coefficient(args[2]);
  if (e.selection && e.n >= 200) {
    e.message = TOO_LARGE;
    return e;
  }
  e.kind = Kind::search;
  return e;
}

}  // namespace selvek_model
