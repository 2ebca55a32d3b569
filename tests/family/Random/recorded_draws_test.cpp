#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/instruction_sets.h"
#include "draw_helpers.h"

namespace quvira::test
{
namespace
{
struct recorded_draws
{
    random_type type;
    uint64_t    seed;
    size_t      paths, dates, brownians;
    bool        use_shift;
    size_t      discard_count, count;
    uint64_t    uniforms_hash;
    double      gaussians[128];
};

recorded_draws const recorded[] = {
#include "recorded_draws.inc"
};

uint64_t fnv1a(std::vector<double> const& values)
{
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (double v : values)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int byte = 0; byte < 8; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xff;
            hash *= 0x100000001b3ULL;
        }
    }
    return hash;
}

double ulps_apart(double a, double b)
{
    return std::fabs(a - b) / std::max(std::nextafter(std::fabs(b), INFINITY) - std::fabs(b), 0x1p-1074);
}

std::vector<double> fresh_draws(recorded_draws const& r, draw_kind kind)
{
    return draw(*make_generator(r.type, r.seed, r.paths, r.dates, r.brownians, r.use_shift), kind, r.count,
                r.discard_count);
}

// Uniforms are bit-identical to the recorded ones; Gaussians within a few ulps (vector and scalar
// logarithms may round differently), and the same on every call, whichever instruction set runs. The
// bridge's uniforms are the normal CDF of its Gaussians, so where those may move by an ulp (AVX-512) the
// bridge's uniforms are left to the Gaussians' check.
TEST(random_recorded_draws, UniformsBitIdenticalGaussiansWithinAFewUlps)
{
    testing::on_every_instruction_set([](vector_math::instruction_set set) {
        for (auto const& r : recorded)
        {
            SCOPED_TRACE(std::string(vector_math::to_string(set)) + " type " + std::to_string(r.type) + " seed " +
                         std::to_string(r.seed) + " paths " + std::to_string(r.paths));
            if (r.type != SOBOL_BROWNIAN_BRIDGE || set != vector_math::instruction_set::avx512)
            {
                EXPECT_EQ(fnv1a(fresh_draws(r, draw_kind::uniform)), r.uniforms_hash);
            }
            auto const   gaussians = fresh_draws(r, draw_kind::gaussian);
            size_t const stride    = r.count / 128;
            for (size_t i = 0; i < 128; ++i)
                EXPECT_LE(ulps_apart(gaussians[i * stride + (i * 7) % stride], r.gaussians[i]), 4.0) << i;
            EXPECT_EQ(gaussians, fresh_draws(r, draw_kind::gaussian));
        }
    });
}
}  // namespace
}  // namespace quvira::test
