#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <utility>

#include "Random/recurrence_window.h"
#include "Random/seeding.h"

namespace quvira::random_detail
{
// The WELL generators of Panneton, L'Ecuyer and Matsumoto, "Improved long-period generators based on
// linear recurrences modulo 2" (ACM TOMS 32, 2006), in their untempered variants WELL19937a and
// WELL44497a. The state is r 32-bit words v_0 .. v_{r-1}, of which v_{r-1} contributes only its upper
// w - p bits; each step computes
//   z0 = (v_{r-1} & upper w-p bits) | (v_{r-2} & lower p bits)
//   z1 = T0 v_0 ^ T1 v_m1,   z2 = T2 v_m2 ^ T3 v_m3,   z3 = z1 ^ z2
//   z4 = T4 z0 ^ T5 z1 ^ T6 z2 ^ T7 z3
// and shifts the state by one word: the new v_1 is z3, the new v_0 is z4, which is the output.
//
// Seeding: the state words are the successive 64-bit outputs of SplitMix64 started at the seed, low
// word first; a state without a significant bit set (never met in practice) gets v_0 = 1.
// A full state can also be given as it stands, v_0 first, as the authors' initialisation takes it.
struct well19937a_parameters
{
    static constexpr size_t r = 624, p = 31, m1 = 70, m2 = 179, m3 = 449;

    static uint32_t t0(uint32_t v) { return v ^ (v << 25); }
    static uint32_t t1(uint32_t v) { return v ^ (v >> 27); }
    static uint32_t t2(uint32_t v) { return v >> 9; }
    static uint32_t t3(uint32_t v) { return v ^ (v >> 1); }
    static uint32_t t4(uint32_t v) { return v; }
    static uint32_t t5(uint32_t v) { return v ^ (v << 9); }
    static uint32_t t6(uint32_t v) { return v ^ (v << 21); }
    static uint32_t t7(uint32_t v) { return v ^ (v >> 21); }
};

struct well44497a_parameters
{
    static constexpr size_t r = 1391, p = 15, m1 = 23, m2 = 481, m3 = 229;

    static uint32_t t0(uint32_t v) { return v ^ (v << 24); }
    static uint32_t t1(uint32_t v) { return v ^ (v >> 30); }
    static uint32_t t2(uint32_t v) { return v ^ (v << 10); }
    static uint32_t t3(uint32_t v) { return v << 26; }
    static uint32_t t4(uint32_t v) { return v; }
    static uint32_t t5(uint32_t v) { return v ^ (v >> 20); }
    // M6(9, ds = 0xfbffffff, dt = 0x00020000, a = 0xb729fcec): a masked rotation, then a conditional xor.
    static uint32_t t6(uint32_t v)
    {
        uint32_t const y = ((v << 9) ^ (v >> 23)) & 0xfbffffffU;
        return y ^ (0xb729fcecU & (0U - ((v >> 17) & 1U)));
    }
    static uint32_t t7(uint32_t v) { return v; }
};

// One step of the recurrence with v_j = word(j): the new v_1 (z3) and the new v_0 (z4), the output.
template <class P, class Word>
inline std::pair<uint32_t, uint32_t> well_step(Word word)
{
    constexpr uint32_t lower = 0xffffffffU >> (32 - P::p);
    uint32_t const     z0    = (word(P::r - 1) & ~lower) | (word(P::r - 2) & lower);
    uint32_t const     z1    = P::t0(word(0)) ^ P::t1(word(P::m1));
    uint32_t const     z2    = P::t2(word(P::m2)) ^ P::t3(word(P::m3));
    uint32_t const     z3    = z1 ^ z2;
    return {z3, P::t4(z0) ^ P::t5(z1) ^ P::t6(z2) ^ P::t7(z3)};
}

// One step at a time over a circular buffer: the reference form, and the state form of the jump.
template <class Parameters>
class well_engine : public circular_words<Parameters::r>
{
public:
    using result_type                    = uint32_t;
    static constexpr size_t   state_size = Parameters::r;
    static constexpr size_t   degree     = 32 * Parameters::r - Parameters::p;
    static constexpr uint32_t lower_mask = 0xffffffffU >> (32 - Parameters::p);
    static constexpr uint32_t upper_mask = ~lower_mask;

    explicit well_engine(uint64_t seed)
    {
        auto& state = this->words;
        splitmix64 words(seed);
        for (size_t j = 0; j < state_size; j += 2)
        {
            uint64_t const x = words();
            state[j]         = static_cast<uint32_t>(x);
            if (j + 1 < state_size)
                state[j + 1] = static_cast<uint32_t>(x >> 32);
        }
        uint32_t any = state[state_size - 1] & upper_mask;
        for (size_t j = 0; j + 1 < state_size; ++j)
            any |= state[j];
        if (any == 0)
            state[0] = 1;
    }

    explicit well_engine(std::array<uint32_t, state_size> const& state) { this->words = state; }

    static well_engine reference() { return well_engine(uint64_t{5489}); }

    uint32_t operator()()
    {
        auto const z = well_step<Parameters>([this](size_t j) { return this->at(j); });
        size_t     i = this->head;
        this->words[i] = z.first;
        i              = i == 0 ? state_size - 1 : i - 1;
        this->words[i] = z.second;
        this->head     = i;
        return z.second;
    }
    void     step() { (*this)(); }
    uint32_t next() { return (*this)(); }

    void discard(unsigned long long count)
    {
        for (; count != 0; --count)
            (*this)();
    }
};

using well19937a = well_engine<well19937a_parameters>;
using well44497a = well_engine<well44497a_parameters>;

// Move a state k outputs on by the polynomial jump.
void jump_window(well19937a& window, uint64_t k);
void jump_window(well44497a& window, uint64_t k);
}  // namespace quvira::random_detail
