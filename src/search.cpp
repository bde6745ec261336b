#include "search.h"

#include "addition.h"
#include "selection.h"

namespace selvek {

Status search(Search& s, Mode mode, int32_t n, Ruler& best) {
  if (mode == Mode::selection) {
    const Status st = init(s, n);
    return st == Status::found ? selvek(s, n, best) : st;
  }
  const Status st = addinit(s, n);
  return st == Status::found ? addvek(s, n, best) : st;
}

}  // namespace selvek
