#pragma once

#include <cstddef>

#include "Math/inverse_normal_cdf.h"

namespace quvira::random_detail
{
// The library's inverse normal CDF (Math's AS 241); the buffer form works in place.
inline double inverse_normal_cdf(double p) { return quvira::inverse_normal_cdf(p); }
inline void   inverse_normal_cdf(double* values, size_t size) { quvira::inverse_normal_cdf(values, values, size); }

// The standard normal CDF, kept below 1 so that the result stays in the open interval (0, 1).
double normal_cdf_open(double x);
}  // namespace quvira::random_detail
