// Times the searches against their reference design, which scans linearly,
// on the workloads that users wait for, and prints the speedup of each as a
// ratio measured side by side in this one run.
//
//   build/bench/selvek_bench [--reps R] [--no-linear] [workload ...]
//
// --no-linear leaves the reference design out (it takes minutes on -am 199),
// for a quick look at the threads: taskset -c 0-3 selvek_bench --no-linear.
//
// Each repetition runs the reference design, the indexed one on one thread
// and, for a multiple run, the indexed one on every processor the process may
// use, in turn, so that a drift in the machine's speed touches all of them; the
// figures are medians. Run it under taskset to see how the threads scale.
//
// For a multiple run it also runs the one-thread searches on every processor
// at once, each thread on its own context: how much a thread slows when all
// the processors are busy (shared caches, memory, clock, other load) bounds
// what the workers can gain, and the bound is printed below the table.
#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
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

constexpr char USAGE[] =
    "usage: selvek_bench [--reps R] [--no-linear] [workload ...]\n"
    "Times each workload with the reference design, the indexed design on one\n"
    "thread and, for a multiple run, on every processor the process may use;\n"
    "prints the medians of R repetitions (default 3) and the speedups.\n"
    "  --reps R      repetitions of each workload, 1 to 1000\n"
    "  --no-linear   leave the reference design out\n"
    "  --help        print this text\n"
    "The workloads, one argument each (default: all):";

// A rejected command line: the message, a pointer to --help, status 2.
int reject(const char* what, const char* arg) {
  std::fprintf(stderr, "selvek_bench: %s: %s (see --help)\n", what, arg);
  return 2;
}

const Workload* findWorkload(const char* name) {
  for (const Workload& w : WORKLOADS)
    if (std::strcmp(w.name, name) == 0) return &w;
  return nullptr;
}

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

// Runs every search of w on each of `threads` threads at once, each on its
// own context, warmed by a first run, and returns the median of the
// threads' times of the second run, which they start together.
double timeBusy(const Workload& w, unsigned threads) {
  std::vector<std::unique_ptr<selvek::Search>> contexts;
  for (unsigned i = 0; i < threads; ++i) contexts.push_back(std::make_unique<selvek::Search>());
  std::vector<double> seconds(threads);
  std::barrier start(static_cast<std::ptrdiff_t>(threads));
  std::vector<std::thread> running;
  for (unsigned i = 0; i < threads; ++i)
    running.emplace_back([&, i] {
      (void)timeRun(*contexts[i], w);
      start.arrive_and_wait();
      seconds[i] = timeRun(*contexts[i], w);
    });
  for (std::thread& t : running) t.join();
  return median(seconds);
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
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("%s", USAGE);
      for (const Workload& w : WORKLOADS) std::printf(" \"%s\"", w.name);
      std::printf("\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--reps") == 0) {
      if (i + 1 == argc) return reject("no number after", "--reps");
      char* end = nullptr;
      const long r = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || r < 1 || r > 1000)
        return reject("--reps needs a whole number from 1 to 1000", argv[i]);
      reps = static_cast<int>(r);
    } else if (std::strcmp(argv[i], "--no-linear") == 0) {
      linear = false;
    } else if (findWorkload(argv[i]) != nullptr) {
      only.emplace_back(argv[i]);
    } else {
      return reject("unknown argument", argv[i]);
    }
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
    std::vector<double> slow, quick, threads, busy;
    for (int r = 0; r < reps; ++r) {
      if (linear) slow.push_back(timeRun(*plain, w));
      quick.push_back(timeRun(*fast, w));
      if (multiple) threads.push_back(timeThreads(w, workers, sink));
      if (multiple) busy.push_back(timeBusy(w, workers));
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
    if (multiple) {
      const double d = median(busy);
      std::printf("%-9s one thread's searches with all %u busy: %.4f s, so %u threads gain at most",
                  "", workers, d, workers);
      printRatio(workers * b, d);
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  std::fclose(sink);
  // Times vary with the machine; instruction counts of whole processes do not.
  std::printf(
      "\nInstruction counts of a whole run, the same on any machine (the total is the\n"
      "\"I refs\" line; selvek_reference is the reference design as a program, built by\n"
      "cmake --build <dir> --target selvek_reference):\n"
      "  valgrind --tool=callgrind --callgrind-out-file=/dev/null <dir>/selvek -s 22 2\n"
      "  valgrind --tool=callgrind --callgrind-out-file=/dev/null "
      "<dir>/selvek_reference -s 22 2\n");
  return 0;
}
