#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "Random/characteristic_polynomials.h"
#include "Random/linear_jump.h"
#include "Random/mersenne_twister.h"
#include "Random/seeding.h"
#include "Random/well_generator.h"
#include "draw_helpers.h"

namespace quvira::test
{
namespace
{
using namespace random_detail;

// The block generators' uniforms and the one-step engines' outputs, side by side.
template <class Generator>
std::vector<double> uniforms_of(Generator& generator, size_t n)
{
    std::vector<double> out(n);
    generator.fill(out.data(), n);
    return out;
}

template <class Engine>
std::vector<double> uniforms_of_steps(Engine& engine, size_t n)
{
    std::vector<double> out(n);
    for (auto& u : out)
        u = open_unit_from_32(static_cast<uint32_t>(engine()));
    return out;
}

TEST(mersenne_twister_sequence, EqualsTheStandardEngine)
{
    for (uint64_t seed : {uint64_t{5489}, uint64_t{0}, uint64_t{0xffffffff}, (uint64_t{1} << 32) + 5489})
    {
        mersenne_twister fast(seed);
        auto             standard = make_mersenne_twister(seed);
        // Odd pieces cross block ends at every phase.
        for (size_t piece : {1u, 623u, 2u, 1500u, 624u})
            ASSERT_EQ(uniforms_of(fast, piece), uniforms_of_steps(standard, piece)) << seed;
    }
}

// The stored polynomials have the generators' degrees and annihilate their output bits: the lowest bits
// s_t of the reference state's outputs satisfy sum_i phi_i s_(t+i) = 0, checked for 64 t at once. For
// MT19937 Berlekamp-Massey finds the stored polynomial again.
template <class Window>
void expect_annihilates(gf2_polynomial const& phi)
{
    size_t const n = Window::degree;
    ASSERT_EQ(phi.degree(), n);
    Window                state = Window::reference();
    std::vector<uint64_t> bits((n + 64 * 3) / 64 + 1, 0);
    for (size_t t = 0; t < n + 64 * 2; ++t)
        bits[t / 64] |= static_cast<uint64_t>(state.next() & 1U) << (t % 64);
    auto window = [&](size_t t) {  // s_t .. s_(t+63)
        uint64_t const low = bits[t / 64] >> (t % 64);
        return t % 64 == 0 ? low : low | (bits[t / 64 + 1] << (64 - t % 64));
    };
    for (size_t start : {size_t{0}, size_t{64}})
    {
        uint64_t sum = 0;
        for (size_t i = 0; i <= n; ++i)
            if (phi.coefficient(i))
                sum ^= window(start + i);
        EXPECT_EQ(sum, 0u) << "from t = " << start;
    }
}

TEST(linear_jump, StoredCharacteristicPolynomialsAnnihilateTheOutputs)
{
    expect_annihilates<mersenne_twister::window>(mersenne_twister_characteristic());
    expect_annihilates<well19937a>(well19937a_characteristic());
    expect_annihilates<well44497a>(well44497a_characteristic());
    EXPECT_EQ(characteristic_polynomial(mersenne_twister::window::reference(), 19937).words,
              mersenne_twister_characteristic().words);
}

// Jumps from the start and from inside a block equal stepping one output at a time.
template <class Generator, class Engine>
void expect_jumps_equal_steps(Generator const& start, Engine const& reference)
{
    for (uint64_t k : {uint64_t{1}, uint64_t{624}, uint64_t{1000000}})
        for (size_t drawn : {0u, 100u})
        {
            SCOPED_TRACE("skip " + std::to_string(k) + " after " + std::to_string(drawn));
            Generator jumping  = start;
            Engine    stepping = reference;
            EXPECT_EQ(uniforms_of(jumping, drawn), uniforms_of_steps(stepping, drawn));
            jumping.jump(k);
            stepping.discard(k);
            EXPECT_EQ(uniforms_of(jumping, 2000), uniforms_of_steps(stepping, 2000));
        }
}

TEST(linear_jump, EqualsSteppingForMersenneTwister)
{
    expect_jumps_equal_steps(mersenne_twister(5489), std::mt19937(5489));
}

TEST(linear_jump, EqualsSteppingForWell19937a)
{
    expect_jumps_equal_steps(well_generator<well19937a_parameters>(7), well19937a(7));
}

TEST(linear_jump, EqualsSteppingForWell44497a)
{
    expect_jumps_equal_steps(well_generator<well44497a_parameters>(7), well44497a(7));
}

// The outputs after 10^9 + 7 single steps of std::mt19937 (seed 5489) and of the one-step WELL engines
// (seed 7), recorded once from stepping (tens of seconds, too long for a test).
TEST(linear_jump, FarSkipMatchesRecordedStepping)
{
    auto first = [](auto&& generator) {
        generator.jump(1000000007);
        std::array<uint32_t, 4> out{};
        std::vector<double> const u = uniforms_of(generator, 4);
        for (size_t i = 0; i < 4; ++i)
            out[i] = static_cast<uint32_t>(u[i] * 0x1p32);
        return out;
    };
    EXPECT_EQ(first(mersenne_twister(5489)), (std::array<uint32_t, 4>{2082973822U, 2128021951U, 90198858U, 2918814462U}));
    EXPECT_EQ(first(well_generator<well19937a_parameters>(7)),
              (std::array<uint32_t, 4>{3680707763U, 4173489677U, 3826978677U, 4080122941U}));
    EXPECT_EQ(first(well_generator<well44497a_parameters>(7)),
              (std::array<uint32_t, 4>{4294148748U, 846680992U, 1948542447U, 1070475211U}));
}

// Through the generator interface, a skip long enough to jump lands where drawing everything lands.
TEST(linear_jump, LongSkipOfGaussiansIsTheTailOfTheLongerDraw)
{
    size_t const k = jump_threshold + 12345, n = 700;
    for (random_type type : {MERSENNE_TWISTER, WELL_19937, WELL_44497})
    {
        SCOPED_TRACE(type);
        auto const whole = draw(*make_generator(type, 3), draw_kind::gaussian, n + k);
        EXPECT_EQ(draw(*make_generator(type, 3), draw_kind::gaussian, n, k),
                  std::vector<double>(whole.begin() + static_cast<std::ptrdiff_t>(k), whole.end()));
        auto skipping = make_generator(type, 3);
        skipping->discard(k - 5);
        EXPECT_EQ(draw(*skipping, draw_kind::gaussian, n, 5),
                  std::vector<double>(whole.begin() + static_cast<std::ptrdiff_t>(k), whole.end()));
    }
}
}  // namespace
}  // namespace quvira::test
