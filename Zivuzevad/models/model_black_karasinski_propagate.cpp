/*
 * Moves the Black-Karasinski Monte-Carlo state across one simulation step. After checking the step
 * index and the block shapes, it copies the current block into `previous`. It then shifts the
 * factor row x by the first factor's incremental volatility times the normals, less the
 * measure-change drift. Finally it adds to the discounting row half the year fraction times the
 * sum of two exponentials, one taken at the step's start state and one at its end state.
 */
#include <algorithm>
#include <cmath>

#include "Core/check_message.h"
#include "Vectorization/size_check.h"
#include "Vectorization/vector_math.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/models/model_black_karasinski_internal.h"
#include "Zivuzevad/models/model_markovian_hjm.h"

namespace quvira
{
using black_karasinski::model_file;
using model_checks::require;

void model_black_karasinski::propagate(change_of_measure const& measure_change, size_t step,
                                       matrix<double> const& normals, matrix<double>& previous,
                                       matrix<double>& current) const
{
    char const*  function = "propagate";
    size_t const dates    = dates_->size();
    require(step >= 1 && step < dates, function, model_file, __LINE__, "step ", step, " does not join two of the ",
            dates, " simulation dates");
    require(current.rows() == number_of_states(), function, model_file, __LINE__, "the state block has ",
            current.rows(), " rows for ", number_of_states(), " states");
    require(normals.rows() >= 1, function, model_file, __LINE__, "the normals have no row");
    // An empty `previous` passes this check. If both blocks shared storage, the copy below would
    // do nothing and x0 would read the x already advanced in the loop.
    require(previous.data() == nullptr || previous.data() != current.data(), function, model_file, __LINE__,
            "the two state blocks share their storage");
    size_t const paths = current.columns();
    details::check_sizes(normals.columns(), paths, details::compound_assignment_check_line);
    // The copy must come before the loop: x0 keeps the state at step - 1 while x is overwritten in
    // place.
    previous = current;

    datetime const& t0    = (*dates_)[step - 1];
    datetime const& t1    = (*dates_)[step];
    double const    sigma = hjm_model_->incremental_volatility_sv()(step, 0);
    double const    D1    = decay_at(t1);
    double const    D0    = decay_at(t0);
    // The drift is sigma times the measure change's row dot product for this step, so a zero row
    // leaves x + sigma z.
    double const    shift = sigma * measure_change.row_dot(step, 0);
    // 0.5 dt folded into the exponent: two exponentials per path and no product.
    double const c = std::log(0.5 * fraction(t0, t1)) + level_at(t0);

    double const* z  = normals.data();
    double const* x0 = previous.data();
    double*       x  = current.data();
    double*       I  = current.data() + discounting_index() * paths;

    // Exponents are gathered in chunks of 256 paths, the start-state exponents in the first half
    // of the buffer and the end-state ones in the second, so each vectorized exp runs on a
    // contiguous block. For example, 600 paths give chunks of 256, 256 and 88.
    constexpr size_t   chunk = 256;
    alignas(64) double exponents[2 * chunk];
    for (size_t first = 0; first < paths; first += chunk)
    {
        size_t const n = std::min(chunk, paths - first);
        for (size_t p = first, j = 0; j < n; ++p, ++j)
        {
            // x0[p] still holds the old value here, so the start exponent uses the state before
            // this update and the end exponent uses the one after it.
            x[p]                 = x[p] + sigma * z[p] - shift;
            exponents[j]         = c + D0 * x0[p];
            exponents[chunk + j] = c + D1 * x[p];
        }
        vector_math::exp(exponents, exponents, n);
        vector_math::exp(exponents + chunk, exponents + chunk, n);
        for (size_t p = first, j = 0; j < n; ++p, ++j)
            I[p] += exponents[j] + exponents[chunk + j];
    }
}
}  // namespace quvira
