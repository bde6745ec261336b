// The command line: parsing, the usage, version and error texts, and the run
// over one number or every number from 3 up to it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "search.h"
#include "selvek_version.h"

namespace selvek {

// Exit statuses.
constexpr int EXIT_OK = 0;      // a result, the usage or the version
constexpr int EXIT_FAILED = 1;  // a search failed, or output was lost
constexpr int EXIT_USAGE = 2;   // the command line was rejected

constexpr char USAGE_TEXT[] =
    "usage: selvek -(a|s)[m|d] <number> [<coeff>]\n\r"
    "       selvek \n\r"
    "       selvek -ver\n\r"
    " d(ebug) : stampa valori intermedi"
    " m(ultipla): ricerca sino a number"
    " null: ricerca il singolo numero"
    " a(dd): per aggiunte sucessive a partire da [0,1]"
    " s(ub): per selezione a partire da [0..n]";

constexpr char VERSION_TEXT[] =
    " selvek: sparse rulers that measure every length 1..N with few marks\n\r"
    " searched by selection from 0..N or by addition from 0, 1\n\r"
    "   selvek version " SELVEK_VERSION "\n\r";

constexpr char NO_COMMAND_TEXT[] = " Error: no command -(s|a)";
constexpr char UNKNOWN_COMMAND_TEXT[] = " Error: unknow command";
constexpr char NO_NUMBER_TEXT[] = " Error: no number";
constexpr char TOO_LARGE_TEXT[] = " Error: number too large (max 199)";
// No memory for a search context.
constexpr char NO_MEMORY_TEXT[] = "selvek: out of memory\n";
// Lost output: this, the system's reason and a line end.
constexpr char WRITE_ERROR_TEXT[] = "selvek: write error: ";

// Largest N the selection search takes: its start ruler 0..N must fit a record.
constexpr int32_t MAX_SELECTION_N = 199;

enum class Action {
  usage,    // no arguments: print the usage text
  version,  // -ver: print the version text
  search,   // run the searches
  reject,   // a malformed command line: print error and stop
};

// What the command line asks for.
struct Command {
  Action action = Action::usage;
  const char* error = nullptr;  // the message of a rejected command line
  Mode mode = Mode::addition;
  bool multiple = false;  // search every number from 3 up to n
  int32_t debug = 0;      // 1: trace each new best on standard error
  int32_t n = 0;          // the reach, or the bound of a multiple run
  float coeff = 0.5f;     // selection pruning coefficient
};

/// Integer conversion of a command-line number: leading blanks and a sign,
/// digits up to the first other character, 0 without digits, clamped to the
/// signed 32-bit range.
int32_t toNumber(const char* text);

/// Floating conversion of a coefficient: the longest numeric prefix (0 when
/// there is none), rounded to a 32-bit float.
float toCoeff(const char* text);

/// Classifies argv[1..argc-1]; reads nothing else and has no side effects.
Command parse(int argc, const char* const* argv);

/// Carries out cmd, writing results to out and messages to err, and returns
/// the exit status.
int run(const Command& cmd, std::FILE* out, std::FILE* err);

/// How one number is searched; search() in the program.
using SearchFn = Status (*)(Search& s, Mode mode, int32_t n, Ruler& best);

/// The searches of a search command, each number with searchFn. A multiple run
/// without debug output spreads its numbers over that many worker threads and
/// writes exactly what one thread would: the lines in increasing order, each
/// as soon as it and those before it are known; a failure's messages after
/// the lines of the numbers below it, and nothing for those above.
int runSearches(const Command& cmd, std::FILE* out, std::FILE* err, unsigned workers,
                SearchFn searchFn);

/// Worker threads for a run of that many numbers: the processors this
/// process may run on, but no more than there are numbers.
unsigned workersFor(int64_t numbers);

}  // namespace selvek
