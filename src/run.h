// The run of a search command: one number, or every number from 3 up to it
// spread over worker threads, its result lines written in order and its
// failures reported.
#pragma once

#include <cstdint>
#include <cstdio>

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

/// How one number is searched; search() in the program.
using SearchFn = Status (*)(Search& s, Mode mode, int32_t n, Ruler& best);

/// The searches of job, each number with searchFn. A multiple run without
/// debug output spreads its numbers over that many worker threads and writes
/// exactly what one thread would: the lines in increasing order, each as soon
/// as it and those before it are known; a failure's messages after the lines
/// of the numbers below it, and nothing for those above. Returns the exit
/// status.
int runSearches(const Job& job, std::FILE* out, std::FILE* err, unsigned workers,
                SearchFn searchFn);

/// The searches of job as the program runs them: runSearches with search()
/// on a worker per processor.
int runJob(const Job& job, std::FILE* out, std::FILE* err);

/// Worker threads for a run of that many numbers: the processors this
/// process may run on, but no more than there are numbers.
unsigned workersFor(int64_t numbers);

/// Reports lost output on err: WRITE_ERROR_TEXT, the system's reason for the
/// current errno and a line end. Returns EXIT_FAILED.
int writeError(std::FILE* err);

}  // namespace selvek
