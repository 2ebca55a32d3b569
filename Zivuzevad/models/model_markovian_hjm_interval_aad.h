#pragma once

#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"

// The reverse of one interval's step of the tables, shared by fill_aad and the public step adjoints; inline
// so that fill_aad's sweep over the intervals runs without a call per table and interval.
namespace quvira
{
// The step from slice k over tau years (stepped) or none, from the adjoint `a` of its F x F result: the
// slots of slice k and, through the increment, `rows` and the decay block. Whether the increment ran.
template <size_t Factors>
inline bool model_markovian_hjm::covariance_interval_aad(double* a, size_t k, bool stepped, double tau,
                                                        double const* phi, double const* psi,
                                                        parameter_rows_aad const& rows, double* adjoints) const
{
    size_t const F = Factors != 0 ? Factors : number_of_factors();
    return covariance_step_aad<Factors>(a, k, stepped, tau, phi, psi, rows,
                                        get_state_parameters_aad(states_variable_covariance_offset_, k * F * F, adjoints),
                                        get_state_parameters_aad(decay_offset_, k * F, adjoints));
}

// covariance_interval_aad into slice k's adjoints `slice` (F x F) and log D_k's `log_decay` (F) wherever they are
// kept. Factors: the count when known at compile time, else 0.
template <size_t Factors>
inline bool model_markovian_hjm::covariance_step_aad(double* a, size_t k, bool stepped, double tau, double const* phi,
                                                    double const* psi, parameter_rows_aad const& rows, double* slice,
                                                    double* log_decay) const
{
    size_t const F = Factors != 0 ? Factors : number_of_factors();
    if (!stepped)
    {
        // The forward copies the whole slice, so each entry owns its adjoint.
        for (size_t e = 0; e < F * F; ++e)
            slice[e] += a[e];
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
    covariance_increment_aad<Factors>(a, k, tau, phi, psi, rows, log_decay);
    for (size_t i = 0; i < F; ++i)
        for (size_t j = 0; j <= i; ++j)
            slice[i * F + j] += a[i * F + j];
    return true;
}

// The increment of (t_k, t_k + tau] from its folded adjoint `a` (lower triangle): the parameters' adjoints
// into `rows`, the adjoint of log D_k into `log_decay` (F). phi and psi: of the pairs' exponents (read for
// speeds only). Factors: the count when known at compile time (its sums then stay in registers), else 0.
template <size_t Factors>
inline void model_markovian_hjm::covariance_increment_aad(double const* a, size_t k, double tau, double const* phi,
                                                         double const* psi, parameter_rows_aad const& rows,
                                                         double* log_decay) const
{
    size_t const  F     = Factors != 0 ? Factors : number_of_factors();
    double const* sigma = volatilities_row(k);
    double const* rho   = parameter_->correlation().data();
    int const     type  = model_type();
    if (type == MEAN_REVERSION_SPEED)
    {
        // Increment (i, j) = r_i r_j rho_ij tau phi(tau (lambda_i + lambda_j)) with r = sigma / D_k. r's adjoint,
        // r and the speeds' running sums in small locals (the model's 4 KB scratch measured slower here), the
        // loops unrolled so that a known count keeps them in registers (else vector loads met scalar stores).
        double const*                              D = decay_.data() + k * F;
        double                                     fixed[3 * (Factors != 0 ? Factors : 1)] = {};
        work_buffer<double, Factors != 0 ? 1 : 24> general(Factors != 0 ? 0 : 3 * F);
        double* const r_adjoint = Factors != 0 ? fixed : general.data();
        double* const r         = r_adjoint + F;
        double* const speeds    = r + F;
#pragma GCC unroll 4
        for (size_t f = 0; f < F; ++f)
        {
            r[f]      = sigma[f] / D[f];
            speeds[f] = rows.speeds[f];
        }
#pragma GCC unroll 4
        for (size_t i = 0, p = 0; i < F; ++i)
#pragma GCC unroll 4
            for (size_t j = 0; j <= i; ++j, ++p)
            {
                double const w  = a[i * F + j] * tau;
                double const wp = w * phi[p];
                r_adjoint[j] += rho[i * F + j] * wp * r[i];
                r_adjoint[i] += rho[i * F + j] * wp * r[j];
                rows.correlation[i * F + j] += wp * r[i] * r[j];
                double const e = w * tau * rho[i * F + j] * r[i] * r[j] * psi[p];
                speeds[i] += e;
                speeds[j] += e;
            }
        // D_k dr/dD_k = -r: the adjoint of log D_k.
#pragma GCC unroll 4
        for (size_t f = 0; f < F; ++f)
        {
            rows.speeds[f]             = speeds[f];
            double const sigma_adjoint = r_adjoint[f] / D[f];
            rows.volatilities[f] += sigma_adjoint;
            log_decay[f] += -sigma_adjoint * sigma[f];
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

// D(t) = D_k exp(-tau lambda) for speeds (the adjoints are of log D), the decays row itself for decays:
// the adjoint of D(t) to row k's slots and, when t lies after t_k, to the speeds' row `speeds`. Whether
// anything reached `speeds`.
inline bool model_markovian_hjm::decay_interval_aad(double const* adjoint, size_t k, bool stepped, double tau,
                                                   double* speeds, double* adjoints) const
{
    return decay_step_aad<0>(adjoint, stepped, tau, speeds,
                             get_state_parameters_aad(decay_offset_, k * number_of_factors(), adjoints));
}

// decay_interval_aad into row k's adjoints `log_decay` wherever they are kept.
template <size_t Factors>
inline bool model_markovian_hjm::decay_step_aad(double const* adjoint, bool stepped, double tau, double* speeds,
                                               double* log_decay) const
{
    size_t const F    = Factors != 0 ? Factors : number_of_factors();
    int const    type = model_type();
    if (stepped && type == PIECEWISE_DECAY)
    {
        // Nothing flows back to row k.
        for (size_t f = 0; f < F; ++f)
            speeds[f] += adjoint[f];
        return true;
    }
    bool const moved = stepped && type == MEAN_REVERSION_SPEED;
    for (size_t f = 0; f < F; ++f)
    {
        if (moved)
            speeds[f] -= tau * adjoint[f];
        log_decay[f] += adjoint[f];
    }
    return moved;
}

// I(t) = I_k + D_k tau phi(-tau lambda) for speeds, I_k + tau lambda for decays: the adjoint of I(t) to
// row k's slots and, when t lies after t_k, to the speeds' row `speeds`. phi and psi: of the exponents
// -tau lambda (read for speeds only). Whether anything reached `speeds`.
inline bool model_markovian_hjm::integral_interval_aad(double const* adjoint, size_t k, bool stepped, double tau,
                                                      double const* phi, double const* psi, double* speeds,
                                                      double* adjoints) const
{
    size_t const F = number_of_factors();
    return integral_step_aad<0>(adjoint, k, stepped, tau, phi, psi, speeds,
                                get_state_parameters_aad(decay_offset_, k * F, adjoints),
                                get_state_parameters_aad(integral_decay_offset_, k * F, adjoints));
}

// integral_interval_aad into row k's adjoints `log_decay` and `integral` wherever they are kept.
template <size_t Factors>
inline bool model_markovian_hjm::integral_step_aad(double const* adjoint, size_t k, bool stepped, double tau,
                                                  double const* phi, double const* psi, double* speeds,
                                                  double* log_decay, double* integral) const
{
    size_t const  F     = Factors != 0 ? Factors : number_of_factors();
    int const     type  = model_type();
    bool const    speed = stepped && type == MEAN_REVERSION_SPEED, decay = stepped && type == PIECEWISE_DECAY;
    double const* D     = decay_.data() + k * F;
    for (size_t f = 0; f < F; ++f)
        hjm::integral_term_aad(adjoint[f], tau, D[f], phi[f], speed ? psi[f] : 0.0, speed, decay, speeds[f],
                               log_decay[f], integral[f]);
    return speed || decay;
}
}  // namespace quvira
