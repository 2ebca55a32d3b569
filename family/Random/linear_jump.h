#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Random/gf2_polynomial.h"

namespace quvira::random_detail
{
// Jump-ahead for generators that are linear over GF(2) (Haramoto, Matsumoto, Nishimura, Panneton and
// L'Ecuyer, "Efficient jump ahead for F2-linear random number generators", INFORMS J. Computing 20, 2008).
// With phi the characteristic polynomial of the output recurrence and g = x^k mod phi, the state g(A) s
// gives the same outputs as A^k s. It is evaluated by Horner's rule over blocks of `window` coefficients:
// all 2^window states h(A) s with deg h < window are tabulated, then r <- A^window r + table[block].
//
// A `Window` is a generator state that can be stepped (`step()`), added to another (`add(other)`,
// word by word in the order of the recurrence) and zeroed (`clear()`).
template <class Window>
Window polynomial_of_state(gf2_polynomial const& g, Window const& state)
{
    constexpr size_t    window = 7;
    std::vector<Window> table(size_t{1} << window, state);
    table[0].clear();
    Window power = state;
    for (size_t j = 0; j < window; ++j)
    {
        size_t const half = size_t{1} << j;
        for (size_t h = 0; h < half; ++h)
        {
            table[half + h] = table[h];
            table[half + h].add(power);
        }
        power.step();
    }
    Window       result = table[0];
    size_t const blocks = (g.degree() + window) / window;
    for (size_t b = blocks; b-- > 0;)
    {
        for (size_t j = 0; j < window; ++j)
            result.step();
        size_t index = 0;
        for (size_t j = 0; j < window; ++j)
            index |= static_cast<size_t>(g.coefficient(b * window + j)) << j;
        if (index != 0)
            result.add(table[index]);
    }
    return result;
}

// The characteristic polynomial of a generator's output recurrence, from 2 * `bits` outputs' lowest bit.
template <class Window>
gf2_polynomial characteristic_polynomial(Window state, size_t bits)
{
    std::vector<uint8_t> sequence(2 * bits);
    for (auto& bit : sequence)
        bit = static_cast<uint8_t>(state.next() & 1U);
    return minimal_polynomial(sequence);
}
}  // namespace quvira::random_detail
