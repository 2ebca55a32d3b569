#pragma once

#include <cstddef>
#include <vector>

namespace quvira
{
// Eight-point Lagrange interpolation of values on the uniform nodes 0, 1, ..., n - 1, kept as one
// degree-7 polynomial per cell [i, i + 1] (from nodes i - 3 to i + 4, held flat beyond the ends), so
// that each reading costs one Horner pass: built once, read many times, as a backward induction reads
// every step's values. Error h^8 f^(8) / 8! times a bounded factor; exact on the nodes.
class lagrange_cells
{
public:
    static constexpr size_t points = 8;

    // From `count` >= 2 values.
    void fit(double const* values, size_t count);

    // The interpolant at `position`, held flat beyond [0, count - 1].
    double operator()(double position) const
    {
        if (!(position > 0.0))
            return first_;
        if (position >= last_position_)
            return last_;
        auto const    i = static_cast<size_t>(position);
        double const  s = position - static_cast<double>(i);
        double const* c = coefficients_.data() + i * points;
        double        r = c[points - 1];
        for (size_t k = points - 1; k-- > 0;)
            r = r * s + c[k];
        return r;
    }

private:
    std::vector<double> coefficients_;  // per cell, of s^0 to s^7 with s = position - i
    std::vector<double> padded_;        // the values with the ends repeated, scratch of `fit`
    double              first_ = 0.0, last_ = 0.0, last_position_ = 0.0;
};
}  // namespace quvira
