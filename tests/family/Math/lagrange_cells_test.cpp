#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Math/lagrange_cells.h"

namespace quvira
{
namespace
{
lagrange_cells fitted(std::vector<double> const& values)
{
    lagrange_cells cells;
    cells.fit(values.data(), values.size());
    return cells;
}
}  // namespace

// Degree 7 reproduced in every cell whose eight nodes lie inside (beyond the ends the values are held
// flat), each node's value to the bit, flat beyond the ends.
TEST(lagrange_cells, reproduces_degree_seven_exact_on_nodes_flat_beyond)
{
    auto const          p = [](double t) { return 0.3 - 0.2 * t + 0.01 * std::pow(t - 6.0, 7) / 5040.0; };
    std::vector<double> values(13);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = p(static_cast<double>(i));
    lagrange_cells const cells = fitted(values);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(cells(static_cast<double>(i)), values[i]) << i;
    for (double t = 3.0625; t < 9.0; t += 0.125)
        EXPECT_NEAR(cells(t), p(t), 1e-14) << t;
    EXPECT_EQ(cells(-0.5), values.front());
    EXPECT_EQ(cells(12.5), values.back());
}

// The use it serves: thousands of backward steps, each a Gaussian average of the last step's values read
// between the nodes (a three-point rule, spreads of half a cell to 3 cells). Values stay within their
// range: a stencil shifted inward at the ends (extrapolating) amplified there and, at a spread of 1.5,
// passed 2 within 65 steps.
TEST(lagrange_cells, repeated_gaussian_averages_stay_bounded)
{
    double const z[] = {-std::sqrt(3.0), 0.0, std::sqrt(3.0)}, w[] = {1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0};
    for (double spread : {0.5, 1.0, 1.5, 2.0, 2.5, 3.0})
    {
        std::vector<double> v(16), next(16);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = 1.0 / (1.0 + std::exp((static_cast<double>(i) - 8.0) / 3.0));
        lagrange_cells cells;
        double         low = 0.0, high = 1.0;
        for (int step = 0; step < 2000; ++step)
        {
            cells.fit(v.data(), v.size());
            for (size_t i = 0; i < v.size(); ++i)
            {
                next[i] = 0.0;
                for (size_t q = 0; q < 3; ++q)
                    next[i] += w[q] * cells(static_cast<double>(i) + spread * z[q]);
            }
            v.swap(next);
            low  = std::min(low, *std::min_element(v.begin(), v.end()));
            high = std::max(high, *std::max_element(v.begin(), v.end()));
        }
        EXPECT_GT(low, -1e-3) << spread;
        EXPECT_LT(high, 1.0 + 1e-3) << spread;
    }
}
}  // namespace quvira
