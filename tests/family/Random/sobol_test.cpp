#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include <boost/random/sobol.hpp>

#include "Core/error.h"
#include "Random/normal_distribution.h"
#include "Random/open_unit.h"
#include "draw_helpers.h"

namespace quvira::test
{
namespace
{
// Sobol's first seven non-zero points in dimensions 1 and 2 (Gray-code order).
double const dimension_1[7] = {0.5, 0.75, 0.25, 0.375, 0.875, 0.625, 0.125};
double const dimension_2[7] = {0.5, 0.25, 0.75, 0.375, 0.875, 0.125, 0.625};

TEST(Sobol, FirstPointsWrittenCoordinateMajor)
{
    // Two dates, one Brownian, seven paths: value (s, p) at s*7 + p is coordinate s of point p.
    auto const values = draw(*make_generator(SOBOL, 1, 7, 2, 1, false), draw_kind::uniform, 14);
    for (size_t p = 0; p < 7; ++p)
    {
        EXPECT_NEAR(values[p], dimension_1[p], 1e-15);
        EXPECT_NEAR(values[7 + p], dimension_2[p], 1e-15);
    }
}

TEST(Sobol, DatesAndBrownianMotionsShareTheCoordinateOrder)
{
    // Coordinate s*B + b of each point lands at (s*B + b)*P + p, so (D, B) = (3, 2) and (6, 1) agree;
    // the second batch continues with the next points.
    auto const by_brownian = draw(*make_generator(SOBOL, 1, 5, 3, 2, false), draw_kind::uniform, 60);
    auto const by_date     = draw(*make_generator(SOBOL, 1, 5, 6, 1, false), draw_kind::uniform, 60);
    EXPECT_EQ(by_brownian, by_date);
    auto const long_batch = draw(*make_generator(SOBOL, 1, 10, 6, 1, false), draw_kind::uniform, 60);
    for (size_t c = 0; c < 6; ++c)
        for (size_t p = 0; p < 10; ++p)
            EXPECT_EQ(long_batch[c * 10 + p], p < 5 ? by_date[c * 5 + p] : by_date[30 + c * 5 + p - 5]);
}

TEST(Sobol, ShiftFollowsTheSeedAndCanBeTurnedOff)
{
    auto values = [](size_t seed, bool shift) {
        return draw(*make_generator(SOBOL, seed, 8, 2, 2, shift), draw_kind::uniform, 64);
    };
    EXPECT_EQ(values(1, false), values(2, false));
    EXPECT_EQ(values(1, true), values(1, true));
    EXPECT_NE(values(1, true), values(2, true));
    EXPECT_NE(values(1, true), values(1, false));
}

TEST(Sobol, ShapesTheTableCannotServeAreRefused)
{
    EXPECT_NO_THROW(make_generator(SOBOL, 1, 1, 3667, 1));
    EXPECT_THROW(make_generator(SOBOL, 1, 1, 3668, 1), Error);
    EXPECT_THROW(make_generator(SOBOL_BROWNIAN_BRIDGE, 1, 1, 1834, 2), Error);
    EXPECT_THROW(make_generator(SOBOL, 1, 0, 2, 2), Error);
    EXPECT_THROW(make_generator(SOBOL, 1, 4, 0, 2), Error);
}

// Drawn in uneven pieces that start and end inside batches and coordinates, the batch layout holds
// Boost's points one after the other: coordinate c of point q at (q / P) D B P + c P + q % P.
TEST(sobol_batch_layout, EqualsPointByPointGeneration)
{
    size_t const dimension = 50;
    for (size_t paths : {1u, 7u, 4096u, 4000u})
    {
        SCOPED_TRACE(paths);
        size_t const        batch = dimension * paths, total = 2 * batch + 3 * dimension;
        auto                generator = make_generator(SOBOL, 1, paths, 25, 2, false);
        std::vector<double> drawn;
        for (size_t piece = 1; drawn.size() < total; piece = piece * 3 + 1)
        {
            auto const part = draw(*generator, draw_kind::uniform, std::min(piece, total - drawn.size()));
            drawn.insert(drawn.end(), part.begin(), part.end());
        }
        boost::random::sobol engine(dimension);
        for (size_t q = 0; q * dimension < total; ++q)
            for (size_t c = 0; c < dimension; ++c)
            {
                size_t const index = q / paths * batch + c * paths + q % paths;
                double const value = random_detail::open_unit_from_64(engine());
                if (index < total)
                {
                    ASSERT_EQ(drawn[index], value) << "point " << q << " coordinate " << c;
                }
            }
    }
}

// The sequence holds the points 1 .. 2^64 - 1 of its Gray code: a skip past the last one, or past the
// largest position, raises instead of starting over.
TEST(sobol_batch_layout, SkipBeyondTheLastPointRaises)
{
    size_t const max = std::numeric_limits<size_t>::max();
    auto         generator = make_generator(SOBOL, 1, 1, 1, 1, false);
    generator->discard(max - 1);
    EXPECT_EQ(draw(*generator, draw_kind::uniform, 1).size(), 1u);
    EXPECT_THROW(generator->uniforms(std::vector<double>(1).data(), 1, 0), Error);
    for (size_t paths : {1u, 7u})
    {
        auto wide = make_generator(SOBOL, 1, paths, 3, 2, false);
        wide->discard(size_t{1} << 63);
        EXPECT_THROW(wide->discard(size_t{1} << 63), Error);
        EXPECT_THROW(wide->gaussians(std::vector<double>(2).data(), 2, (size_t{1} << 63) - 1), Error);
    }
}

TEST(SobolBrownianBridge, TwoDatesAreTheClosedFormOfThePlainNormals)
{
    // W(2) = sqrt(2) z0 and W(1) = W(2)/2 + z1/sqrt(2), so the increments are (z0 +- z1)/sqrt(2), where
    // z_j of Brownian b is the plain coordinate j*B + b.
    size_t const P = 6, B = 2;
    auto const   z   = draw(*make_generator(SOBOL, 3, P, 2, B), draw_kind::gaussian, 2 * B * P);
    auto const   inc = draw(*make_generator(SOBOL_BROWNIAN_BRIDGE, 3, P, 2, B), draw_kind::gaussian, 2 * B * P);
    for (size_t b = 0; b < B; ++b)
        for (size_t p = 0; p < P; ++p)
        {
            double const z0 = z[b * P + p], z1 = z[(B + b) * P + p];
            EXPECT_NEAR(inc[b * P + p], (z0 + z1) / std::sqrt(2.0), 1e-14);
            EXPECT_NEAR(inc[(B + b) * P + p], (z0 - z1) / std::sqrt(2.0), 1e-14);
        }
}

TEST(SobolBrownianBridge, UniformsAreTheNormalCdfOfTheIncrements)
{
    auto const u = draw(*make_generator(SOBOL_BROWNIAN_BRIDGE, 4, 9, 5, 2), draw_kind::uniform, 90);
    auto const g = draw(*make_generator(SOBOL_BROWNIAN_BRIDGE, 4, 9, 5, 2), draw_kind::gaussian, 90);
    for (size_t i = 0; i < u.size(); ++i)
        EXPECT_NEAR(random_detail::inverse_normal_cdf(u[i]), g[i], 1e-9);
}

TEST(SobolBrownianBridge, IncrementsHaveUnitVarianceAndNoCorrelation)
{
    size_t const D = 8, P = 4096;
    auto const   inc = draw(*make_generator(SOBOL_BROWNIAN_BRIDGE, 8, P, D, 1), draw_kind::gaussian, D * P);
    for (size_t s = 0; s < D; ++s)
    {
        double var = 0.0, cov = 0.0;
        for (size_t p = 0; p < P; ++p)
        {
            var += inc[s * P + p] * inc[s * P + p];
            cov += inc[s * P + p] * inc[((s + 1) % D) * P + p];
        }
        EXPECT_NEAR(var / P, 1.0, 0.01) << "date " << s;
        EXPECT_NEAR(cov / P, 0.0, 0.01) << "dates " << s << ", " << (s + 1) % D;
    }
}
}  // namespace
}  // namespace quvira::test
