#include <cmath>

#include "Util/datetime_helper.h"
#include "Zivuzevad/models/model_extended_cir.h"

namespace quvira
{
namespace
{
// (1 - exp(-z)) / z, 1 at 0.
double relative_decay(double z)
{
    return std::abs(z) < 2.220446049250313e-16 ? 1.0 : -std::expm1(-z) / z;
}
}  // namespace

// Along the mean path y relaxes towards each new level, so x = y - s is not constant and the trapezoid
// of a step misses part of its integral; a level that changes at a step's date alone makes it miss
// half the step times the change. E[y] follows this path exactly, so adding the miss to the
// compensator makes E[I] the integral of E[x] plus the compensator, and makes every path exact when
// the volatility vanishes.
void model_extended_cir::add_trapezoid_corrections(std::vector<double>& compensators) const
{
    std::vector<datetime> const& dates = *dates_;
    size_t const                 F     = number_of_factors();
    size_t const                 n     = model_dates_.size();
    size_t const                 first = datetime_helper::date_offset(valuation_date_, model_dates_, true);
    std::vector<double>          x(F, 0.0), x_at_date(F, 0.0);
    double                       integral = 0.0, correction = 0.0;
    size_t                       j        = dates.front() == valuation_date_ ? 1 : 0;
    for (size_t k = first + 1; k < n && j < dates.size(); ++k)
    {
        double const  tau    = fraction(model_dates_[k - 1], model_dates_[k]);
        double const* kappa  = speeds(k);
        double const* before = shifts(k - 1);
        double const* level  = shifts(k);
        for (size_t f = 0; f < F; ++f)
        {
            double const distance = x[f] + before[f] - level[f];  // y - s_k at the interval's start
            integral += distance * tau * relative_decay(kappa[f] * tau);
            x[f] = distance * std::exp(-kappa[f] * tau);
        }
        if (!(model_dates_[k] == dates[j]))
            continue;
        if (j > 0)
        {
            double trapezoid = 0.0;
            for (size_t f = 0; f < F; ++f)
                trapezoid += x_at_date[f] + x[f];
            correction += integral - 0.5 * fraction(dates[j - 1], dates[j]) * trapezoid;
        }
        compensators[j] += correction;
        integral  = 0.0;
        x_at_date = x;
        ++j;
    }
}

double model_extended_cir::mean_from_zero(size_t start, size_t end, size_t f) const
{
    double mean = 0.0;
    for (size_t k = start + 1; k <= end; ++k)
    {
        double const kappa_tau = speeds(k)[f] * fraction(model_dates_[k - 1], model_dates_[k]);
        mean                   = mean * std::exp(-kappa_tau) - shifts(k)[f] * std::expm1(-kappa_tau);
    }
    return mean;
}
}  // namespace quvira
