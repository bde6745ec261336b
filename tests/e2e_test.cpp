// End-to-end tests: run the built selvek binary and compare its standard
// output, standard error and exit status as bytes.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli.h"
#include "process_run.h"
#include "result_lines.h"
#include "ruler_check.h"
#include "search.h"
#include "support.h"

namespace {

using namespace selvek;
using namespace selvek_test;

constexpr int TIMEOUT_SECONDS = 240;  // one run, under sanitizers too

// ---------------------------------------------------------------------------
// One table of command lines and their exact outcome.

struct Row {
  const char* name;                // test name
  std::vector<std::string> args;   // the arguments after the program name
  std::string out;                 // exact standard output
  std::string err;                 // exact standard error
  int status;                      // exit status
  const char* stdoutTo = nullptr;  // a file for standard output instead of a pipe
};

void PrintTo(const Row& r, std::ostream* os) {
  *os << shown(r.args);
  if (r.stdoutTo != nullptr) *os << " > " << r.stdoutTo;
}

const std::string STACK_EMPTY = std::string(STACK_EMPTY_POP_TEXT) + STACK_EMPTY_TEXT;

// Result lines used by more than one row, besides those of result_lines.h.
constexpr char SELECT_4[] = "vek( 4): (t= 4 s=0) [ 0, 1, 2, 4] (corr = 0.238095 ave = 2.100000)\n";
constexpr char SELECT_5[] =
    "vek( 5): (t= 5 s=0) [ 0, 1, 2, 3, 5] (corr = 0.282051 ave = 2.600000)\n";
constexpr char SELECT_12[] =
    "vek(12): (t=12 s=0) [ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,10,12] (corr = 0.285444 ave = 6.782051)\n";
constexpr char SELECT_30[] =
    "vek(30): (t=11 s=0) [ 0, 1, 3, 5, 7, 9,11,13,15,29,30] (corr = 0.828996 ave = 36.681820)\n";
constexpr char ADD_3[] = "vek( 3): (t= 3 s=0) [ 0, 1, 3] (corr = 0.000000 ave = 0.000000)\n";
constexpr char ADD_4[] = "vek( 4): (t= 4 s=0) [ 0, 2, 3, 6] (corr = 0.000000 ave = 0.000000)\n";
constexpr char ADD_5[] = "vek( 5): (t= 4 s=0) [ 0, 2, 3, 7] (corr = 0.000000 ave = 0.000000)\n";
// Every addition bound from 199 on gives the same search: the reach is capped
// by the distance table. This line is the program's own answer for 199.
constexpr char ADD_199[] =
    "vek(199): (t=45 s=0) [ 0, 1, 2, 3, 4,13,14,19,20,23,33,35,44,47,49,59,66,89,101,103,107,114,"
    "116,117,118,119,120,122,123,124,125,127,128,139,146,154,156,162,177,180,185,188,193,194,199] "
    "(corr = 0.000000 ave = 0.000000)\n";
const std::string SELECT_3_TO_5 = std::string(SELECT_3) + SELECT_4 + SELECT_5;

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      // Usage and version.
      {"usage", {}, USAGE_TEXT, "", 0},
      {"version", {"-ver"}, VERSION_TEXT, "", 0},
      {"version_ignores_later_arguments", {"-ver", "5"}, VERSION_TEXT, "", 0},

      // Argument errors: the first one found, no line end, status 2.
      {"no_command_x", {"x", "5"}, "", NO_COMMAND_TEXT, 2},
      {"no_command_dash", {"-", "5"}, "", NO_COMMAND_TEXT, 2},
      {"no_command_empty", {""}, "", NO_COMMAND_TEXT, 2},
      {"unknown_command", {"-q", "5"}, "", UNKNOWN_COMMAND_TEXT, 2},
      {"unknown_command_verbose", {"-verbose"}, "", UNKNOWN_COMMAND_TEXT, 2},
      {"unknown_command_before_number", {"-q"}, "", UNKNOWN_COMMAND_TEXT, 2},
      {"no_number_selection", {"-s"}, "", NO_NUMBER_TEXT, 2},
      {"no_number_addition_multiple", {"-am"}, "", NO_NUMBER_TEXT, 2},
      {"selection_200", {"-s", "200"}, "", TOO_LARGE_TEXT, 2},
      {"selection_multiple_200", {"-sm", "200"}, "", TOO_LARGE_TEXT, 2},
      {"selection_int32_max", {"-s", "2147483647"}, "", TOO_LARGE_TEXT, 2},
      {"selection_clamped_from_above", {"-sd", "99999999999"}, "", TOO_LARGE_TEXT, 2},

      // Searches with nothing to start from: status 1.
      {"selection_1", {"-s", "1"}, "", STACK_EMPTY, 1},
      {"selection_2", {"-s", "2"}, "", STACK_EMPTY, 1},
      {"addition_1", {"-a", "1"}, "", STACK_EMPTY, 1},
      {"addition_0", {"-a", "0"}, "", STACK_EMPTY, 1},
      {"addition_not_a_number", {"-a", "abc"}, "", STACK_EMPTY, 1},
      {"addition_clamped_from_below", {"-a", "-99999999999"}, "", STACK_EMPTY, 1},

      // Nothing to average over: status 1.
      {"selection_0", {"-s", "0"}, "", SUM_ZERO_TEXT, 1},
      {"selection_negative", {"-s", "-3"}, "", SUM_ZERO_TEXT, 1},
      {"selection_not_a_number", {"-s", "abc"}, "", SUM_ZERO_TEXT, 1},
      {"selection_clamped_from_below", {"-s", "-99999999999"}, "", SUM_ZERO_TEXT, 1},

      // Selection reference results, coefficient 0.5.
      {"select_3", {"-s", "3"}, SELECT_3, "", 0},
      {"select_4", {"-s", "4"}, SELECT_4, "", 0},
      {"select_5", {"-s", "5"}, SELECT_5, "", 0},
      {"select_6",
       {"-s", "6"},
       "vek( 6): (t= 4 s=0) [ 0, 2, 5, 6] (corr = 0.200000 ave = 6.500000)\n",
       "",
       0},
      {"select_7",
       {"-s", "7"},
       "vek( 7): (t= 7 s=0) [ 0, 1, 2, 3, 4, 5, 7] (corr = 0.288462 ave = 3.714286)\n",
       "",
       0},
      {"select_8", {"-s", "8"}, SELECT_8, "", 0},
      {"select_9",
       {"-s", "9"},
       "vek( 9): (t= 9 s=0) [ 0, 1, 2, 3, 4, 5, 6, 7, 9] (corr = 0.298643 ave = 4.911111)\n",
       "",
       0},
      {"select_10", {"-s", "10"}, SELECT_10, "", 0},
      {"select_11",
       {"-s", "11"},
       "vek(11): (t= 6 s=0) [ 0, 4, 8, 9,10,11] (corr = 0.979058 ave = 18.190475)\n",
       "",
       0},
      {"select_12", {"-s", "12"}, SELECT_12, "", 0},
      {"select_13",
       {"-s", "13"},
       "vek(13): (t= 6 s=0) [ 0, 2, 8, 9,12,13] (corr = 1.095238 ave = 22.000000)\n",
       "",
       0},
      {"select_14",
       {"-s", "14"},
       "vek(14): (t= 8 s=0) [ 0, 1, 2, 3, 4, 5, 8,14] (corr = 0.428571 ave = 8.750000)\n",
       "",
       0},
      {"select_15",
       {"-s", "15"},
       "vek(15): (t= 9 s=0) [ 0, 1, 2, 3, 4, 5, 6, 7,15] (corr = 0.476712 ave = 8.111111)\n",
       "",
       0},
      {"select_16",
       {"-s", "16"},
       "vek(16): (t= 7 s=0) [ 0, 2, 4, 6, 7,15,16] (corr = 0.706485 ave = 20.928572)\n",
       "",
       0},
      {"select_20",
       {"-s", "20"},
       "vek(20): (t= 9 s=0) [ 0, 2, 4, 6, 7, 9,15,19,20] (corr = 0.819113 ave = 26.044445)\n",
       "",
       0},
      {"select_30", {"-s", "30"}, SELECT_30, "", 0},
      // The largest selection: 200 marks to start from, marks up to 199.
      {"select_199",
       {"-s", "199"},
       "vek(199): (t=29 s=0) [ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,104,105,106,107,108,109,110,111,112,"
       "113,123,133,143,153,163,173,183,189,199] (corr = 4.946270 ave = 827.758606)\n",
       "",
       0},

      // Other coefficients. With 2, N = 16 and 18 let 1500 or more records
      // wait, so the best-first pop is taken.
      {"select_10_coeff_2", {"-s", "10", "2"}, SELECT_10_COEFF_2, "", 0},
      {"select_10_coeff_0_9", {"-s", "10", "0.9"}, SELECT_10, "", 0},
      {"select_12_coeff_1_5",
       {"-s", "12", "1.5"},
       "vek(12): (t= 6 s=0) [ 0, 4, 9,10,11,12] (corr = 1.190476 ave = 22.000000)\n",
       "",
       0},
      {"select_12_coeff_0", {"-s", "12", "0"}, SELECT_12, "", 0},
      {"select_12_coeff_1", {"-s", "12", "1"}, SELECT_12, "", 0},
      {"select_12_coeff_0_25", {"-s", "12", "0.25"}, SELECT_12, "", 0},
      {"select_12_coeff_minus_1", {"-s", "12", "-1"}, SELECT_12, "", 0},
      {"select_16_coeff_2", {"-s", "16", "2"}, SELECT_16_COEFF_2, "", 0},
      {"select_18_coeff_2",
       {"-s", "18", "2"},
       "vek(18): (t= 8 s=0) [ 0, 2, 4, 7,11,12,17,18] (corr = 0.949314 ave = 26.305555)\n",
       "",
       0},
      {"arguments_after_the_coefficient_ignored",
       {"-s", "10", "2", "junk"},
       SELECT_10_COEFF_2,
       "",
       0},

      // N is read like strtol: blanks, a sign, digits up to the first other
      // character. Characters after the flag are ignored.
      {"number_prefix", {"-s", " +8x"}, SELECT_8, "", 0},
      {"unknown_flag_ignored", {"-sx", "5"}, SELECT_5, "", 0},

      // Addition reference results.
      {"add_2",
       {"-a", "2"},
       "vek( 2): (t= 3 s=0) [ 0, 1, 2] (corr = 0.000000 ave = 0.000000)\n",
       "",
       0},
      {"add_3", {"-a", "3"}, ADD_3, "", 0},
      {"add_4", {"-a", "4"}, ADD_4, "", 0},
      {"add_5", {"-a", "5"}, ADD_5, "", 0},
      {"add_6",
       {"-a", "6"},
       "vek( 6): (t= 5 s=0) [ 0, 1, 3, 4, 9] (corr = 0.000000 ave = 0.000000)\n",
       "",
       0},
      {"add_7",
       {"-a", "7"},
       "vek( 7): (t= 5 s=0) [ 0, 2, 4, 5,11] (corr = 0.000000 ave = 0.000000)\n",
       "",
       0},
      {"add_8", {"-a", "8"}, ADD_8, "", 0},
      {"add_9",
       {"-a", "9"},
       "vek( 9): (t= 5 s=0) [ 0, 4, 5, 7,13] (corr = 0.000000 ave = 0.000000)\n",
       "",
       0},
      {"add_10",
       {"-a", "10"},
       "vek(10): (t= 6 s=0) [ 0, 3, 4, 5, 6,13] (corr = 0.000000 ave = 0.000000)\n",
       "",
       0},
      {"add_11",
       {"-a", "11"},
       "vek(11): (t= 6 s=0) [ 0, 3, 6, 7, 8,17] (corr = 0.000000 ave = 0.000000)\n",
       "",
       0},
      // 12 and 16 fill the stack, so a full stack evicts its worst record.
      {"add_12", {"-a", "12"}, ADD_12, "", 0},
      {"add_13",
       {"-a", "13"},
       "vek(13): (t= 6 s=0) [ 0, 6, 7, 9,11,19] (corr = 0.000000 ave = 0.000000)\n",
       "",
       0},
      {"add_14",
       {"-a", "14"},
       "vek(14): (t= 7 s=0) [ 0, 2, 4, 5,11,12,25] (corr = 0.000000 ave = 0.000000)\n",
       "",
       0},
      {"add_15",
       {"-a", "15"},
       "vek(15): (t= 7 s=0) [ 0, 7, 8,10,11,13,22] (corr = 0.000000 ave = 0.000000)\n",
       "",
       0},
      {"add_16", {"-a", "16"}, ADD_16, "", 0},
      // Addition takes every N; from 199 on all give the same search.
      {"add_200", {"-a", "200"}, ADD_199, "", 0},
      {"add_int32_max", {"-a", "2147483647"}, ADD_199, "", 0},

      // Debug traces: each new best on standard error (with the number of
      // records waiting), then the result line on standard output.
      {"select_debug_3",
       {"-sd", "3"},
       SELECT_3,
       "vek( 3): (t= 3 s=1) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n",
       0},
      {"select_debug_8", {"-sd", "8"}, SELECT_8, SELECT_8_TRACE, 0},
      {"add_debug_8", {"-ad", "8"}, ADD_8, ADD_8_TRACE, 0},
      // Only the third character counts: d after m is ignored.
      {"select_debug_flag_after_multiple_ignored", {"-smd", "5"}, SELECT_3_TO_5, "", 0},

      // Multiple runs: one line per number from 3 up, nothing below 3.
      {"select_multiple_5", {"-sm", "5"}, SELECT_3_TO_5, "", 0},
      {"add_multiple_5", {"-am", "5"}, std::string(ADD_3) + ADD_4 + ADD_5, "", 0},
      {"select_multiple_2", {"-sm", "2"}, "", "", 0},
      {"add_multiple_1", {"-am", "1"}, "", "", 0},
      {"add_multiple_negative", {"-am", "-5"}, "", "", 0},

      // Lost output: one line on standard error and status 1.
      {"write_error_result", {"-s", "30"}, "", FULL_DEVICE_ERROR, 1, "/dev/full"},
      {"write_error_multiple", {"-sm", "5"}, "", FULL_DEVICE_ERROR, 1, "/dev/full"},
      {"write_error_usage", {}, "", FULL_DEVICE_ERROR, 1, "/dev/full"},
      {"write_error_version", {"-ver"}, "", FULL_DEVICE_ERROR, 1, "/dev/full"},
  };
  return table;
}

class CommandLine : public testing::TestWithParam<Row> {};

TEST_P(CommandLine, GivesExactOutputAndStatus) {
  const Row& row = GetParam();
  const Outcome got = runSelvek(row.args, TIMEOUT_SECONDS, row.stdoutTo);
  EXPECT_EQ(got.out, row.out) << "standard output";
  EXPECT_EQ(got.err, row.err) << "standard error";
  EXPECT_EQ(got.exitCode, row.status) << "exit status; " << describe(got);
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLine, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& p) {
                           return std::string(p.param.name);
                         });

// The fixed texts above come from the program's own constants; these are the
// bytes those constants must hold.
TEST(FixedTexts, HoldTheExactBytes) {
  EXPECT_STREQ(USAGE_TEXT,
               "usage: selvek -(a|s)[m|d] <number> [<coeff>]\n\r"
               "       selvek \n\r"
               "       selvek -ver\n\r"
               " d(ebug) : stampa valori intermedi"
               " m(ultipla): ricerca sino a number"
               " null: ricerca il singolo numero"
               " a(dd): per aggiunte sucessive a partire da [0,1]"
               " s(ub): per selezione a partire da [0..n]");
  // Two credit lines, then the version line.
  const std::string version = VERSION_TEXT;
  const std::string last = "   selvek version v0.2.27052001\n\r";
  ASSERT_GE(version.size(), last.size());
  EXPECT_EQ(version.substr(version.size() - last.size()), last);
  const std::string credits = version.substr(0, version.size() - last.size());
  std::size_t lines = 0;
  for (std::size_t p = credits.find("\n\r"); p != std::string::npos;
       p = credits.find("\n\r", p + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u);
  EXPECT_EQ(credits.size() >= 2 ? credits.substr(credits.size() - 2) : "", "\n\r");

  EXPECT_STREQ(NO_COMMAND_TEXT, " Error: no command -(s|a)");
  EXPECT_STREQ(UNKNOWN_COMMAND_TEXT, " Error: unknow command");
  EXPECT_STREQ(NO_NUMBER_TEXT, " Error: no number");
  EXPECT_STREQ(TOO_LARGE_TEXT, " Error: number too large (max 199)");
  EXPECT_STREQ(STACK_EMPTY_POP_TEXT, "Error: stack empty\n");
  EXPECT_STREQ(STACK_EMPTY_TEXT, "Stack Empty \n");
  EXPECT_STREQ(SUM_ZERO_TEXT, "Error: sum 0 on average");
}

// ---------------------------------------------------------------------------
// The independent check: for every N from 3 to 60 (and the largest N that
// selection takes), the one printed line of either search is a true ruler of
// reach N, judged from its printed marks alone.

struct Sweep {
  const char* command;  // "-s" or "-a"
  int n;
};

void PrintTo(const Sweep& s, std::ostream* os) {
  *os << "selvek " << s.command << " " << s.n;
}

std::vector<Sweep> sweep() {
  std::vector<Sweep> cases;
  for (const char* command : {"-s", "-a"}) {
    for (int n = 3; n <= 60; ++n) cases.push_back({command, n});
  }
  cases.push_back({"-s", MAX_SELECTION_N});
  return cases;
}

// The line that every addition bound from 199 on prints (the rows above).
TEST(PrintedRuler, AdditionFrom199OnReaches199) {
  EXPECT_EQ(selvek_check::checkRulerLine(ADD_199, 199), "");
}

class PrintedRuler : public testing::TestWithParam<Sweep> {};

TEST_P(PrintedRuler, MeasuresEveryDistanceUpToN) {
  const Sweep& c = GetParam();
  const Outcome got = runSelvek({c.command, std::to_string(c.n)}, TIMEOUT_SECONDS);
  ASSERT_EQ(got.exitCode, 0) << describe(got);
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(selvek_check::checkRulerLine(got.out, c.n), "") << got.out;
}

INSTANTIATE_TEST_SUITE_P(Searches, PrintedRuler, testing::ValuesIn(sweep()),
                         [](const testing::TestParamInfo<Sweep>& p) {
                           return std::string(p.param.command[1] == 's' ? "select_" : "add_") +
                                  std::to_string(p.param.n);
                         });

}  // namespace
