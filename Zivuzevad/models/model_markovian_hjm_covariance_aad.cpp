/*
 * The reverse (adjoint) counterparts of the state covariance and its Cholesky factor at t. An
 * adjoint on the covariance is pushed back through the covariance step of t's model interval k
 * into one correlation, one speed and one volatility row, which the parameter set's adjoint
 * routines add into `adjoints`. The Cholesky path first turns the factor's adjoint into the
 * covariance's, over the factors with a nonzero diagonal only, then runs the same step. A
 * negligible adjoint stops either path before anything is handed on.
 */
#include <algorithm>

#include "Core/check_message.h"
#include "Vectorization/size_check.h"
#include "Zivuzevad/models/cholesky_lower_aad.h"
#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_interval_aad.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
void model_markovian_hjm::states_variable_covariance_aad(matrix<double>& adjoint, datetime const& t,
                                                         double* adjoints) const
{
    // date_offset(t) picks the model date k whose interval t falls in, as in the forward
    // covariance.
    states_variable_covariance_step_aad(adjoint, t, date_offset(t), adjoints);
}

void model_markovian_hjm::states_variable_covariance_step_aad(matrix<double>& adjoint, datetime const& t, size_t k,
                                                              double* adjoints) const
{
    size_t const F = number_of_factors();
    details::check_sizes(F, adjoint.rows(), details::compound_assignment_check_line);
    details::check_sizes(F, adjoint.columns(), details::compound_assignment_check_line);
    if (hjm::negligible(adjoint.data(), F * F))
        return;
    // Only strictly after model date k does the increment over tau years count; at the model date
    // itself tau is 0 and only the cached slice depends on the parameters.
    bool const   stepped = t > model_dates_[k];
    double const tau     = stepped ? fraction(model_dates_[k], t) : 0.0;
    size_t const pairs   = F * (F + 1) / 2;
    // Scratch layout: psi and phi of the pairs' exponents, then the gathered rows (speeds F,
    // volatilities F, correlation F x F).
    hjm::scratch s(2 * pairs + 2 * F + F * F);
    double*      psi = s.data();
    double*      phi = s.data(pairs);
    if (stepped && model_type() == MEAN_REVERSION_SPEED)
    {
        // psi first receives the pairs' exponents and is then overwritten by hjm::psi of each
        // exponent and its phi, for the reverse step to read.
        hjm::pair_exponents(tau, decays_row(k), F, psi, phi);
        for (size_t p = 0; p < pairs; ++p)
            psi[p] = hjm::psi(psi[p], phi[p]);
    }
    parameter_rows_aad const rows{s.data(2 * pairs), s.data(2 * pairs + F), s.data(2 * pairs + 2 * F)};
    // The rows reach the parameter set only when covariance_interval_aad reports something to pass
    // on.
    if (covariance_interval_aad(adjoint.data(), k, stepped, tau, phi, psi, rows, adjoints))
        covariance_rows_aad(k, rows, adjoints);
}

// The parameter rows of interval k gathered by a covariance step's reverse, handed to the parameter set.
void model_markovian_hjm::covariance_rows_aad(size_t k, parameter_rows_aad const& rows, double* adjoints) const
{
    size_t const F = number_of_factors();
    // The correlation takes no row index, while the speeds and volatilities go to the rows used by
    // interval k.
    parameter_->correlation_aad(matrix<double>(rows.correlation, F, F), adjoints);
    parameter_->decays_aad(vector<double>(rows.speeds, F), decays_row_index(k), adjoints);
    parameter_->volatility_aad(vector<double>(rows.volatilities, F), volatilities_row_index(k), adjoints);
}

// Factors without variance are constant zero rows and columns of the factor: they pass nothing back.
void model_markovian_hjm::states_variable_cholesky_aad(matrix<double> const& factor_adjoint,
                                                       matrix<double> const& factor,
                                                       datetime const& t, double* adjoints) const
{
    size_t const F = number_of_factors();
    hjm::scratch s(F * F);
    // False when the factor's adjoint is negligible or no factor is active, and then the
    // covariance step is skipped.
    if (!factor_aad(factor_adjoint.data(), factor.data(), s.data()))
        return;
    matrix<double> covariance = s.matrix_view(0, F, F);
    states_variable_covariance_step_aad(covariance, t, date_offset(t), adjoints);
}

// The covariance's adjoint (F x F, zeroed by the caller) from the factor's; whether any factor was active.
bool model_markovian_hjm::factor_aad(double const* lbar, double const* l, double* covariance_adjoint) const
{
    size_t const F = number_of_factors();
    if (hjm::negligible(lbar, F * F))
        return false;
    // Active factors are those whose diagonal entry in the factor is nonzero.
    size_t n = 0;
    for (size_t i = 0; i < F; ++i)
        n += l[i * F + i] != 0.0;
    if (n == 0)
        return false;

    // Three n x n blocks: the compacted factor, its adjoint and the covariance adjoint it yields.
    hjm::scratch s(3 * n * n);
    double*      active_factor  = s.data();
    double*      active_adjoint = s.data(n * n);
    double*      active_out     = s.data(2 * n * n);
    // Calls f(a, b, i, j) for the lower pairs of active factors i >= j at positions a >= b among them.
    auto const for_each_active_pair = [&](auto f) {
        for (size_t i = 0, a = 0; i < F; ++i)
        {
            if (l[i * F + i] == 0.0)
                continue;
            // Lower triangle only: with F = 3 and factor 1 inactive, i = 2 sits at a = 1, and its
            // pairs j = 0 and j = 2 go to b = 0 and b = 1.
            for (size_t j = 0, b = 0; j <= i; ++j)
                if (l[j * F + j] != 0.0)
                    f(a, b++, i, j);
            ++a;
        }
    };
    for_each_active_pair([&](size_t a, size_t b, size_t i, size_t j) {
        active_factor[a * n + b]  = l[i * F + j];
        active_adjoint[a * n + b] = lbar[i * F + j];
    });
    hjm::cholesky_lower_aad(active_adjoint, active_factor, n, active_out);
    // Only the active lower entries are written; the rest keep the caller's zeros.
    for_each_active_pair(
        [&](size_t a, size_t b, size_t i, size_t j) { covariance_adjoint[i * F + j] = active_out[a * n + b]; });
    return true;
}
}  // namespace quvira
