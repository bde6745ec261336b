// Times the searches against their first, linear-scan design on the
// workloads that users wait for, and prints the speedup of each as a ratio
// measured side by side in this one run.
//
//   build/bench/selvek_bench [--reps R] [--no-linear] [workload ...]
//
// --no-linear leaves the linear design out (it takes minutes on -am 199),
// for a quick look at the threads: taskset -c 0-3 selvek_bench --no-linear.
//
// Each repetition runs the linear design, the indexed one on one thread and,
// for a multiple run, the indexed one on every processor the process may use,
// in turn, so that a drift in the machine's speed touches all of them; the
// figures are medians. Run it under taskset to see how the threads scale.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "linear/linear.h"
#include "search.h"

namespace {

using selvek::Mode;

struct Workload {
  const char* name;  // as typed on the command line
  Mode mode;
  int32_t first;  // first N searched: 3 for a multiple run
  int32_t last;
  float coeff;
};

constexpr Workload WORKLOADS[] = {
    {"-a 199", Mode::addition, 199, 199, 0.5f}, {"-s 22 2", Mode::selection, 22, 22, 2.0f},
    {"-s 26 2", Mode::selection, 26, 26, 2.0f}, {"-s 150", Mode::selection, 150, 150, 0.5f},
    {"-sm 199", Mode::selection, 3, 199, 0.5f}, {"-am 199", Mode::addition, 3, 199, 0.5f},
};

// Runs every search of w on one context, as a run of the program would, and
// returns the seconds taken. The results are checked to exist, not printed.
template <class Context>
double timeRun(Context& s, const Workload& w) {
  s.coeff = w.coeff;
  s.debug = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int32_t n = w.first; n <= w.last; ++n) {
    selvek::Ruler best;
    if (search(s, w.mode, n, best) != selvek::Status::found) std::abort();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same searches as the program runs them: on worker threads for a
// multiple run, with the lines written (to /dev/null).
double timeThreads(const Workload& w, unsigned workers, std::FILE* sink) {
  const std::string number = std::to_string(w.last);
  const std::string coeff = std::to_string(w.coeff);
  const char* argv[] = {"selvek", w.mode == Mode::selection ? "-sm" : "-am", number.c_str(),
                        coeff.c_str()};
  const selvek::Command cmd = selvek::parse(4, argv);
  const auto start = std::chrono::steady_clock::now();
  if (selvek::runSearches(cmd, sink, stderr, workers, selvek::search) != 0) std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

}  // namespace

void printFigure(double seconds) {
  if (seconds > 0)
    std::printf(" %10.4f", seconds);
  else
    std::printf(" %10s", "-");
}

void printRatio(double numerator, double denominator) {
  if (numerator > 0 && denominator > 0)
    std::printf(" %8.1fx", numerator / denominator);
  else
    std::printf(" %9s", "-");
}

int main(int argc, char** argv) {
  int reps = 3;
  bool linear = true;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
      reps = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--no-linear") == 0)
      linear = false;
    else
      only.emplace_back(argv[i]);
  }
  auto fast = std::make_unique<selvek::Search>();
  auto plain = std::make_unique<selvek::linear::LinearSearch>();
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) return 1;
  std::printf("%-9s %10s %10s %10s %7s %9s %9s %9s\n", "workload", "linear s", "indexed s",
              "threads s", "threads", "indexed", "threads", "threads");
  std::printf("%-9s %10s %10s %10s %7s %9s %9s %9s\n", "", "", "", "", "", "/linear", "/linear",
              "/indexed");
  for (const Workload& w : WORKLOADS) {
    if (!only.empty() && std::find(only.begin(), only.end(), w.name) == only.end()) continue;
    const bool multiple = w.first != w.last;
    const unsigned workers = selvek::workersFor(w.last - w.first + 1);
    std::vector<double> slow, quick, threads;
    for (int r = 0; r < reps; ++r) {
      if (linear) slow.push_back(timeRun(*plain, w));
      quick.push_back(timeRun(*fast, w));
      if (multiple) threads.push_back(timeThreads(w, workers, sink));
    }
    const double a = linear ? median(slow) : 0, b = median(quick);
    const double c = multiple ? median(threads) : 0;
    std::printf("%-9s", w.name);
    printFigure(a);
    printFigure(b);
    printFigure(c);
    if (multiple)
      std::printf(" %7u", workers);
    else
      std::printf(" %7s", "-");
    // Each speedup is the slower design's time over the faster one's.
    printRatio(a, b);
    printRatio(a, c);
    printRatio(b, c);
    std::printf("\n");
    std::fflush(stdout);
  }
  std::fclose(sink);
  return 0;
}
