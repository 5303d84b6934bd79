/*
 * Reduces the code unit comparison of two texts to its sign.
 */
#include "support/compare.h"

namespace orv::plinth {

int CompareCase(std::u16string_view a, std::u16string_view b) noexcept {
  const int result = a.compare(b);
  return (result > 0) - (result < 0);
}

}  // namespace orv::plinth
