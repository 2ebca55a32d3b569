#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Math/inverse_normal_cdf.h"
#include "Vectorization/normalcdf.h"
#include "support/instruction_sets.h"

namespace quvira
{
namespace
{
TEST(InverseNormalCdf, InvertsTheDistributionInBothTails)
{
    // Published quantiles.
    EXPECT_NEAR(inverse_normal_cdf(0.975), 1.959963984540054, 4e-16 * 1.96);
    EXPECT_NEAR(inverse_normal_cdf(0.5), 0.0, 1e-300);
    EXPECT_NEAR(inverse_normal_cdf(1e-10), -6.361340902404056, 1e-14 * 6.4);
    // Lower tail and centre to near machine precision; the upper tail by symmetry at probabilities whose
    // complements are exact (there 1 - p carries only the absolute precision of p).
    for (double x : {-37.0, -20.0, -8.0, -3.0, -1.0, -0.2, 0.3})
        EXPECT_NEAR(inverse_normal_cdf(normalcdf(x)), x, 2e-14 * std::max(1.0, std::abs(x))) << x;
    for (double p : {0.5 - 0x1p-40, 0.375, 0.125, 0x1p-20, 0x1p-50})
        EXPECT_NEAR(inverse_normal_cdf(1.0 - p), -inverse_normal_cdf(p), 1e-15 * std::abs(inverse_normal_cdf(p)))
            << p;
    EXPECT_EQ(inverse_normal_cdf(0.0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(inverse_normal_cdf(1.0), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(inverse_normal_cdf(1.5)));
    EXPECT_TRUE(std::isnan(inverse_normal_cdf(-0.1)));
    EXPECT_TRUE(std::isnan(inverse_normal_cdf(std::numeric_limits<double>::quiet_NaN())));
}
// The buffer form over every instruction set: the one-value form's bits where the logarithm is the C
// library's (scalar, AVX2), a few ulps from them where it is SLEEF's (AVX-512); special values alike.
TEST(inverse_normal_cdf_buffer, MatchesTheOneValueFormOnEveryInstructionSet)
{
    std::vector<double> p = {0.0, 1.0, -0.1, 1.5, std::numeric_limits<double>::quiet_NaN(), 1e-300, 0x1p-1074,
                             0.075, 0.925, 0.5, 1.0 - 0x1p-53};
    for (int i = 1; i < 600; ++i)
        p.push_back(std::fmod(0.6180339887498949 * i, 1.0));
    testing::on_every_instruction_set([&](vector_math::instruction_set set) {
        std::vector<double> out(p.size());
        inverse_normal_cdf(p.data(), out.data(), p.size());
        for (size_t i = 0; i < p.size(); ++i)
        {
            double const expected = inverse_normal_cdf(p[i]);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(out[i])) << vector_math::to_string(set) << " p = " << p[i];
            else if (std::isinf(expected) || set != vector_math::instruction_set::avx512)
                EXPECT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(expected))
                    << vector_math::to_string(set) << " p = " << p[i];
            else
                EXPECT_NEAR(out[i], expected, 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(expected))
                    << "p = " << p[i];
        }
        std::vector<double> in_place = p;
        inverse_normal_cdf(in_place.data(), in_place.data(), in_place.size());
        for (size_t i = 0; i < p.size(); ++i)
            EXPECT_TRUE(std::bit_cast<uint64_t>(in_place[i]) == std::bit_cast<uint64_t>(out[i]) ||
                        (std::isnan(in_place[i]) && std::isnan(out[i])));
    });
}
}  // namespace
}  // namespace quvira
