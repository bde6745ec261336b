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
    case Status::cancelled:  // a stop request, reported by the run on its own
      break;
  }
  std::fflush(err);
  return EXIT_FAILED;
}

// From this number on, the addition search is one and the same: it never
// measures a distance of MAX_TAC or more, so a larger limit changes nothing.
constexpr int64_t SAME_ADDITION_FROM = MAX_TAC - 1;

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

// The interrupt's text and the record line of the best ruler so far, on
// err; returns the status of an end by sig.
int reportInterrupt(const char* line, std::size_t length, int sig, std::FILE* err) {
  std::fputs(INTERRUPTED_TEXT, err);
  std::fwrite(line, 1, length, err);
  std::fflush(err);
  return 128 + sig;
}

// What one search of a multiple run leaves for the writer.
struct Outcome {
  Status status = Status::found;
  std::size_t length = 0;  // of line
  char line[MAX_LINE];     // the result line when found, the best so far when cancelled
};

// The numbers of a multiple run, searched by workers and written in order by
// the calling thread. A worker takes the lowest number not yet taken, so the
// numbers finish roughly in order; a ring of outcomes holds those finished
// ahead of the writer, and a worker waits while the ring has no room.
// Everything is allocated before the first search, without exceptions: when
// memory or threads run short, fewer workers run, or none and the caller
// searches on its own thread. A request to stop reaches the workers' searches
// at once (the request sets their flag too), and a worker wakes the writer
// with the best so far; the workers keep the stop signals blocked, so that
// their handler runs on the writer's thread.
class Pipeline {
 public:
  Pipeline(const Job& job, SearchFn searchFn, StopRequest* request)
      : job_(job),
        next_(firstNumber(job)),
        written_(firstNumber(job)),
        searchedLast_(lastSearched(job)),
        last_(job.n),
        searchFn_(searchFn),
        request_(request) {}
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
    if (request_ != nullptr) request_->forward.store(nullptr);
  }

  // Starts up to `wanted` workers, each with its own search context, and
  // returns how many run.
  unsigned start(unsigned wanted) {
    ringSize_ = std::max<std::size_t>(64, 4 * std::size_t{wanted});
    ring_.reset(new (std::nothrow) Slot[ringSize_]);
    workers_.reset(new (std::nothrow) Worker[wanted]);
    if (!ring_ || !workers_) return 0;
    if (request_ != nullptr) {
      // Either a request sees the flag, or the flag is set here after it.
      request_->forward.store(&cancel_);
      if (request_->signal.load() != 0) cancel_.store(true);
    }
    sigset_t stopSignals, mask;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &mask);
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
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    return started_;
  }

  // Writes the outcomes in order; returns the exit status of the run.
  int write(std::FILE* out, std::FILE* err) {
    for (int64_t k = written_; k <= last_; ++k) {
      if (k > searchedLast_) {
        // The line of the last number searched, again; once asked to stop,
        // the next one is the number not finished.
        if (asked() != 0) return reportInterrupt(repeat_.line, repeat_.length, asked(), err);
        if (!writeLine(repeat_, out)) return writeError(err);
        continue;
      }
      Slot& slot = slotOf(k);
      {
        std::unique_lock<std::mutex> hold(mutex_);
        outcomeReady_.wait(hold, [&] { return slot.ready; });
      }
      // The slot is the writer's until it marks it free.
      const Outcome& o = slot.outcome;
      if (o.status == Status::cancelled && asked() != 0)
        return reportInterrupt(o.line, o.length, asked(), err);
      if (o.status != Status::found) return reportFailure(o.status, err);
      if (!writeLine(o, out)) return writeError(err);
      if (k == searchedLast_ && k < last_) repeat_ = o;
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

  // The signal that asked the run to stop, 0 while none has.
  int asked() const {
    return request_ == nullptr ? 0 : request_->asked();
  }

  static bool writeLine(const Outcome& o, std::FILE* out) {
    return writeOut(out, o.line, o.length);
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
          return stop_ || next_ > searchedLast_ ||
                 next_ < written_ + static_cast<int64_t>(ringSize_);
        });
        if (stop_ || next_ > searchedLast_) return;
        k = next_++;
      }
      // The slot of k is this worker's from taking k until it is ready.
      // Every number taken gets its outcome, cancelled too, so the writer
      // never waits for a slot that nobody fills.
      Slot& slot = slotOf(k);
      Outcome& o = slot.outcome;
      Ruler best = startRuler(job_.mode, k);
      o.status = searchFn_(s, job_.mode, static_cast<int32_t>(k), best);
      if (o.status == Status::found) o.length = formatVEK(o.line, best, s.cand.stack);
      if (o.status == Status::cancelled) o.length = formatVEK(o.line, best, s.waiting);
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
  int64_t next_;                // lowest number not taken by a worker
  int64_t written_;             // lowest number not written
  const int64_t searchedLast_;  // the last number searched; those above repeat it
  const int64_t last_;
  const SearchFn searchFn_;
  StopRequest* const request_;  // nullptr: nobody asks the run to stop
  Outcome repeat_;              // the line of searchedLast_, once written
  std::unique_ptr<Slot[]> ring_;
  std::size_t ringSize_ = 0;
  std::unique_ptr<Worker[]> workers_;
  unsigned started_ = 0;  // workers running, the first ones of workers_
};

// The search context of a run without workers, which pays for first
// touching its pool in every process: some four hundred page faults when a
// search fills it, more than such a search itself costs. The first cells,
// all that a small search uses, stay in ordinary pages; the rest of the pool
// starts at a huge page boundary, and the kernel is asked to back those
// 2 MiB with one huge page (transparent huge pages, where madvise asks for
// them), which takes one fault. Where the kernel gives ordinary pages, or the
// larger mapping does not fit, the context is the same in ordinary memory.
static_assert(BEFORE_BOUNDARY % alignof(Search) == 0, "the context starts aligned");
static_assert(sizeof(Search) - BEFORE_BOUNDARY <= HUGE_PAGE,
              "the rest of the pool in one huge page");

struct Unmap {
  void* base = nullptr;  // the mapping, and its length
  std::size_t length = 0;
  void operator()(Search* s) const {
    s->~Search();
    munmap(base, length);
  }
};
using MappedSearch = std::unique_ptr<Search, Unmap>;

MappedSearch mapSearch() {
  void* mapped =
      mmap(nullptr, CONTEXT_MAPPING, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    // Ordinary pages from the start of a mapping of just the context.
    mapped =
        mmap(nullptr, sizeof(Search), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return MappedSearch(nullptr, Unmap{});
    return MappedSearch(new (mapped) Search, Unmap{mapped, sizeof(Search)});
  }
  char* const base = static_cast<char*>(mapped);
  const ContextLayout l = contextLayout(reinterpret_cast<std::uintptr_t>(base) % HUGE_PAGE,
                                        static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
  // What lies outside the context and the huge page is given back.
  if (l.first > 0) munmap(base, l.first);
  if (CONTEXT_MAPPING > l.end) munmap(base + l.end, CONTEXT_MAPPING - l.end);
#ifdef MADV_HUGEPAGE
  // Advice only: refused, the pages stay ordinary.
  (void)madvise(base + l.boundary, HUGE_PAGE, MADV_HUGEPAGE);
#endif
  return MappedSearch(new (base + l.at) Search, Unmap{base + l.first, l.end - l.first});
}

int outOfMemory(std::FILE* err) {
  std::fputs(NO_MEMORY_TEXT, err);
  std::fflush(err);
  return EXIT_FAILED;
}

}  // namespace

ContextLayout contextLayout(std::size_t misaligned, std::size_t page) {
  assert(page > 0 && misaligned % page == 0 && misaligned < HUGE_PAGE);
  const auto pageDown = [page](std::size_t a) { return a / page * page; };
  const auto pageUp = [page](std::size_t a) { return (a + page - 1) / page * page; };
  ContextLayout l{};
  // The first huge page boundary with room for BEFORE_BOUNDARY bytes before it.
  l.boundary = (misaligned + BEFORE_BOUNDARY + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE - misaligned;
  l.at = l.boundary - BEFORE_BOUNDARY;
  l.first = pageDown(l.at);
  l.end = std::max(pageUp(l.at + sizeof(Search)), l.boundary + HUGE_PAGE);
  return l;
}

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

namespace {

// The process's request to stop, made by the handler of the stop signals.
StopRequest processStop;

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM};

// Who sent the first stop signal (its process, or 0 for the kernel and a
// terminal), and when, in nanoseconds of the monotonic clock.
std::atomic<pid_t> firstSender{0};
std::atomic<int64_t> firstAt{0};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

// A repeat this soon of the first signal, from the same process, is the
// same request: timeout and kill -- -PGID send a signal to the program and
// then to its whole process group.
constexpr int64_t SAME_REQUEST_NS = 500'000'000;

int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The first stop signal asks the run to stop; a second one, which may come
// while the run writes what the first left, ends the process at once, unless
// it repeats the first (above).
extern "C" void onStopSignal(int sig, siginfo_t* info, void*) {
  const pid_t sender = info != nullptr && info->si_code == SI_USER ? info->si_pid : 0;
  if (processStop.ask(sig)) {
    firstSender.store(sender);
    firstAt.store(monotonicNs());
    return;
  }
  if (sig == processStop.asked() && sender != 0 && sender == firstSender.load() &&
      monotonicNs() - firstAt.load() < SAME_REQUEST_NS)
    return;
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Catches the stop signals while it lives, but leaves alone one that is
// ignored (as in a background job, or under nohup); then puts back what was
// there.
class CatchStopSignals {
 public:
  CatchStopSignals() {
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
      if (sigaction(STOP_SIGNALS[i], nullptr, &previous_[i]) != 0 ||
          previous_[i].sa_handler == SIG_IGN)
        continue;
      struct sigaction catching {};
      catching.sa_sigaction = onStopSignal;
      sigemptyset(&catching.sa_mask);
      catching.sa_flags = SA_SIGINFO | SA_RESTART;  // writes and waits go on where they were
      caught_[i] = sigaction(STOP_SIGNALS[i], &catching, nullptr) == 0;
    }
  }
  CatchStopSignals(const CatchStopSignals&) = delete;
  CatchStopSignals& operator=(const CatchStopSignals&) = delete;
  ~CatchStopSignals() {
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i)
      if (caught_[i]) sigaction(STOP_SIGNALS[i], &previous_[i], nullptr);
  }

 private:
  struct sigaction previous_[std::size(STOP_SIGNALS)]{};
  bool caught_[std::size(STOP_SIGNALS)] = {};
};

// Ends the process by sig with its default action; returns the status such
// an end gives only if the process is still there.
int endBySignal(int sig) {
  std::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(sig);
  return 128 + sig;
}

}  // namespace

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
