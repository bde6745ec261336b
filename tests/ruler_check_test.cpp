/*
 * Pins down the checker of printed result lines from both sides. Lines that are true rulers of the
 * given reach must give an empty string. Each row of the table of bad lines must give a message
 * containing a stated piece, so a line turned down for the wrong reason fails as well. The checker
 * reads the whole text before it looks at the marks, so the rows about marks and distances need
 * well-formed text to get that far.
 */
#include "ruler_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using selvek_check::checkRulerLine;

TEST(RulerCheck, AcceptsTrueRulers) {
  // Selection: the ruler ends at its reach.
  EXPECT_EQ(checkRulerLine("vek( 3): (t= 3 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n", 3),
            "");
  // Two-digit marks follow the comma without a blank. Distances 5 to 8 come from inner pairs, such
  // as 9-4, 10-4, 9-2 and 10-2.
  EXPECT_EQ(checkRulerLine("vek(10): (t= 6 s=0) [ 0, 2, 3, 4, 9,10] (corr = 0.333333 ave = "
                           "10.000000)\n",
                           10),
            "");
  // Addition: the ruler (length 13) is longer than its reach 9; 10 is missing.
  EXPECT_EQ(
      checkRulerLine("vek( 9): (t= 5 s=0) [ 0, 4, 5, 7,13] (corr = 0.000000 ave = 0.000000)\n", 9),
      "");
  // Three-digit marks follow the comma directly; scores may be any %f form.
  EXPECT_EQ(checkRulerLine("vek( 1): (t= 3 s=7) [ 0, 1,101] (corr = -nan ave = inf)\n", 1), "")
      << "reach 1 only: 2 is not measured";
}

struct BadLine {
  const char* what;
  const char* line;
  long n;
  const char* message;  // a piece of the expected message
};

// GoogleTest finds this overload by argument lookup and prints the row's description instead of
// the raw bytes of the struct.
void PrintTo(const BadLine& c, std::ostream* os) {
  *os << c.what;
}

class RulerCheckRejects : public testing::TestWithParam<BadLine> {};

// An accepted line gives an empty string, in which no piece of a message can be found, so wrong
// acceptance fails here too.
TEST_P(RulerCheckRejects, NamesTheFault) {
  const BadLine& c = GetParam();
  const std::string got = checkRulerLine(c.line, c.n);
  EXPECT_NE(got.find(c.message), std::string::npos) << c.what << ": got \"" << got << "\"";
}

// Where a line could be faulted twice, the first check in order decides. With N of 3, the marks 0
// 1 3 under vek( 4) measure every distance wanted, so only the vek field is left to complain
// about.
const BadLine BAD_LINES[] = {
    {"no line end", "vek( 3): (t= 3 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)", 3,
     "malformed scores"},
    {"two line ends", "vek( 3): (t= 3 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n\n", 3,
     "after the line end"},
    {"vek not padded to two", "vek(3): (t= 3 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n", 3,
     "malformed head"},
    {"mark padded twice", "vek( 3): (t= 3 s=0) [  0, 1, 3] (corr = 0.300000 ave = 1.666667)\n", 3,
     "malformed mark"},
    {"blank after comma", "vek(10): (t= 3 s=0) [ 0, 1, 10] (corr = 0.300000 ave = 1.666667)\n", 10,
     "malformed mark"},
    {"leading zero", "vek( 3): (t= 3 s=0) [ 0,01, 3] (corr = 0.300000 ave = 1.666667)\n", 3,
     "malformed mark"},
    {"five decimals", "vek( 3): (t= 3 s=0) [ 0, 1, 3] (corr = 0.30000 ave = 1.666667)\n", 3,
     "malformed scores"},
    {"first mark not 0", "vek( 3): (t= 3 s=0) [ 1, 2, 4] (corr = 0.300000 ave = 1.666667)\n", 3,
     "first mark is 1"},
    {"duplicate mark", "vek( 3): (t= 4 s=0) [ 0, 1, 1, 3] (corr = 0.300000 ave = 1.666667)\n", 3,
     "not strictly ascending at index 2"},
    {"descending marks", "vek( 3): (t= 3 s=0) [ 0, 3, 1] (corr = 0.300000 ave = 1.666667)\n", 3,
     "not strictly ascending"},
    {"t too large", "vek( 3): (t= 4 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n", 3,
     "t=4 but 3 marks"},
    {"t too small", "vek( 3): (t= 2 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n", 3,
     "t=2 but 3 marks"},
    {"a distance missing", "vek( 4): (t= 3 s=0) [ 0, 1, 4] (corr = 0.300000 ave = 1.666667)\n", 4,
     "distance 2 not measured"},
    {"shorter than N", "vek( 3): (t= 3 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n", 4,
     "distance 4 not measured"},
    {"vek field not N", "vek( 4): (t= 3 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n", 3,
     "vek(4) but expected N is 3"},
    {"reach beyond vek", "vek( 2): (t= 3 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n", 2,
     "vek(2) but the marks reach 3"},
    {"N of zero", "vek( 0): (t= 1 s=0) [ 0] (corr = 0.000000 ave = 0.000000)\n", 0,
     "not a ruler's reach"},
};

// Test names from the row descriptions: blanks become underscores.
std::string rowName(const testing::TestParamInfo<BadLine>& info) {
  // GoogleTest allows only letters, digits and underscores in these names and needs them unique,
  // so a new description must keep to letters, digits and blanks and must not repeat another.
  std::string name = info.param.what;
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Lines, RulerCheckRejects, testing::ValuesIn(BAD_LINES), rowName);

}  // namespace
