#include "Random/normal_distribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quvira::random_detail
{
double normal_cdf_open(double x)
{
    double const upper = 1.0 - std::numeric_limits<double>::epsilon() / 2.0;
    double const cdf   = x < 0.0 ? 0.5 * std::erfc(-x / std::sqrt(2.0)) : 1.0 - 0.5 * std::erfc(x / std::sqrt(2.0));
    return std::clamp(cdf, std::numeric_limits<double>::min(), upper);
}
}  // namespace quvira::random_detail
