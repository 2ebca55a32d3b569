#include <algorithm>
#include <cmath>

#include "Core/check_message.h"
#include "Util/datetime_helper.h"
#include "Vectorization/size_check.h"
#include "Zivuzevad/models/model_extended_cir.h"
#include "Zivuzevad/models/model_extended_cir_internal.h"

namespace quvira
{
using extended_cir::model_file;
using extended_cir::step_chunk;
using model_checks::require;

// y1 = c ((u Z + sqrt(lambda))^2 + delta - u^2) has the mean c (lambda + delta) and the variance
// 2 c^2 (delta + 2 lambda) of the exact transition. Its shift delta - u^2 has the sign of
// (delta - 1)(delta + 2 lambda): below one degree of freedom (2 kappa s < sigma^2, Feller's condition
// failing) y1 would go negative, and the clamp of lambda at the next step would raise the mean, so there
// the quadratic-exponential law draws y1 with the same two moments from the same normal.
void model_extended_cir::propagate(change_of_measure const& /*measure_change*/, size_t step,
                                   matrix<double> const& normals, matrix<double>& previous,
                                   matrix<double>& current) const
{
    char const* function = "propagate";
    require(!valuation_date_only_, function, model_file, __LINE__, "the model was built for the valuation date only");
    std::vector<datetime> const& dates = *dates_;
    size_t const                 F     = number_of_factors();
    require(step >= 1 && step < dates.size(), function, model_file, __LINE__, "step ", step,
            " does not join two of the ", dates.size(), " simulation dates");
    require(current.rows() == F + 1, function, model_file, __LINE__, "the state block has ", current.rows(),
            " rows for ", F + 1, " states");
    require(normals.rows() >= F, function, model_file, __LINE__, "the normals have ", normals.rows(), " rows for ", F,
            " factors");
    require(previous.data() == nullptr || previous.data() != current.data(), function, model_file, __LINE__,
            "the two state blocks share their storage");
    size_t const paths = current.columns();
    details::check_sizes(normals.columns(), paths, details::compound_assignment_check_line);
    previous = current;

    size_t const  i0 = datetime_helper::date_offset(dates[step - 1], model_dates_, true);
    size_t const  i1 = datetime_helper::date_offset(dates[step], model_dates_, true);
    double const  dt = fraction(dates[step - 1], dates[step]);
    double const* D0 = cumulative_decays_.data() + i0 * F;
    double const* D1 = cumulative_decays_.data() + i1 * F;
    double const* V  = variance_integrals_.data() + step * F;
    double const* s0 = shifts(i0);
    double const* s1 = shifts(i1);

    double* I = current.data() + F * paths;
    for (size_t f = 0; f < F; ++f)
    {
        double const  c  = 0.25 * D1[f] * V[f];
        double const  q  = D1[f] / D0[f] / c;
        // Over several parameter rows the step's law keeps the exact mean e y0 + c d.
        double const  d  = i1 == i0 + 1 ? degrees_of_freedom(i1, f) : mean_from_zero(i0, i1, f) / c;
        double const* z  = normals.data() + f * paths;
        double const* x0 = previous.data() + f * paths;
        double*       x  = current.data() + f * paths;
        // Below one degree of freedom the shifted square can go negative; a law that cannot takes over.
        auto const law = d >= 1.0 ? &extended_cir::shifted_square : &extended_cir::quadratic_exponential;
        alignas(64) double lambda[step_chunk];
        for (size_t first = 0; first < paths; first += step_chunk)
        {
            size_t const n = std::min(step_chunk, paths - first);
            for (size_t j = 0; j < n; ++j)
                lambda[j] = std::max(0.0, (x0[first + j] + s0[f]) * q);
            law(n, lambda, z + first, d, c, s1[f], x + first);
            for (size_t p = first; p < first + n; ++p)
                I[p] += 0.5 * dt * (x[p] + x0[p]);
        }
    }
    double const compensation = affine_constants_[step] - affine_constants_[step - 1];
    for (size_t p = 0; p < paths; ++p)
        I[p] += compensation;
}
}  // namespace quvira
