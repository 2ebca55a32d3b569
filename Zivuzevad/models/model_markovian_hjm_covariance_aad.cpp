#include <algorithm>

#include "Core/check_message.h"
#include "Vectorization/size_check.h"
#include "Zivuzevad/models/cholesky_lower_aad.h"
#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
void model_markovian_hjm::states_variable_covariance_aad(matrix<double>& adjoint, datetime const& t,
                                                         double* adjoints) const
{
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
    bool const   stepped = t > model_dates_[k];
    double const tau     = stepped ? fraction(model_dates_[k], t) : 0.0;
    size_t const pairs   = F * (F + 1) / 2;
    hjm::scratch s(2 * pairs + 2 * F + F * F);
    double*      psi = s.data();
    double*      phi = s.data(pairs);
    if (stepped && model_type() == MEAN_REVERSION_SPEED)
    {
        hjm::pair_exponents(tau, decays_row(k), F, psi, phi);
        for (size_t p = 0; p < pairs; ++p)
            psi[p] = hjm::psi(psi[p], phi[p]);
    }
    parameter_rows_aad const rows{s.data(2 * pairs), s.data(2 * pairs + F), s.data(2 * pairs + 2 * F)};
    if (!covariance_interval_aad(adjoint.data(), k, stepped, tau, phi, psi, rows, adjoints))
        return;
    parameter_->correlation_aad(s.matrix_view(2 * pairs + 2 * F, F, F), adjoints);
    parameter_->decays_aad(s.vector_view(2 * pairs, F), decays_row_index(k), adjoints);
    parameter_->volatility_aad(s.vector_view(2 * pairs + F, F), volatilities_row_index(k), adjoints);
}

// The step from slice k over tau years (stepped) or none, from the adjoint `a` of its F x F result: the
// slots of slice k and, through the increment, `rows` and the decay block. Whether the increment ran.
bool model_markovian_hjm::covariance_interval_aad(double* a, size_t k, bool stepped, double tau, double const* phi,
                                                  double const* psi, parameter_rows_aad const& rows,
                                                  double* adjoints) const
{
    size_t const F     = number_of_factors();
    size_t const slice = k * F * F;
    if (!stepped)
    {
        // The forward copies the whole slice, so each entry owns its adjoint.
        for (size_t e = 0; e < F * F; ++e)
            update_state_parameters(a[e], states_variable_covariance_offset_, slice + e, adjoints);
        return false;
    }
    // The forward mirrors its lower triangle into the upper one.
    for (size_t i = 0; i < F; ++i)
        for (size_t j = 0; j < i; ++j)
        {
            a[i * F + j] += a[j * F + i];
            a[j * F + i] = 0.0;
        }
    if (hjm::negligible(a, F * F))
        return false;
    covariance_increment_aad(a, k, tau, phi, psi, rows, adjoints);
    for (size_t i = 0; i < F; ++i)
        for (size_t j = 0; j <= i; ++j)
            update_state_parameters(a[i * F + j], states_variable_covariance_offset_, slice + i * F + j, adjoints);
    return true;
}

// The increment of (t_k, t_k + tau] from its folded adjoint `a` (lower triangle): the parameters' adjoints
// into `rows`, the adjoint of log D_k into the decay block. phi and psi: of the pairs' exponents
// them and psi of them (read for speeds only).
void model_markovian_hjm::covariance_increment_aad(double const* a, size_t k, double tau, double const* phi,
                                                   double const* psi, parameter_rows_aad const& rows,
                                                   double* adjoints) const
{
    size_t const  F     = number_of_factors();
    double const* sigma = volatilities_row(k);
    double const* rho   = parameter_->correlation().data();
    int const     type  = model_type();
    if (type == MEAN_REVERSION_SPEED)
    {
        // Increment (i, j) = r_i r_j rho_ij tau phi(tau (lambda_i + lambda_j)) with r = sigma / D_k.
        double const* D = decay_.data() + k * F;
        hjm::scratch  s(F);
        double*       r_adjoint = s.data();
        for (size_t i = 0, p = 0; i < F; ++i)
            for (size_t j = 0; j <= i; ++j, ++p)
            {
                double const r_i = sigma[i] / D[i], r_j = sigma[j] / D[j];
                double const w   = a[i * F + j] * tau;
                double const wp  = w * phi[p];
                r_adjoint[j] += rho[i * F + j] * wp * r_i;
                r_adjoint[i] += rho[i * F + j] * wp * r_j;
                rows.correlation[i * F + j] += wp * r_i * r_j;
                double const e = w * tau * rho[i * F + j] * r_i * r_j * psi[p];
                rows.speeds[i] += e;
                rows.speeds[j] += e;
            }
        // D_k dr/dD_k = -r: the adjoint of log D_k.
        for (size_t f = 0; f < F; ++f)
        {
            double const sigma_adjoint = r_adjoint[f] / D[f];
            rows.volatilities[f] += sigma_adjoint;
            update_state_parameters(-sigma_adjoint * sigma[f], decay_offset_, k * F + f, adjoints);
        }
    }
    else if (type == PIECEWISE_DECAY)
    {
        for (size_t i = 0; i < F; ++i)
            for (size_t j = 0; j <= i; ++j)
            {
                double const w = a[i * F + j] * tau;
                rows.volatilities[i] += sigma[j] * rho[i * F + j] * w;
                rows.volatilities[j] += rho[i * F + j] * sigma[i] * w;
                rows.correlation[i * F + j] += sigma[i] * sigma[j] * w;
            }
    }
}

// Factors without variance are constant zero rows and columns of the factor: they pass nothing back.
void model_markovian_hjm::states_variable_cholesky_aad(matrix<double> const& factor_adjoint,
                                                       matrix<double> const& factor,
                                                       datetime const& t, double* adjoints) const
{
    size_t const F = number_of_factors();
    if (hjm::negligible(factor_adjoint.data(), factor_adjoint.size()))
        return;
    double const* l    = factor.data();
    double const* lbar = factor_adjoint.data();
    size_t        n    = 0;
    for (size_t i = 0; i < F; ++i)
        n += l[i * F + i] != 0.0;
    if (n == 0)
        return;

    hjm::scratch s(F * F + 3 * n * n);
    double*      covariance_adjoint = s.data();
    double*      active_factor      = s.data(F * F);
    double*      active_adjoint     = s.data(F * F + n * n);
    double*      active_out         = s.data(F * F + 2 * n * n);
    // Calls f(a, b, i, j) for the lower pairs of active factors i >= j at positions a >= b among them.
    auto const for_each_active_pair = [&](auto f) {
        for (size_t i = 0, a = 0; i < F; ++i)
        {
            if (l[i * F + i] == 0.0)
                continue;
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
    for_each_active_pair(
        [&](size_t a, size_t b, size_t i, size_t j) { covariance_adjoint[i * F + j] = active_out[a * n + b]; });

    matrix<double> covariance = s.matrix_view(0, F, F);
    states_variable_covariance_step_aad(covariance, t, date_offset(t), adjoints);
}
}  // namespace quvira
