/*
 * Builds and steps the log of a lognormal asset. The constructor checks the dates and the
 * parameter set, then tabulates, for each simulation date, the volatility of the step that ends
 * there. propagate reads one row of that table and adds the step's correlated diffusion and its
 * convexity correction to every path's state. The table is filled once, during construction, so
 * volatilities changed in the parameter set afterwards are not seen, while the correlation is read
 * again at each step.
 */
#include "Zivuzevad/models/model_lognormal.h"

#include <algorithm>
#include <cmath>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Util/datetime_helper.h"
#include "Vectorization/size_check.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Math/correlation_checks.h"
#include "Zivuzevad/models/path_kernels.h"
#include "Zivuzevad/models/value_checks.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"

namespace quvira
{
namespace
{
// The location reported by every check failure in this file.
constexpr char const* file = "Zivuzevad/models/model_lognormal";

// The parameter row in force just before `end` (the first volatility date on or after it) and just
// after `start` (the first one after it); the last row beyond the last date.
size_t clamped(std::vector<datetime> const& vd, std::vector<datetime>::const_iterator it)
{
    // An iterator at the end means the date lies past the last volatility date, whose row also
    // governs everything after it; vd must not be empty, which initialize requires.
    return it == vd.end() ? vd.size() - 1 : static_cast<size_t>(it - vd.begin());
}
size_t row_before(std::vector<datetime> const& vd, datetime const& end)
{
    // lower_bound finds the first date >= end, the right end of the period (vd[r-1], vd[r]]
    // holding end; with vd = {1y, 2y}: end 1y gives row 0, end 1.5y row 1, end 3y row 1 through
    // the clamp.
    return clamped(vd, std::lower_bound(vd.begin(), vd.end(), end));
}
size_t row_after(std::vector<datetime> const& vd, datetime const& start)
{
    // upper_bound finds the first date > start, so a start exactly on vd[0] already belongs to row
    // 1: the step's first instant lies after it.
    return clamped(vd, std::upper_bound(vd.begin(), vd.end(), start));
}
}  // namespace

model_lognormal::model_lognormal(parameter_lognormal const& parameter, datetime const& valuation_date,
                                 std::vector<datetime> const& dates)
    : parameter_(&parameter), valuation_date_(valuation_date), dates_(&dates)
{
    // Every check and the whole volatility table are done here, so bad input fails construction.
    initialize();
}

size_t model_lognormal::number_of_factors() const
{
    return parameter_->number_of_factors();
}

void model_lognormal::initialize()
{
    auto const& vd = parameter_->volatilities_dates();
    // clamped needs at least one date, and every year fraction needs the day count convention.
    if (vd.empty())
        details::check_fail("initialize", file, __LINE__, "the parameter set has no volatility dates");
    if (!parameter_->day_convention())
        details::check_fail("initialize", file, __LINE__, "the parameter set has no day count convention");
    // Dates must not decrease from the valuation date; equal neighbours are allowed and give a
    // zero row.
    datetime previous = valuation_date_;
    for (size_t i = 0; i < dates_->size(); ++i)
    {
        if (!(previous <= (*dates_)[i]))
            details::check_fail("initialize", file, __LINE__,
                                make_check_message("simulation date ", i, " (", (*dates_)[i].to_string(),
                                                   ") is before ", i == 0 ? "the valuation date (" : "the date before it (",
                                                   previous.to_string(), ")"));
        previous = (*dates_)[i];
    }
    // The HJM model's rules: a NaN volatility or a correlation that is none makes every path NaN or wrong.
    check_finite(parameter_->volatilities(), "initialize", file, __LINE__, "the parameter's volatility");
    check_correlation(parameter_->correlation(), "initialize", file, __LINE__, "the correlation");
    model_dates_ = datetime_helper::merge_dates(*dates_, vd);
    // One row per simulation date, so propagate's step i reads the row of the step ending at
    // dates[i].
    incremental_volatilities_.resize(dates_->size(), number_of_factors());
    incremental_volatility_sv(*dates_, incremental_volatilities_);
}

void model_lognormal::incremental_volatility_sv(std::vector<datetime> const& dates, matrix<double>& out) const
{
    auto const&           vd = parameter_->volatilities_dates();
    matrix<double> const& V  = parameter_->volatilities();
    auto const&           dc = *parameter_->day_convention();
    size_t const          F  = number_of_factors();
    // Empty dates leave `out` untouched, before any size check runs.
    if (dates.empty())
        return;
    details::check_sizes(V.columns(), out.columns(), details::compound_assignment_check_line);
    // Extra rows are allowed; only the first dates.size() rows are written.
    if (out.rows() < dates.size() || F != out.columns())
        details::check_fail("incremental_volatility_sv", file, __LINE__,
                            make_check_message("the table has ", out.rows(), " rows and ", out.columns(),
                                               " columns for ", dates.size(), " dates and ", F, " factors"));
    // The first step starts at the valuation date, each later one at the previous date.
    datetime start = valuation_date_;
    for (size_t i = 0; i < dates.size(); ++i)
    {
        datetime const end   = dates[i];
        double*        row   = out.data() + i * F;
        size_t const   last  = row_before(vd, end);
        // A step of no length, or one that runs backwards, takes the single-row branch, where the
        // fraction clamped at zero gives a zero row.
        size_t const   first = start < end ? row_after(vd, start) : last;
        if (first == last)
        {
            // Within one period the row is sqrt(tau) V, so it keeps the sign of that period's
            // volatility.
            double const s = std::sqrt(std::max(dc.fraction(start, end), 0.0));
            for (size_t k = 0; k < F; ++k)
                row[k] = s * V(last, k);
        }
        else
        {
            // Sub-periods (a, b] split at the volatility dates inside the step, each under its own row.
            std::fill_n(row, F, 0.0);
            datetime a = start;
            // Example: vd = {1y, 2y}, start 0.5y, end 1.5y gives first 0 and last 1, so (0.5y, 1y]
            // runs under row 0 and (1y, 1.5y] under row 1; the row is sqrt(0.5 V0^2 + 0.5 V1^2),
            // taken as non-negative, so a step over several periods loses the sign.
            for (size_t r = first; r <= last; ++r)
            {
                datetime const b = r < last ? vd[r] : end;
                double const   f = dc.fraction(a, b);
                for (size_t k = 0; k < F; ++k)
                    row[k] += f * V(r, k) * V(r, k);
                a = b;
            }
            for (size_t k = 0; k < F; ++k)
                row[k] = std::sqrt(row[k]);
        }
        // The next step starts where this one ended.
        start = end;
    }
}

void model_lognormal::propagate(change_of_measure const& measure_change, size_t step, matrix<double> const& normals,
                                matrix<double>& current_states) const
{
    size_t const F     = number_of_factors();
    size_t const paths = current_states.columns();
    // Step 0 is the move from the valuation date to dates[0], row 0 of the table.
    if (step >= incremental_volatilities_.rows())
        details::check_fail("propagate", file, __LINE__,
                            make_check_message("step ", step, " is beyond the ", incremental_volatilities_.rows(),
                                               " simulation dates"));
    if (normals.rows() < F)
        details::check_fail("propagate", file, __LINE__,
                            make_check_message("the normals have ", normals.rows(), " rows for ", F, " factors"));
    details::check_sizes(normals.columns(), paths, details::compound_assignment_check_line);
    // Only row 0 is read and written; any further rows of the block are left as they are.
    if (current_states.rows() < 1)
        details::check_fail("propagate", file, __LINE__, "the state block has no row");

    double const* sigma    = incremental_volatilities_.data() + step * F;
    // The step's total variance s'Cs under the parameter's correlation, read at call time.
    double const  variance = hjm::quadratic_form(sigma, parameter_->correlation().data(), sigma, F);
    double*       x        = current_states.data();
    // Each factor's normals are shifted by the change of measure's m_k before scaling; the sum is
    // added in place, so the state accumulates the log over all steps.
    for (size_t k = 0; k < F; ++k)
    {
        double const  s = sigma[k], m = measure_change.row_dot(step, k);
        double const* z = normals.data() + k * paths;
        for (size_t p = 0; p < paths; ++p)
            x[p] += s * (z[p] - m);
    }
    // With m = 0 and normals correlated by the same matrix, the increment is N(-v/2, v), and E
    // exp(N(-v/2, v)) = 1.
    double const correction = -0.5 * variance;
    for (size_t p = 0; p < paths; ++p)
        x[p] += correction;
}
}  // namespace quvira
