// selvek_reference: the reference design of the searches as a program of its
// own, the yardstick that the known answers are generated with and that the
// program is timed against. It shares no code with the program: its own
// record, its own scores, normalization and printout, the linear-scan
// candidate stack (whole-record copies, a scan for every duplicate test and
// every best or worst pick) and the two searches, single-threaded, one number
// after the other. It is written to be plain and faithful, not fast.
//
//   selvek_reference -(a|s)[m|d] <number> [<coeff>]
//
// The failure cases print the program's texts with its statuses: 1 for a
// failed search, 2 for a rejected command line (a selection number above 199
// included). Without arguments it prints the usage text; it has no version
// request.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_TAC = 200;     // marks per ruler, and distances 0..199
constexpr int MAX_STACK = 3000;  // records in the candidate stack
constexpr int POP_BEST = 1;
constexpr int POP_WORST = 2;

struct Ruler {
  int32_t tac[MAX_TAC];  // marks, ascending in [0, t)
  int32_t chk[MAX_TAC];  // chk[d]: counted mark pairs at distance d
  int32_t t;             // number of marks
  int32_t sum;           // pair counter, the divisor of media
  int32_t vek;           // reach (addition) or target reach (selection)
  float corr;            // spread score
  float ave;             // mean score
};

Ruler rstack[MAX_STACK];  // the candidate stack; [0, stack) are waiting
int32_t stack = 0;        // number of waiting records
int32_t debug = 0;        // 1: each new best on standard error
float coeff = 0.5f;       // selection pruning coefficient

// ---- The record -----------------------------------------------------------

void tacswap(int i, int j, int32_t* tac) {
  const int32_t x = tac[i];
  tac[i] = tac[j];
  tac[j] = x;
}

int insert(Ruler& r, int32_t m) {
  r.tac[r.t] = m;
  int i = r.t;
  while (i > 0 && r.tac[i - 1] > r.tac[i]) {
    tacswap(i - 1, i, r.tac);
    --i;
  }
  ++r.t;
  return i;
}

// Requires s.t < MAX_TAC: the caller refuses a ruler without room.
Ruler add(const Ruler& s, int32_t m) {
  Ruler r = s;
  const int k = insert(r, m);
  for (int j = 0; j < r.t; ++j) {
    const int32_t d = std::abs(r.tac[k] - r.tac[j]);
    ++r.sum;
    if (d > MAX_TAC - 1) {
      r.vek = -1;
      break;
    }
    ++r.chk[d];
  }
  return r;
}

int32_t calcVEK(const Ruler& r) {
  if (r.chk[0] == 0) return -1;
  for (int d = 1; d < MAX_TAC; ++d)
    if (r.chk[d] == 0) return d - 1;
  return MAX_TAC - 1;
}

void reccalcChkvek(Ruler& r, int k) {
  if (k >= r.t) return;
  for (int j = k; j < r.t; ++j) {
    ++r.chk[j - k];
    ++r.sum;
  }
  reccalcChkvek(r, k + 1);
}

void calcChkvek(Ruler& r) {
  for (int d = 0; d < MAX_TAC; ++d) r.chk[d] = 0;
  reccalcChkvek(r, 0);
}

double media(const Ruler& r) {
  double s = 0;
  for (int i = 0; i < r.t; ++i) s += r.tac[i] * r.tac[i];
  if (r.sum != 0) return s / r.sum;
  std::fputs("Error: sum 0 on average", stderr);
  std::fflush(stderr);
  std::exit(1);
}

double varianza(const Ruler& r) {
  const double a = r.ave;
  const int32_t divisor = r.sum - r.tac[0];
  double s = 0;
  for (int i = 1; i < r.t; ++i) {
    const double q = std::trunc(r.tac[i] - a);
    s += r.tac[i] * std::fabs(q);
  }
  return s / divisor;
}

Ruler sub(const Ruler& s, int k) {
  Ruler r = s;
  for (int j = 0; j < r.t; ++j) {
    const int32_t d = std::abs(r.tac[j] - r.tac[k]);
    --r.sum;
    --r.chk[d];
  }
  for (int j = k + 1; j < r.t; ++j) r.tac[j - 1] = r.tac[j];
  --r.t;
  r.ave = static_cast<float>(media(r));
  r.corr = static_cast<float>(varianza(r) / static_cast<double>(r.ave));
  return r;
}

void normalizza(Ruler& r) {
  const int n = r.t;
  const int h = n / 2;
  bool mirror = false;
  for (int i = 0; i < h; ++i) {
    const int32_t front = r.tac[i + 1] - r.tac[i];
    const int32_t back = r.tac[n - 1 - i] - r.tac[n - 2 - i];
    if (front > back) mirror = true;
  }
  if (mirror) {
    const int32_t a = r.tac[0];
    for (int i = 0; i < n; ++i) r.tac[i] = 2 * a - r.tac[i];
    for (int i = 0; i < h; ++i) tacswap(i, n - 1 - i, r.tac);
  }
  const int32_t b = r.tac[0];
  if (b != 0)
    for (int i = 0; i < n; ++i) r.tac[i] -= b;
}

void printVEK(std::FILE* f, const Ruler& r) {
  std::fprintf(f, "vek(%2u): (t=%2u s=%u) [", static_cast<unsigned>(r.vek),
               static_cast<unsigned>(r.t), static_cast<unsigned>(stack));
  for (int i = 0; i < r.t - 1; ++i) std::fprintf(f, "%2u,", static_cast<unsigned>(r.tac[i]));
  std::fprintf(f, "%2u] (corr = %3f ave = %3f)\n", static_cast<unsigned>(r.tac[r.t - 1]),
               static_cast<double>(r.corr), static_cast<double>(r.ave));
  std::fflush(f);
}

// ---- The candidate stack --------------------------------------------------

// 1 when a is no better than b: lower reach, or equal reach and no fewer marks.
int gte(const Ruler& a, const Ruler& b) {
  return a.vek < b.vek || (a.vek == b.vek && a.t >= b.t);
}

int equal(const Ruler& a, const Ruler& b) {
  if (a.vek != b.vek) return 0;
  if (a.t != b.t) return 0;
  for (int i = 0; i < a.t; ++i)
    if (a.tac[i] != b.tac[i]) return 0;
  return 1;
}

int notinside(const Ruler& r, const Ruler* rs, int32_t n) {
  for (int i = 0; i < n; ++i)
    if (equal(r, rs[i])) return 0;
  return 1;
}

int min(const Ruler* rs, int32_t n) {
  int result = 0;
  for (int i = 0; i < n; ++i)
    if (gte(rs[result], rs[i])) result = i;
  return result;
}

int max(const Ruler* rs, int32_t n) {
  int result = 0;
  for (int i = 0; i < n; ++i)
    if (gte(rs[i], rs[result])) result = i;
  return result;
}

void swap(int i, int j, Ruler* rs) {
  const Ruler x = rs[i];
  rs[i] = rs[j];
  rs[j] = x;
}

int pushr(const Ruler& r, Ruler* rs, int32_t& n) {
  if (n > MAX_STACK - 1) return -1;
  if (n != 0 && notinside(r, rs, n) == 0) return 0;
  rs[n] = r;
  ++n;
  return 0;
}

int popr(Ruler* rs, int32_t& n, int selector) {
  if (n < 1) {
    std::fputs("Error: stack empty\n", stderr);
    return -2;
  }
  if (selector == POP_BEST) swap(min(rs, n), n - 1, rs);
  if (selector == POP_WORST) swap(max(rs, n), n - 1, rs);
  --n;
  return n;
}

// A search with nothing to start from ends the process.
void stackEmpty() {
  std::fputs("Stack Empty \n", stderr);
  std::fflush(stderr);
  std::exit(1);
}

// ---- Selection ------------------------------------------------------------

void pushSub(const Ruler& r, int32_t target) {
  for (int i = 0; i < r.t; ++i) {
    const Ruler child = sub(r, i);
    if (calcVEK(child) == target) (void)pushr(child, rstack, stack);
  }
}

void init(int32_t n) {
  Ruler r{};
  for (int i = 0; i <= n; ++i) r.tac[i] = i;
  r.t = n + 1;
  r.sum = 0;
  r.vek = n;
  calcChkvek(r);
  r.ave = static_cast<float>(media(r));
  r.corr = static_cast<float>(varianza(r) / static_cast<double>(r.ave));
  pushSub(r, n);
}

void selvek(int32_t n) {
  int i = popr(rstack, stack, POP_BEST);
  if (i == -2) stackEmpty();
  Ruler best = rstack[i];
  if (debug) printVEK(stderr, best);
  while (stack != 0) {
    i = popr(rstack, stack, stack > 1499 ? POP_BEST : POP_WORST);
    const Ruler cur = rstack[i];
    if (cur.t < best.t || (cur.t == best.t && cur.corr > best.corr)) {
      best = cur;
      if (debug) printVEK(stderr, best);
      pushSub(cur, n);
    } else if (static_cast<double>(cur.corr) * static_cast<double>(coeff) >
               static_cast<double>(best.corr)) {
      pushSub(cur, n);
    }
  }
  printVEK(stdout, best);
}

// ---- Addition -------------------------------------------------------------

void addnpush(const Ruler& r, int32_t m, int32_t limit) {
  // A ruler of 200 marks is 0..199: every extension of it has a distance
  // beyond the table, so it has none.
  if (r.t >= MAX_TAC) return;
  Ruler child = add(r, m);
  if (child.vek < 0) return;
  const int32_t w = calcVEK(child);
  child.vek = w;
  if (w < m || w > limit) return;
  normalizza(child);
  if (pushr(child, rstack, stack) != -1) return;
  const Ruler x = rstack[popr(rstack, stack, POP_WORST)];
  if (child.vek > x.vek || (child.vek == x.vek && child.t < x.t))
    (void)pushr(child, rstack, stack);
  else
    (void)pushr(x, rstack, stack);
}

void pushAdd(const Ruler& r, int32_t limit) {
  const int32_t v = r.vek;
  for (int i = 0; i < r.t; ++i) {
    addnpush(r, r.tac[i] + v + 1, limit);
    addnpush(r, r.tac[i] - v - 1, limit);
  }
}

void addinit(int32_t n) {
  Ruler r{};
  r.tac[0] = 0;
  r.tac[1] = 1;
  r.chk[0] = 2;
  r.chk[1] = 1;
  r.t = 2;
  r.sum = 1;
  r.vek = 1;
  r.corr = 0;
  r.ave = 0;
  pushAdd(r, n);
}

void addvek(int32_t n) {
  const int i = popr(rstack, stack, POP_BEST);
  if (i == -2) stackEmpty();
  Ruler best = rstack[i];
  if (debug) printVEK(stderr, best);
  pushAdd(best, n);
  while (stack != 0) {
    const Ruler cur = rstack[popr(rstack, stack, POP_WORST)];
    if (cur.vek <= n && (cur.vek > best.vek || (cur.vek == best.vek && cur.t < best.t))) {
      best = cur;
      if (debug) printVEK(stderr, best);
      pushAdd(best, n);
    }
    pushAdd(cur, n);
  }
  printVEK(stdout, best);
}

// ---- The command line -----------------------------------------------------

constexpr char USAGE[] =
    "usage: selvek -(a|s)[m|d] <number> [<coeff>]\n\r"
    "       selvek \n\r"
    "       selvek -ver\n\r"
    " d(ebug) : stampa valori intermedi"
    " m(ultipla): ricerca sino a number"
    " null: ricerca il singolo numero"
    " a(dd): per aggiunte sucessive a partire da [0,1]"
    " s(ub): per selezione a partire da [0..n]";

int reject(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
  return 2;
}

// strtol in base 10, clamped to the signed 32-bit range.
int32_t number(const char* text) {
  const long v = std::strtol(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// strtod rounded to the nearest float; beyond the float range (where the
// conversion itself is not defined) rounded as the hardware rounds: to
// FLT_MAX below FLT_MAX + half its unit in the last place, to infinity from
// there on (the tie goes to even, away from FLT_MAX).
float coefficient(const char* text) {
  const double v = std::strtod(text, nullptr);
  const double m = std::fabs(v);
  if (std::isfinite(v) && m > FLT_MAX) {
    const double halfUlp = std::ldexp(1.0, FLT_MAX_EXP - FLT_MANT_DIG - 1);
    const float magnitude = m >= static_cast<double>(FLT_MAX) + halfUlp ? INFINITY : FLT_MAX;
    return v > 0 ? magnitude : -magnitude;
  }
  return static_cast<float>(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  const char* first = argv[1];
  if (first[0] != '-' || first[1] == '\0') return reject(" Error: no command -(s|a)");
  const bool selection = first[1] == 's';
  if (!selection && first[1] != 'a') return reject(" Error: unknow command");
  bool multiple = false;
  if (first[2] == 'd') debug = 1;
  if (first[2] == 'm') multiple = true;
  if (argc < 3) return reject(" Error: no number");
  const int32_t n = number(argv[2]);
  if (argc > 3) coeff = coefficient(argv[3]);
  if (selection && n > MAX_TAC - 1) return reject(" Error: number too large (max 199)");
  const int64_t low = multiple ? 3 : n;
  for (int64_t k = low; k <= n; ++k) {
    const auto reach = static_cast<int32_t>(k);
    if (selection) {
      init(reach);
      selvek(reach);
    } else {
      addinit(reach);
      addvek(reach);
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
