/*
 * Steps the Cheyette Monte-Carlo state, full layout only, from one simulation date to the next.
 * The current block is first copied to `previous`. From that copy alone, each factor's vol_j =
 * sv_j f_j goes to the current block's volatility rows and m_j = mm_j f_j to the previous block's.
 * A second pass then updates x, y and the discounting row D factor by factor from those frozen
 * values. It ends by clamping x so that 1 + b_j (x_j + k y_jj) keeps its sign.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Vectorization/size_check.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/models/model_cheyette_internal.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"

namespace quvira
{
namespace
{
// The message argument is built by the caller even when the condition holds.
void check_step(bool condition, std::string const& message)
{
    if (!condition)
        details::check_fail("propagate", cheyette::model_file, __LINE__, message);
}
}  // namespace

// An Euler step of x and y under the local volatilities frozen at the step's start; the discounting
// state collects the integral of the short rate so that exp(-D) times the conditional bond price stays
// a martingale. With every f_j = 1 the step is the HJM model's step term by term.
void model_cheyette::propagate(change_of_measure const& measure_change, size_t step, matrix<double> const& normals,
                               matrix<double>& previous, matrix<double>& current) const
{
    std::vector<datetime> const& dates = *dates_;
    size_t const                 n     = number_of_factors();
    size_t const                 S     = n * (n + 3);
    // The reduced layout has only 2n rows and no volatility or discounting rows to write.
    check_step(!reduced_state_, "the model was built with the reduced state (calibration mode)");
    check_step(step >= 1 && step < dates.size(),
               make_check_message("step ", step, " does not join two of the ", dates.size(), " simulation dates"));
    check_step(current.rows() == S,
               make_check_message("the state block has ", current.rows(), " rows for ", S, " states"));
    check_step(normals.rows() >= n, make_check_message("the normals have ", normals.rows(), " rows for ", n,
                                                       " factors"));
    check_step(previous.data() == nullptr || previous.data() != current.data(),
               "the two state blocks share their storage");

    size_t const paths = current.columns();
    // The copy comes first: every update below reads the pre-step state from `previous` and writes
    // `current` in place.
    previous           = current;
    details::check_sizes(normals.columns(), paths, details::compound_assignment_check_line);

    model_markovian_hjm const& hjm  = *hjm_model_;
    matrix<double> const&      skew = parameter_->skew_parameter();
    matrix<double> const&      rho  = parameter_->correlation();
    size_t const               r    = skew_row(dates[step]);
    // G is the integral decay at the step's end and G0 at its start, each a row of n values found
    // through the HJM model's date offset; sv and mm take the step's row.
    double const*              G    = hjm.integral_decay().data() + hjm.date_offset(dates[step]) * n;
    double const*              G0   = hjm.integral_decay().data() + hjm.date_offset(dates[step - 1]) * n;
    double const*              sv   = hjm.incremental_volatility_sv().data() + step * n;
    double const*              mm   = hjm.incremental_volatility_mm().data() + step * n;
    // b is the skew row in force at the step's end date.
    double const*              b    = skew.data() + r * n;

    auto row      = [paths](matrix<double>& m, size_t i) { return m.data() + i * paths; };
    size_t const V = n * (n + 1);
    double*      D = row(current, n * (n + 2));

    // Local volatilities from the state before the step.
    for (size_t j = 0; j < n; ++j)
    {
        double const  k   = use_integral_decay_ ? G0[j] : parameter_->long_term_skew_level();
        double const* x   = row(previous, j);
        double const* yjj = row(previous, n + j * n + j);
        double*       vol = row(current, V + j);
        // m overwrites the previous block's volatility rows, which the copy had filled with the
        // last step's vol.
        double*       m   = row(previous, V + j);
        // The cap is computed only for a nonzero skew; a zero skew runs with f = 1, which gives
        // the HJM volatilities.
        double const  bj = b[j], svj = sv[j], mmj = mm[j], cj = bj == 0.0 ? 0.0 : local_volatility_cap(step, j, bj);
        if (bj == 0.0)
            for (size_t p = 0; p < paths; ++p)
            {
                vol[p] = svj;
                m[p]   = mmj;
            }
        else
            for (size_t p = 0; p < paths; ++p)
            {
                double const f = std::min(std::abs(1.0 + bj * (x[p] + k * yjj[p])), cj);
                vol[p]         = svj * f;
                m[p]           = mmj * f;
            }
    }

    // Every vol and m row is set before this loop, since factor j's update reads vol_i and m_i for
    // all i.
    for (size_t j = 0; j < n; ++j)
    {
        double const  k      = use_integral_decay_ ? G0[j] : parameter_->long_term_skew_level();
        double*       x      = row(current, j);
        double const* x_old  = row(previous, j);
        double const* vol_j  = row(current, V + j);
        double const* m_j    = row(previous, V + j);
        double const* z      = normals.data() + j * paths;
        double const  shift  = measure_change.row_dot(step, j);
        for (size_t p = 0; p < paths; ++p)
        {
            // The measure change shifts the normal itself, so it scales with vol_j in x and with
            // m_j in D.
            double const zeta = z[p] - shift;
            x[p] -= vol_j[p] * zeta;
            D[p] += m_j[p] * zeta;
        }
        for (size_t i = 0; i < n; ++i)
        {
            double const  rji   = rho(j, i);
            double const* vol_i = row(current, V + i);
            double const* m_i   = row(previous, V + i);
            double*       y     = row(current, n + j * n + i);
            double const* y_old = row(previous, n + j * n + i);
            double const  gg = G[j] * G[i], gg0 = G0[j] * G0[i];
            for (size_t p = 0; p < paths; ++p)
            {
                x[p] -= rji * vol_j[p] * m_i[p];
                y[p] += rji * vol_j[p] * vol_i[p];
                // y is updated just before D reads it, so D takes gg times the new y less gg0
                // times the old one.
                D[p] += 0.5 * (rji * m_j[p] * m_i[p] + gg * y[p] - gg0 * y_old[p]);
            }
        }
        // Keeps 1 + b_j (x_j + k_j y_jj) from changing sign.
        double const  bj  = b[j];
        double const* yjj = row(current, n + j * n + j);
        // For b > 0 the floor x ≥ -k y_jj - 1/b gives b (x + k y_jj) ≥ -1. For b < 0 the ceiling
        // flips under the negative b to the same bound. For example, b = 0.5 and k y_jj = 0 keep x
        // ≥ -2. The clamp uses the y_jj just updated.
        if (bj > 0.0)
            for (size_t p = 0; p < paths; ++p)
                x[p] = std::max(x[p], -k * yjj[p] - 1.0 / bj);
        else if (bj < 0.0)
            for (size_t p = 0; p < paths; ++p)
                x[p] = std::min(x[p], -k * yjj[p] - 1.0 / bj);
        double const gj = G[j], g0j = G0[j];
        // Adds G times x at the end less G0 times x at the start, taking x after the clamp.
        for (size_t p = 0; p < paths; ++p)
            D[p] += gj * x[p] - g0j * x_old[p];
    }
}
}  // namespace quvira
