#include "run.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "ruler.h"
#include "search.h"

namespace selvek {

int writeError(std::FILE* err) {
  const int e = errno;
  std::fprintf(err, "%s%s\n", WRITE_ERROR_TEXT, std::strerror(e));
  std::fflush(err);
  return EXIT_FAILED;
}

namespace {

// Writes the messages of a failed search; returns the status that ends the run.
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
    case Status::cancelled:  // stopped by the run itself, which has said why
      break;
  }
  std::fflush(err);
  return EXIT_FAILED;
}

// What one search of a multiple run leaves for the writer.
struct Outcome {
  Status status = Status::found;
  std::size_t length = 0;  // of line
  char line[MAX_LINE];     // the result line, when found
};

// The numbers of a multiple run, searched by workers and written in order by
// the calling thread. A worker takes the lowest number not yet taken, so the
// numbers finish roughly in order; a ring of outcomes holds those finished
// ahead of the writer, and a worker waits while the ring has no room.
// Everything is allocated before the first search, without exceptions: when
// memory or threads run short, fewer workers run, or none and the caller
// searches on its own thread.
class Pipeline {
 public:
  Pipeline(const Job& job, int64_t first, int64_t last, SearchFn searchFn)
      : job_(job), next_(first), written_(first), last_(last), searchFn_(searchFn) {}
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Stops the workers: running searches are cancelled.
  ~Pipeline() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stop_ = true;
    }
    cancel_.store(true, std::memory_order_relaxed);
    roomFreed_.notify_all();
    for (unsigned w = 0; w < started_; ++w) pthread_join(workers_[w].thread, nullptr);
  }

  // Starts up to `wanted` workers, each with its own search context, and
  // returns how many run.
  unsigned start(unsigned wanted) {
    ringSize_ = std::max<std::size_t>(64, 4 * std::size_t{wanted});
    ring_.reset(new (std::nothrow) Slot[ringSize_]);
    workers_.reset(new (std::nothrow) Worker[wanted]);
    if (!ring_ || !workers_) return 0;
    for (unsigned w = 0; w < wanted; ++w) {
      Worker& worker = workers_[w];
      worker.pipeline = this;
      worker.search.reset(new (std::nothrow) Search);
      if (!worker.search) break;
      worker.search->coeff = job_.coeff;
      worker.search->cancel = &cancel_;
      if (pthread_create(&worker.thread, nullptr, &Pipeline::work, &worker) != 0) break;
      ++started_;
    }
    return started_;
  }

  // Writes the outcomes in order; returns the exit status of the run.
  int write(std::FILE* out, std::FILE* err) {
    for (int64_t k = written_; k <= last_; ++k) {
      Slot& slot = slotOf(k);
      {
        std::unique_lock<std::mutex> hold(mutex_);
        outcomeReady_.wait(hold, [&] { return slot.ready; });
      }
      // The slot is the writer's until it marks it free.
      const Outcome& o = slot.outcome;
      if (o.status != Status::found) return reportFailure(o.status, err);
      if (!(std::fwrite(o.line, 1, o.length, out) == o.length && std::fflush(out) == 0))
        return writeError(err);
      {
        std::lock_guard<std::mutex> hold(mutex_);
        slot.ready = false;
        written_ = k + 1;
      }
      roomFreed_.notify_all();
    }
    return EXIT_OK;
  }

 private:
  struct Slot {
    bool ready = false;  // outcome holds the result of its number
    Outcome outcome;
  };

  struct Worker {
    Pipeline* pipeline = nullptr;
    std::unique_ptr<Search> search;  // this worker's own candidate stack
    pthread_t thread{};
  };

  Slot& slotOf(int64_t k) {
    return ring_[static_cast<std::size_t>(k) % ringSize_];
  }

  static void* work(void* arg) {
    Worker& worker = *static_cast<Worker*>(arg);
    worker.pipeline->searchAll(*worker.search);
    return nullptr;
  }

  void searchAll(Search& s) {
    for (;;) {
      int64_t k = 0;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        roomFreed_.wait(hold, [&] {
          return stop_ || next_ > last_ || next_ < written_ + static_cast<int64_t>(ringSize_);
        });
        if (stop_ || next_ > last_) return;
        k = next_++;
      }
      // The slot of k is this worker's from taking k until it is ready.
      // Every number taken gets its outcome, cancelled too, so the writer
      // never waits for a slot that nobody fills.
      Slot& slot = slotOf(k);
      Ruler best;
      slot.outcome.status = searchFn_(s, job_.mode, static_cast<int32_t>(k), best);
      if (slot.outcome.status == Status::found)
        slot.outcome.length = formatVEK(slot.outcome.line, best, s.cand.stack);
      {
        std::lock_guard<std::mutex> hold(mutex_);
        slot.ready = true;
      }
      outcomeReady_.notify_one();
    }
  }

  const Job& job_;
  std::mutex mutex_;
  std::condition_variable outcomeReady_;  // a slot became ready
  std::condition_variable roomFreed_;     // the writer freed a slot, or stop
  bool stop_ = false;
  std::atomic<bool> cancel_{false};
  int64_t next_;     // lowest number not taken by a worker
  int64_t written_;  // lowest number not written
  const int64_t last_;
  const SearchFn searchFn_;
  std::unique_ptr<Slot[]> ring_;
  std::size_t ringSize_ = 0;
  std::unique_ptr<Worker[]> workers_;
  unsigned started_ = 0;  // workers running, the first ones of workers_
};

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

int runSearches(const Job& job, std::FILE* out, std::FILE* err, unsigned workers,
                SearchFn searchFn) {
  const int64_t first = job.multiple ? 3 : job.n;
  const int64_t last = job.n;
  if (first > last) return EXIT_OK;
  if (workers > 1 && job.multiple && !job.debug) {
    Pipeline pipeline(job, first, last, searchFn);
    if (pipeline.start(workers) > 0) return pipeline.write(out, err);
  }
  const std::unique_ptr<Search> s(new (std::nothrow) Search);
  if (!s) return outOfMemory(err);
  s->debug = job.debug;
  s->coeff = job.coeff;
  s->trace = err;
  for (int64_t k = first; k <= last; ++k) {
    Ruler best;
    const Status st = searchFn(*s, job.mode, static_cast<int32_t>(k), best);
    if (st != Status::found) return reportFailure(st, err);
    if (!printVEK(out, best, s->cand.stack)) return writeError(err);
  }
  return EXIT_OK;
}

int runJob(const Job& job, std::FILE* out, std::FILE* err) {
  const int64_t numbers = job.multiple ? int64_t{job.n} - 2 : 1;
  return runSearches(job, out, err, workersFor(numbers), search);
}

}  // namespace selvek
