#include "cli.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ruler.h"
#include "search.h"

namespace selvek {

int32_t toNumber(const char* text) {
  const long v = std::strtol(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

float toCoeff(const char* text) {
  const double v = std::strtod(text, nullptr);
  if (std::isfinite(v) && std::fabs(v) > FLT_MAX) {
    // Round to nearest as the hardware would: from half an ulp above
    // FLT_MAX on (ties to even, FLT_MAX being odd), the value is infinite.
    const double half_ulp_above = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    const double magnitude = std::fabs(v) >= half_ulp_above ? INFINITY : FLT_MAX;
    return static_cast<float>(std::copysign(magnitude, v));
  }
  return static_cast<float>(v);
}

Command parse(int argc, const char* const* argv) {
  Command cmd;
  if (argc < 2) return cmd;
  const char* first = argv[1];
  if (std::strcmp(first, "-ver") == 0) {
    cmd.action = Action::version;
    return cmd;
  }
  cmd.action = Action::reject;
  if (first[0] != '-' || first[1] == '\0') {
    cmd.error = NO_COMMAND_TEXT;
    return cmd;
  }
  if (first[1] == 's') {
    cmd.mode = Mode::selection;
  } else if (first[1] != 'a') {
    cmd.error = UNKNOWN_COMMAND_TEXT;
    return cmd;
  }
  if (first[2] == 'd') cmd.debug = 1;
  if (first[2] == 'm') cmd.multiple = true;
  if (argc < 3) {
    cmd.error = NO_NUMBER_TEXT;
    return cmd;
  }
  cmd.n = toNumber(argv[2]);
  if (argc > 3) cmd.coeff = toCoeff(argv[3]);
  if (cmd.mode == Mode::selection && cmd.n > MAX_SELECTION_N) {
    cmd.error = TOO_LARGE_TEXT;
    return cmd;
  }
  cmd.action = Action::search;
  return cmd;
}

namespace {

// Reports lost output on err; returns the status that ends the run.
int writeError(std::FILE* err) {
  const int e = errno;
  std::fprintf(err, "selvek: write error: %s\n", std::strerror(e));
  std::fflush(err);
  return EXIT_FAILED;
}

bool writeText(std::FILE* out, const char* text) {
  const std::size_t n = std::strlen(text);
  const bool written = std::fwrite(text, 1, n, out) == n;
  return std::fflush(out) == 0 && written;
}

int reportFailure(Status st, std::FILE* err) {
  if (st == Status::stack_empty) {
    std::fputs(STACK_EMPTY_POP_TEXT, err);
    std::fputs(STACK_EMPTY_TEXT, err);
  } else {
    std::fputs(SUM_ZERO_TEXT, err);
  }
  std::fflush(err);
  return EXIT_FAILED;
}

}  // namespace

int run(const Command& cmd, std::FILE* out, std::FILE* err) {
  switch (cmd.action) {
    case Action::usage:
      return writeText(out, USAGE_TEXT) ? EXIT_OK : writeError(err);
    case Action::version:
      return writeText(out, VERSION_TEXT) ? EXIT_OK : writeError(err);
    case Action::reject:
      std::fputs(cmd.error, err);
      std::fflush(err);
      return EXIT_USAGE;
    case Action::search:
      break;
  }
  static Search context;
  context.debug = cmd.debug;
  context.coeff = cmd.coeff;
  context.trace = err;
  const int32_t first = cmd.multiple ? 3 : cmd.n;
  for (int32_t k = first; k <= cmd.n; ++k) {
    Ruler best;
    const Status st = search(context, cmd.mode, k, best);
    if (st != Status::found) return reportFailure(st, err);
    if (!printVEK(out, best, context.cand.stack)) return writeError(err);
    if (k == INT32_MAX) break;
  }
  return EXIT_OK;
}

}  // namespace selvek
