#pragma once

#include <cstddef>
#include <cstdint>

#include "Random/gf2_polynomial.h"

namespace quvira::random_detail
{
// The characteristic polynomials of the generators' output recurrences (degrees 19937, 19937, 44497),
// as minimal_polynomial finds them from the lowest bits of 2n outputs of each generator's reference
// state; stored, since finding them takes longer than a jump.
gf2_polynomial mersenne_twister_characteristic();
gf2_polynomial well19937a_characteristic();
gf2_polynomial well44497a_characteristic();
}  // namespace quvira::random_detail
