#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <boost/multiprecision/cpp_bin_float.hpp>

#include "Zivuzevad/models/hjm_functions.h"

namespace quvira
{
namespace
{
using wide = boost::multiprecision::cpp_bin_float_50;

// exp[x_0, ..., x_n] = sum over k of h_k(x) / (n + k)!, h_k the complete homogeneous polynomial of
// degree k, summed with 50 digits.
double divided_difference_reference(std::vector<double> const& nodes)
{
    size_t const      n = nodes.size() - 1;
    std::vector<wide> h(120, wide(0));
    h[0] = 1;
    for (double x : nodes)
        for (size_t k = 1; k < h.size(); ++k)
            h[k] += wide(x) * h[k - 1];
    wide factorial = 1, sum = 0;
    for (size_t j = 2; j <= n; ++j)
        factorial *= j;
    for (size_t k = 0; k < h.size(); ++k)
    {
        sum += h[k] / factorial;
        factorial *= n + k + 1;
    }
    return static_cast<double>(sum);
}
}  // namespace

// The derivative pieces of the adjoints keep their digits where the quotients cancel: psi near zero and
// the five-node differences that the mm adjoint takes for small and large speeds alike.
TEST(model_markovian_hjm_aad_functions, psi_and_divided_differences_match_fifty_digit_sums)
{
    std::vector<double> const xs{0.0, 1e-17, -3e-12, 1e-9, -1e-6, 3e-3, 0.2,  -0.2499,
                                 0.25, -0.25, 0.5,   1.7,  -4.0, -30.0, 1e-300};
    for (double x : xs)
    {
        double const expected = divided_difference_reference({0.0, x, x});
        EXPECT_NEAR(hjm::psi(x), expected, 2e-15 * expected) << x;
    }
    // The batch (vector lanes; fewer values than a vector, a whole vector, a last vector overlapping the one before)
    // gives the scalar's bits, from the same phi.
    std::vector<double> x, phi;
    for (int copy = 0; copy < 3; ++copy)
        x.insert(x.end(), xs.begin(), xs.end());
    phi.resize(x.size());
    hjm::phi(x.data(), phi.data(), x.size());
    for (size_t n : {size_t{1}, size_t{7}, size_t{8}, size_t{13}, x.size()})
    {
        std::vector<double> batch(n + 1, -1.0);
        hjm::psi(x.data(), phi.data(), batch.data(), n);
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(batch[i], hjm::psi(x[i], phi[i])) << n << " values, x = " << x[i];
        EXPECT_EQ(batch[n], -1.0) << "written past " << n << " values";
    }
    for (double y : {0.0, 1e-12, -1e-9, 1e-6, 0.04, -0.3, 0.26, 0.9, -1.3, 2.5})
    {
        for (auto const& nodes : std::vector<std::vector<double>>{
                 {0.0, y, 2 * y, y}, {0.0, y, 2 * y, 2 * y}, {0.0, 0.0, y, 2 * y, y}, {0.0, 0.0, y, 2 * y, 2 * y}})
        {
            double const expected = divided_difference_reference(nodes);
            EXPECT_NEAR(hjm::exp_divided_difference(nodes.data(), nodes.size()), expected, 1e-14 * expected) << y;
        }
    }
}
}  // namespace quvira

namespace quvira
{
// The zero test ahead of the value-by-value one answers as that one does: signed zeros, values under 2^-52,
// 2^-52 itself, a NaN or an infinity among zeros.
TEST(model_markovian_hjm_aad_functions, few_negligible_answers_as_negligible)
{
    double const eps = std::numeric_limits<double>::epsilon(), below = std::nextafter(eps, 0.0);
    std::vector<std::vector<double>> const cases{{0.0, -0.0, 0.0},         {-0.0},           {0.0, below, -below},
                                                 {0.0, eps, 0.0},           {-eps},           {0.0, std::nan("")},
                                                 {-0.0, 0.0, -INFINITY},    {1e-300, -5e-324}, {0.0, 0.0, 1.0}};
    for (auto const& values : cases)
        EXPECT_EQ(hjm::few_negligible(values.data(), values.size()), hjm::negligible(values.data(), values.size()))
            << values.size() << " values, last " << values.back();
    EXPECT_TRUE(hjm::few_negligible(cases[0].data(), 3));
    EXPECT_FALSE(hjm::few_negligible(cases[3].data(), 3));
}
}  // namespace quvira
