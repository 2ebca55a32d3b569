#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "Random/linear_jump.h"

namespace quvira::random_detail
{
// The words of a linear recurrence held in a circular buffer: logical word j is words[(head + j) % N].
// Two windows add word by word in logical order, whatever their heads.
template <size_t N>
struct circular_words
{
    std::array<uint32_t, N> words{};
    size_t                  head = 0;

    uint32_t&       at(size_t j) { return words[(head + j) % N]; }
    uint32_t const& at(size_t j) const { return words[(head + j) % N]; }

    void add(circular_words const& other)
    {
        // Three runs over which both buffers are contiguous.
        size_t j = 0;
        while (j < N)
        {
            size_t const a = (head + j) % N, b = (other.head + j) % N;
            size_t const run = std::min({N - j, N - a, N - b});
            for (size_t i = 0; i < run; ++i)
                words[a + i] ^= other.words[b + i];
            j += run;
        }
    }
    void clear() { words.fill(0); }

    // Logical order from word 0, as the block generators hold it.
    template <class Out>
    void copy_to(Out out) const
    {
        for (size_t j = 0; j < N; ++j)
            out[j] = at(j);
    }
};

// k steps of a window by the polynomial jump; the characteristic polynomial of each generator is found
// once, from the outputs of `Window::reference()`.
template <class Window>
void jump_window(Window& window, uint64_t k)
{
    static gf2_polynomial const phi = characteristic_polynomial(Window::reference(), Window::degree);
    window                          = polynomial_of_state(power_of_x_modulo(k, phi), window);
}
}  // namespace quvira::random_detail
