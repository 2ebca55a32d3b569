#include "Math/lagrange_cells.h"

#include <algorithm>
#include <array>

namespace quvira
{
namespace
{
constexpr size_t points = lagrange_cells::points;
constexpr size_t before = points / 2 - 1;  // nodes of a cell's stencil below it

// basis[k][j]: the coefficient of s^k in the Lagrange polynomial of node j (nodes 0 to 7) at s + 3, on
// the cell that starts on node 3. The numerators are integers (exact), each divided once by its node's
// integer denominator, so the s^0 row is exactly 1 on node 3 and 0 elsewhere: exact on the nodes.
using basis_table = std::array<std::array<double, points>, points>;

basis_table make_basis()
{
    basis_table basis{};
    for (size_t j = 0; j < points; ++j)
    {
        std::array<double, points> numerator{1.0};  // prod over m != j of (s + 3 - m)
        double                     denominator = 1.0;
        size_t                     degree      = 0;
        for (size_t m = 0; m < points; ++m)
        {
            if (m == j)
                continue;
            double const shift = static_cast<double>(before) - static_cast<double>(m);
            for (size_t k = ++degree; k > 0; --k)
                numerator[k] = numerator[k - 1] + shift * numerator[k];
            numerator[0] *= shift;
            denominator *= static_cast<double>(j) - static_cast<double>(m);
        }
        for (size_t k = 0; k < points; ++k)
            basis[k][j] = numerator[k] / denominator;
    }
    return basis;
}
}  // namespace

void lagrange_cells::fit(double const* values, size_t count)
{
    static basis_table const basis = make_basis();
    // Every cell takes the centred stencil, the values held flat beyond the ends: a stencil shifted
    // inward there would extrapolate, and its gain, above 1, grows without bound over thousands of steps.
    padded_.assign(count + points - 1, values[0]);
    std::copy(values, values + count, padded_.begin() + before);
    std::fill(padded_.begin() + before + count, padded_.end(), values[count - 1]);

    size_t const cells = count - 1;
    coefficients_.resize(cells * points);
    for (size_t i = 0; i < cells; ++i)
    {
        double const* v = padded_.data() + i;
        double*       c = coefficients_.data() + i * points;
        for (size_t k = 0; k < points; ++k)
        {
            double sum = 0.0;
            for (size_t j = 0; j < points; ++j)
                sum += basis[k][j] * v[j];
            c[k] = sum;
        }
    }
    first_         = values[0];
    last_          = values[count - 1];
    last_position_ = static_cast<double>(cells);
}
}  // namespace quvira
