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
inline bool model_markovian_hjm::covariance_interval_aad(double* a, size_t k, bool stepped, double tau,
                                                        double const* phi, double const* psi,
                                                        parameter_rows_aad const& rows, double* adjoints) const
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
// into `rows`, the adjoint of log D_k into the decay block. phi and psi: of the pairs' exponents (read for
// speeds only).
inline void model_markovian_hjm::covariance_increment_aad(double const* a, size_t k, double tau, double const* phi,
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

// D(t) = D_k exp(-tau lambda) for speeds (the adjoints are of log D), the decays row itself for decays:
// the adjoint of D(t) to row k's slots and, when t lies after t_k, to the speeds' row `speeds`. Whether
// anything reached `speeds`.
inline bool model_markovian_hjm::decay_interval_aad(double const* adjoint, size_t k, bool stepped, double tau,
                                                   double* speeds, double* adjoints) const
{
    size_t const F    = number_of_factors();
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
        update_state_parameters(adjoint[f], decay_offset_, k * F + f, adjoints);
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
    size_t const  F     = number_of_factors();
    int const     type  = model_type();
    bool const    speed = stepped && type == MEAN_REVERSION_SPEED, decay = stepped && type == PIECEWISE_DECAY;
    double const* D     = decay_.data() + k * F;
    double*       slots = get_state_parameters_aad(0, 0, adjoints);
    for (size_t f = 0; f < F; ++f)
        hjm::integral_term_aad(adjoint[f], tau, D[f], phi[f], speed ? psi[f] : 0.0, speed, decay, speeds[f],
                               slots[decay_offset_ + k * F + f], slots[integral_decay_offset_ + k * F + f]);
    bool const moved = speed || decay;
    return moved;
}
}  // namespace quvira
