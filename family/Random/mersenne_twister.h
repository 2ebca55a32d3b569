#pragma once

#include <cstddef>
#include <cstdint>

#include "Random/recurrence_window.h"

namespace quvira::random_detail
{
// MT19937 (Matsumoto and Nishimura 1998), the sequence of std::mt19937, generated a state block of 624
// words at a time with a branch-free twist.
class mersenne_twister
{
public:
    static constexpr size_t n = 624, m = 397;

    // A seed that fits in 32 bits seeds the standard way; a wider one goes through std::seed_seq with its
    // low and high words.
    explicit mersenne_twister(uint64_t seed);

    uint32_t operator()()
    {
        if (position_ == n)
            twist();
        return temper(x_[position_++]);
    }

    // Open-interval uniforms of the next `size` outputs.
    void fill(double* output, size_t size);

    // Skips `count` outputs: long skips by the polynomial jump, short ones by generating.
    void discard(uint64_t count);
    // Always by the polynomial jump (the tests compare it with stepping).
    void jump(uint64_t count);

    // The single-step form of the state that the jump works on.
    struct window : circular_words<n>
    {
        static constexpr size_t degree = 19937;
        static window           reference();
        void                    step();
        uint32_t                next()
        {
            step();
            return temper(at(n - 1));
        }
    };

    static uint32_t temper(uint32_t y)
    {
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680U;
        y ^= (y << 15) & 0xefc60000U;
        return y ^ (y >> 18);
    }

private:
    void twist();

    alignas(64) uint32_t x_[n];
    size_t position_ = n;  // the next output is temper(x_[position_]); at n the block is used up
};

// Moves a window k outputs on by the polynomial jump.
void jump_window(mersenne_twister::window& window, uint64_t k);
}  // namespace quvira::random_detail
