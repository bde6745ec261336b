#include "run.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>

#include "addition.h"
#include "context.h"
#include "interrupt.h"
#include "pipeline.h"
#include "ruler.h"
#include "search.h"
#include "selection.h"

namespace selvek {

int writeError(std::FILE* err) {
  const int e = errno;
  std::fprintf(err, "%s%s\n", WRITE_ERROR_TEXT, std::strerror(e));
  std::fflush(err);
  return EXIT_FAILED;
}

int reportFailure(Status st, std::FILE* err) {
  switch (st) {
    case Status::stack_empty:
      std::fputs(STACK_EMPTY_POP_TEXT, err);
      std::fputs(STACK_EMPTY_TEXT, err);
      break;
    case Status::sum_zero:
      std::fputs(SUM_ZERO_TEXT, err);
      break;
    case Status::found:
    case Status::cancelled:  // a stop request, reported by the run on its own
      break;
  }
  std::fflush(err);
  return EXIT_FAILED;
}

namespace {

// From this number on, the addition search is one and the same: it never
// measures a distance of MAX_TAC or more, so a larger limit changes nothing.
constexpr int64_t SAME_ADDITION_FROM = MAX_TAC - 1;

}  // namespace

int64_t firstNumber(const Job& job) {
  return job.multiple ? 3 : job.n;
}

// The last number of job that needs a search of its own; the numbers above
// it repeat its line.
int64_t lastSearched(const Job& job) {
  const int64_t first = firstNumber(job), last = job.n;
  return job.mode == Mode::addition ? std::max(first, std::min(last, SAME_ADDITION_FROM)) : last;
}

// What stands in for the best ruler of n's search before it has one: the
// record its start step begins from, with its scores.
Ruler startRuler(Mode mode, int64_t n) {
  if (mode == Mode::addition) return startPair();
  Ruler r = fullRuler(static_cast<int32_t>(n));
  if (r.sum != 0) score(r);
  return r;
}

namespace {

int outOfMemory(std::FILE* err) {
  std::fputs(NO_MEMORY_TEXT, err);
  std::fflush(err);
  return EXIT_FAILED;
}

}  // namespace

unsigned workersFor(int64_t numbers) {
  unsigned cpus = 0;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = static_cast<unsigned>(CPU_COUNT(&set));
  if (cpus == 0) cpus = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp<int64_t>(numbers, 1, cpus));
}

int runSearches(const Job& job, std::FILE* out, std::FILE* err, unsigned workers, SearchFn searchFn,
                StopRequest* stop) {
  const int64_t first = firstNumber(job), last = job.n;
  if (first > last) return EXIT_OK;
  if (workers > 1 && job.multiple && !job.debug) {
    Pipeline pipeline(job, searchFn, stop);
    if (pipeline.start(workers) > 0) return pipeline.write(out, err);
  }
  const MappedSearch s = mapSearch();
  if (!s) return outOfMemory(err);
  s->debug = job.debug;
  s->coeff = job.coeff;
  s->trace = err;
  if (stop != nullptr) s->cancel = &stop->cancel;
  const auto asked = [stop] { return stop == nullptr ? 0 : stop->asked(); };
  const int64_t searchedLast = lastSearched(job);
  char line[MAX_LINE];
  Ruler best;
  for (int64_t k = first; k <= last; ++k) {
    if (k <= searchedLast) {
      best = startRuler(job.mode, k);
      const Status st = searchFn(*s, job.mode, static_cast<int32_t>(k), best);
      if (st == Status::cancelled && asked() != 0)
        return reportInterrupt(line, formatVEK(line, best, s->waiting), asked(), err);
      if (st != Status::found) return reportFailure(st, err);
    } else if (asked() != 0) {
      // The line of the last number searched is the one not written yet.
      return reportInterrupt(line, formatVEK(line, best, s->cand.stack), asked(), err);
    }
    if (!printVEK(out, best, s->cand.stack)) return writeError(err);
  }
  return EXIT_OK;
}

int runJob(const Job& job, std::FILE* out, std::FILE* err) {
  const unsigned workers = workersFor(lastSearched(job) - firstNumber(job) + 1);
  int status = EXIT_OK;
  {
    const CatchStopSignals catching;
    status = runSearches(job, out, err, workers, search, &processStop);
  }
  // A signal that came after the last search ends the process as it would
  // have without the handler.
  if (const int sig = processStop.asked(); sig != 0) return endBySignal(sig);
  return status;
}

}  // namespace selvek
