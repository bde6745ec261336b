#include "search.h"

#include "addition.h"
#include "selection.h"

namespace selvek {

Status search(Search& s, Mode mode, int32_t n, Ruler& best) {
  if (mode == Mode::selection) return init(s, n) ? selvek(s, n, best) : Status::sum_zero;
  addinit(s, n);
  return addvek(s, n, best);
}

}  // namespace selvek
