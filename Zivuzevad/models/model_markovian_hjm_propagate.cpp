/*
 * Advances the Monte-Carlo paths of the Markovian HJM model by one simulation step. propagate
 * checks the step and the shapes of the blocks, then forms the step's constants. They come either
 * from the model tables at the two simulation dates or, with scaled states, from the rows
 * precomputed for each step. It reads the change-of-measure shifts and hands everything to
 * hjm::propagate_paths. The state block has F factor rows and a last row that accumulates the
 * discounting; previous receives the states as they were before the step.
 */
#include <algorithm>

#include "Core/check_message.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/models/path_kernels.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
namespace
{
// The line reported is this helper's own, so every step check below fails under the same location
// and is told apart only by its message.
void check_step(bool condition, std::string const& message)
{
    if (!condition)
        details::check_fail("propagate", hjm::model_file, __LINE__, message);
}
}  // namespace

// One step of an exact discrete martingale scheme: with C_k = Y + (a a') o rho the expected deflated bond
// price exp(-discounting + conditional_price) after the step equals its value before, for every
// maturity. Everything that depends only on the step is formed once; no exp, log or sqrt per path.
void model_markovian_hjm::propagate(change_of_measure const& measure_change, size_t k,
                                    matrix<double> const& normals, matrix<double>& previous,
                                    matrix<double>& states) const
{
    size_t const F = number_of_factors();
    size_t const S = simulation_dates_.size();
    check_step(!covariance_on_model_dates_, "the model was built without simulation dates (calibration mode)");
    // Step k joins simulation dates k-1 and k, so k = 0 has no step: with S = 4 dates, k runs from
    // 1 to 3.
    check_step(k >= 1 && k < S,
               make_check_message("step ", k, " does not join two of the ", S, " simulation dates"));
    // Rows 0 to F-1 hold the factor states and row F holds the discounting the kernel adds to.
    check_step(states.rows() == F + 1,
               make_check_message("the state block has ", states.rows(), " rows for ", F + 1, " states"));
    check_step(normals.rows() >= F,
               make_check_message("the normals have ", normals.rows(), " rows for ", F, " factors"));
    // The kernel writes previous while it reads states, so shared storage would lose the states
    // before the step; a previous without storage passes and is sized below.
    check_step(previous.data() == nullptr || previous.data() != states.data(),
               "the two state blocks share their storage");

    // m and m0 are the model-date indices of simulation dates k and k-1: the decay integrals are
    // read at both, the covariance Y at the step's start m0, and a and b at step k.
    size_t const  m     = simulation_index_[k];
    size_t const  m0    = simulation_index_[k - 1];
    double const* I     = integral_decay_.data() + m * F;
    double const* I0    = integral_decay_.data() + m0 * F;
    double const* a     = incremental_volatility_sv_.data() + k * F;
    double const* b     = incremental_volatility_mm_.data() + k * F;
    double const* Y     = states_variable_covariance_.data() + m0 * F * F;
    double const* rho   = parameter_->correlation().data();

    hjm::scratch s(5 * F);
    double*      d     = s.data(0);
    double*      u     = s.data(F);
    double*      w     = s.data(2 * F);
    double*      v     = s.data(3 * F);
    double*      shift = s.data(4 * F);
    double const* carry = nullptr;
    double        q     = 0.0;
    if (scaled_states_)
    {
        check_step(simulation_dates_.front() == valuation_date_,
                   make_check_message("the factor states are kept scaled (speed x time past 22), from zero at the "
                                      "valuation date ", valuation_date_.to_string(), ", but the simulation starts at ",
                                      simulation_dates_.front().to_string()));
        // See fill_scaled_steps.
        double const* step = scaled_steps_.data() + k * scaled_stride();
        // The step row holds r, d, a, w and Y~ in blocks of F, F, F, F and F*F; Y~ is read from
        // the previous step's row, so it is Y~ at date k-1.
        carry = step;
        a     = step + 2 * F;
        Y     = step - scaled_stride() + 4 * F;
        std::copy_n(step + F, F, d);
        std::copy_n(step + 3 * F, F, w);
        for (size_t i = 0; i < F; ++i)
        {
            double rho_w = 0.0, y_d = 0.0;
            for (size_t j = 0; j < F; ++j)
            {
                rho_w += rho[i * F + j] * w[j];
                y_d += Y[i * F + j] * d[j];
            }
            // With the kernel's update r x - (v + a zeta), this v gives z_k = r z_k-1 + r (Y~ d) -
            // a (rho w) - a zeta.
            v[i] = a[i] * rho_w - carry[i] * y_d;
        }
        // Half of q is added to every path's discounting; it is the deterministic part of the
        // step's discounting increment.
        q = hjm::quadratic_form(w, rho, w, F) + hjm::quadratic_form(d, Y, d, F);
    }
    else
    {
        for (size_t i = 0; i < F; ++i)
        {
            // d, u and w are the unscaled step's weights: q below uses u' Y d with u the sum and d
            // the difference of the two dates' decay integrals.
            d[i] = I[i] - I0[i];
            u[i] = I[i] + I0[i];
            w[i] = b[i] - I[i] * a[i];
            double rho_b = 0.0;
            for (size_t j = 0; j < F; ++j)
                rho_b += rho[i * F + j] * b[j];
            v[i] = a[i] * rho_b;
        }
        q = hjm::quadratic_form(w, rho, w, F) + hjm::quadratic_form(u, Y, d, F);
    }

    // The copy into `previous` happens while the paths stream through; here only its storage.
    previous.prepare_assignment_from(states);
    size_t const paths = states.columns();
    if (normals.columns() != paths)
    {
        // Leaves the blocks as a step stopped at its first factor would.
        std::copy_n(states.data(), states.size(), previous.data());
        double* discounting = states.data() + F * paths;
        for (size_t p = 0; p < paths; ++p)
            discounting[p] += 0.5 * q;
        details::size_check_fail(normals.columns(), paths, details::compound_assignment_check_line);
    }
    // The kernel subtracts shift_i from each normal of factor i before using it.
    for (size_t i = 0; i < F; ++i)
        shift[i] = measure_change.row_dot(k, i);

    // carry stays null in the unscaled branch, which selects the kernel without a carry factor.
    hjm::step_constants const constants{F, 0.5 * q, v, a, d, w, shift, carry};
    hjm::propagate_paths(constants, normals.data(), previous.data(), states.data(), paths);
}
}  // namespace quvira
