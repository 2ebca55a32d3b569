#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "Random/normal_distribution.h"
#include "Random/open_unit.h"
#include "support/instruction_sets.h"
#include "draw_helpers.h"

namespace quvira::test
{
namespace
{
using random_detail::below_one;

// A word's top 53 bits h name the cell [h, h + 1] 2^-53. Below 2^52 the uniform is its centre; above, the
// centre needs 54 bits and the uniform is one of the cell's ends, half an ulp from it (ties to even), but
// never 1: the last cell takes its lower end. The 11 bits under h change nothing.
TEST(open_unit, CellsNearTheMiddleAndTheTopStayInsideAndCentred)
{
    uint64_t const middle = uint64_t{1} << 52, top = uint64_t{1} << 53;
    for (uint64_t h : {uint64_t{0}, uint64_t{1}, middle - 3, middle - 2, middle - 1, middle, middle + 1, middle + 2,
                       middle + 3, top - 4, top - 3, top - 2, top - 1})
        for (uint64_t low : {uint64_t{0}, uint64_t{0x7ff}})
        {
            SCOPED_TRACE(std::to_string(h) + " low " + std::to_string(low));
            uint64_t const bits = h << 11 | low;
            double const   u    = random_detail::open_unit_from_53(bits);
            EXPECT_EQ(u, random_detail::open_unit_from_64(bits));
            double const lower = std::ldexp(static_cast<double>(h), -53);
            double const upper = std::ldexp(static_cast<double>(h + 1), -53);
            double const expected = h < middle ? std::ldexp(static_cast<double>(2 * h + 1), -54)
                                    : h % 2 == 0 || h == top - 1 ? lower
                                                                 : upper;
            EXPECT_EQ(u, expected);
            EXPECT_GT(u, 0.0);
            EXPECT_LT(u, 1.0);
            EXPECT_TRUE(std::isfinite(random_detail::inverse_normal_cdf(u)));
        }
}

// Sobol points whose coordinate has its top 53 bits set: plain, point 0x15555555555555 (its Gray code is
// 2^53 - 1), and with the shift of seed 12345, point 7415435941881133. One path, one date, one Brownian
// motion; the bridge over one date is the identity. The neighbours are the points either side.
struct edge_point
{
    random_type type;
    bool        use_shift;
    size_t      seed, point;
    double      before, after;  // their uniforms, NaN where not checked
};

edge_point const edge_points[] = {
    {SOBOL, false, 1, 0x15555555555555, 0.49999999999999994, 0.75},
    {SOBOL, true, 12345, 7415435941881133, NAN, NAN},
    {SOBOL_BROWNIAN_BRIDGE, false, 1, 0x15555555555555, NAN, NAN},
    {SOBOL_BROWNIAN_BRIDGE, true, 12345, 7415435941881133, NAN, NAN},
};

TEST(Sobol, TopCellGivesAUniformBelowOneAndAFiniteGaussian)
{
    testing::on_every_instruction_set([](vector_math::instruction_set set) {
        for (auto const& row : edge_points)
        {
            SCOPED_TRACE(std::string(vector_math::to_string(set)) + " type " + std::to_string(row.type) +
                         " point " + std::to_string(row.point));
            auto draws = [&](draw_kind kind) {
                return draw(*make_generator(row.type, row.seed, 1, 1, 1, row.use_shift), kind, 3, row.point - 2);
            };
            auto const uniforms = draws(draw_kind::uniform), gaussians = draws(draw_kind::gaussian);
            for (size_t i = 0; i < 3; ++i)
            {
                EXPECT_GT(uniforms[i], 0.0) << i;
                EXPECT_LT(uniforms[i], 1.0) << i;
                EXPECT_TRUE(std::isfinite(gaussians[i])) << i;
            }
            EXPECT_GT(gaussians[1], 8.0);
            if (row.type == SOBOL)
            {
                EXPECT_EQ(uniforms[1], below_one);
            }
            if (!std::isnan(row.before))
            {
                EXPECT_EQ(uniforms[0], row.before);
                EXPECT_EQ(uniforms[2], row.after);
            }
        }
    });
}
}  // namespace
}  // namespace quvira::test
