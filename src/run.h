// The run of a search command: one number, or every number from 3 up to it
// spread over worker threads, its result lines written in order, its failures
// reported, and an interrupt that keeps the best ruler found.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "interrupt.h"
#include "ruler.h"
#include "search.h"

namespace selvek {

// Exit statuses of a run.
constexpr int EXIT_OK = 0;      // a result, the usage or the version
constexpr int EXIT_FAILED = 1;  // a search failed, or output was lost

// The texts a failed search leaves on standard error, in order.
constexpr char STACK_EMPTY_POP_TEXT[] = "Error: stack empty\n";
constexpr char STACK_EMPTY_TEXT[] = "Stack Empty \n";
constexpr char SUM_ZERO_TEXT[] = "Error: sum 0 on average";
// No memory for a search context.
constexpr char NO_MEMORY_TEXT[] = "selvek: out of memory\n";
// Lost output: this, the system's reason and a line end.
constexpr char WRITE_ERROR_TEXT[] = "selvek: write error: ";

// The searches a command asks for.
struct Job {
  Mode mode = Mode::addition;
  bool multiple = false;  // search every number from 3 up to n
  int32_t debug = 0;      // 1: trace each new best on standard error
  int32_t n = 0;          // the reach, or the bound of a multiple run
  float coeff = 0.5f;     // selection pruning coefficient
};

// What the search of one number leaves for the writer.
struct SearchOutcome {
  Status status = Status::found;
  std::size_t length = 0;  // of line
  char line[MAX_LINE];     // the result line when found, the best so far when cancelled
};

/// How one number is searched; search() in the program.
using SearchFn = Status (*)(Search& s, Mode mode, int32_t n, Ruler& best);

struct Watched;

/// Searches k on s with searchFn and leaves its outcome in o: the result
/// line when found, the best so far when cancelled. Meanwhile w says that s
/// is on k, and s answers only the reports asked from now on.
void searchNumber(Search& s, Watched& w, Mode mode, SearchFn searchFn, int64_t k, SearchOutcome& o);

/// The searches of job, each number with searchFn. A multiple run without
/// debug output spreads its numbers over that many worker threads and writes
/// exactly what one thread would: the lines in increasing order, each as soon
/// as it and those before it are known; a failure's messages after the lines
/// of the numbers below it, and nothing for those above. From 199 on, every
/// number of a multiple addition run is the same search (no distance above
/// 199 is measured): it is searched once and its line repeated. Returns the
/// exit status.
///
/// Once stop asks, the searches stop at their next step: the lines of the
/// numbers found by then are written as ever, up to the first number that was
/// not; for that one, INTERRUPTED_TEXT and the record line of its best ruler
/// so far go to err (its s= field the records still waiting; before the
/// first best, the start ruler of its search stands in), and the status is
/// 128 + the signal's number. Then, when higher numbers had been found,
/// FINISHED_TEXT and their result lines in increasing order follow on err. A
/// request that comes after the last number changes nothing. Each report
/// stop asks is answered by every search running (writeReport); once the run
/// is interrupted, the reports still coming are written before
/// INTERRUPTED_TEXT.
///
/// With statusLine, err shows the status line while the searches run (see
/// status.h).
int runSearches(const Job& job, std::FILE* out, std::FILE* err, unsigned workers, SearchFn searchFn,
                StopRequest* stop = nullptr, bool statusLine = false);

/// The searches of job as the program runs them: runSearches with search()
/// on a worker per processor, and the status line where err is a terminal
/// and job has no debug trace. While they run, SIGINT, SIGTERM and SIGHUP ask
/// them to stop (unless the signal was ignored, which it stays) and a second
/// one ends the process at once; after an interrupt, the process ends by the
/// first signal with its default action. SIGUSR1 asks for a report of every
/// search running. Returns the exit status otherwise.
int runJob(const Job& job, std::FILE* out, std::FILE* err);

/// Worker threads for a run of that many numbers: the processors this
/// process may run on, but no more than there are numbers.
unsigned workersFor(int64_t numbers);

/// The first number a run of job searches.
int64_t firstNumber(const Job& job);

/// The last number of job that needs a search of its own; the numbers above
/// it repeat its line.
int64_t lastSearched(const Job& job);

/// What stands in for the best ruler of n's search before it has one: the
/// record its start step begins from, with its scores.
Ruler startRuler(Mode mode, int64_t n);

/// Reports lost output on err: text (the program's own name first), the
/// system's reason for the current errno and a line end. Returns EXIT_FAILED.
int writeError(std::FILE* err, const char* text = WRITE_ERROR_TEXT);

}  // namespace selvek