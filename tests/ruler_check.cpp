#include "ruler_check.h"

#include <cstdint>
#include <vector>

namespace selvek_check {

namespace {

// Marks beyond this are treated as a format fault (no record holds them, and
// the distance table below stays small).
constexpr uint64_t MAX_VALUE = 1'000'000;

// A cursor over the line that reads the pieces of the printed format.
struct Reader {
  std::string_view text;
  std::size_t pos = 0;

  bool literal(std::string_view s) {
    if (text.substr(pos, s.size()) != s) return false;
    pos += s.size();
    return true;
  }

  bool digit() const {
    return pos < text.size() && text[pos] >= '0' && text[pos] <= '9';
  }

  // "%u": one or more digits, no leading zero unless the value is 0.
  bool unsignedField(uint64_t& v) {
    if (!digit()) return false;
    const std::size_t start = pos;
    v = 0;
    while (digit()) {
      v = v * 10 + static_cast<uint64_t>(text[pos] - '0');
      if (v > MAX_VALUE) return false;
      ++pos;
    }
    return !(text[start] == '0' && pos - start > 1);
  }

  // "%2u": a blank and one digit, or two or more digits.
  bool widthTwoField(uint64_t& v) {
    if (pos < text.size() && text[pos] == ' ') {
      ++pos;
      if (!unsignedField(v)) return false;
      return v < 10;
    }
    return unsignedField(v) && v >= 10;
  }

  // "%3f" of a finite value: an optional minus, digits, a point and six
  // decimals; the forms of infinity and not-a-number are accepted too.
  bool scoreField() {
    literal("-");
    if (literal("nan") || literal("inf")) return true;
    if (!digit()) return false;
    while (digit()) ++pos;
    if (!literal(".")) return false;
    for (int i = 0; i < 6; ++i) {
      if (!digit()) return false;
      ++pos;
    }
    return !digit();
  }
};

std::string num(uint64_t v) {
  return std::to_string(v);
}

}  // namespace

std::string checkRulerLine(std::string_view line, long n) {
  Reader r{line};
  uint64_t vek = 0;
  uint64_t t = 0;
  uint64_t s = 0;
  if (!r.literal("vek(") || !r.widthTwoField(vek) || !r.literal("): (t=") || !r.widthTwoField(t) ||
      !r.literal(" s=") || !r.unsignedField(s) || !r.literal(") [")) {
    return "malformed head at column " + num(r.pos);
  }
  std::vector<uint64_t> marks;
  for (;;) {
    uint64_t m = 0;
    if (!r.widthTwoField(m)) return "malformed mark at column " + num(r.pos);
    marks.push_back(m);
    if (r.literal("]")) break;
    if (!r.literal(",")) return "malformed mark list at column " + num(r.pos);
  }
  if (!r.literal(" (corr = ") || !r.scoreField() || !r.literal(" ave = ") || !r.scoreField() ||
      !r.literal(")\n")) {
    return "malformed scores at column " + num(r.pos);
  }
  if (r.pos != line.size()) return "text after the line end";

  if (marks[0] != 0) return "first mark is " + num(marks[0]) + ", not 0";
  for (std::size_t i = 1; i < marks.size(); ++i) {
    if (marks[i] <= marks[i - 1]) {
      return "marks not strictly ascending at index " + num(i) + " (" + num(marks[i - 1]) + ", " +
             num(marks[i]) + ")";
    }
  }
  if (t != marks.size()) return "t=" + num(t) + " but " + num(marks.size()) + " marks";

  std::vector<bool> measured(marks.back() + 2, false);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    for (std::size_t j = i + 1; j < marks.size(); ++j) measured[marks[j] - marks[i]] = true;
  }
  uint64_t reach = 0;
  while (measured[reach + 1]) ++reach;

  if (n < 1) return "expected reach " + std::to_string(n) + " is not a ruler's reach";
  const auto want = static_cast<uint64_t>(n);
  for (uint64_t d = 1; d <= want; ++d) {
    if (d >= measured.size() || !measured[d]) return "distance " + num(d) + " not measured";
  }
  if (vek != want) return "vek(" + num(vek) + ") but expected N is " + num(want);
  if (vek != reach) return "vek(" + num(vek) + ") but the marks reach " + num(reach);
  return "";
}

}  // namespace selvek_check
