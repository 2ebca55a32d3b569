#include <cmath>

#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

// With fast mean reversion I(t) tends to 1/speed while I(T) - I(t) ~ D(t)/speed: the tables' difference keeps a
// relative error of eps/D(t), all of it once speed x t passes 37. The integral from t to T summed on its own
// pieces, all positive, keeps full precision at any speed.
namespace quvira
{
// Past the last model date the interval never ends.
double model_markovian_hjm::rest_of_interval(size_t k, double tau) const
{
    return k + 1 < model_dates_.size() ? intervals_[k * interval_stride()] - tau : 0.0;
}

size_t model_markovian_hjm::interval_stride() const
{
    size_t const F = number_of_factors();
    return 1 + 2 * (F + F * (F + 1) / 2);
}

// u = int_t^T D: T in t's interval (kT = kt), D(t) h phi(-lambda h) with h = tau_T - tau_t; else the rest of t's
// interval D(t) h_t phi_t, the whole intervals D_l tau_l phi_l and the part of T's, D_kT tau_T phi_T. `phi_T` is
// phi of T's exponent (-lambda h, or -lambda tau_T), `phi_t` of -lambda h_t. Scaled, u / D(t), of order one
// however small D(t).
void model_markovian_hjm::integral_between(integral_pivot const& t, double const* decay_t, double const* phi_t,
                                           size_t kT, double tau_T, double const* phi_T, double* u, bool scaled) const
{
    size_t const  F      = number_of_factors();
    size_t const  stride = interval_stride();
    double const  h      = kT == t.k ? tau_T - t.tau : t.rest;
    double const* head   = kT == t.k ? phi_T : phi_t;
    for (size_t f = 0; f < F; ++f)
        u[f] = (scaled ? 1.0 : decay_t[f]) * h * head[f];
    if (kT == t.k)
        return;
    auto const term = [&](size_t l, double tau, double const* phi) {
        double const* D = decay_.data() + l * F;
        for (size_t f = 0; f < F; ++f)
            u[f] += ((scaled ? D[f] / decay_t[f] : D[f]) * tau) * phi[f];
    };
    for (size_t l = t.k + 1; l < kT; ++l)
        term(l, intervals_[l * stride], intervals_.data() + l * stride + 1);
    term(kT, tau_T, phi_T);
}

// A term (D_l / D(t)) tau phi of the scaled integral in reverse, from its adjoint a per factor: to log D_l, to log
// D_kt and the speeds of t's interval (through D(t) = D_kt exp(-lambda tau_t)) and to the speeds of interval l.
void model_markovian_hjm::scaled_term_aad(double const* a, integral_pivot const& t, double const* decay_t, size_t l,
                                          double tau, double const* phi, double const* psi, double* speeds,
                                          double* touched, double* log_decay_slots) const
{
    size_t const  F = number_of_factors(), rt = decays_row_index(t.k), r = decays_row_index(l);
    double const* D = decay_.data() + l * F;
    for (size_t f = 0; f < F; ++f)
    {
        double const ratio = D[f] / decay_t[f], v = a[f] * (ratio * tau) * phi[f];
        log_decay_slots[l * F + f] += v;
        log_decay_slots[t.k * F + f] -= v;
        speeds[rt * F + f] += t.tau * v;
        speeds[r * F + f] -= a[f] * ratio * tau * tau * psi[f];
    }
    touched[rt] = touched[r] = 1.0;
}

// The scaled integral_between in reverse for the pieces of t's interval and of T's: the adjoint u_bar of u to the
// log-decay slots and the speeds' rows (per parameter row, `touched` set where reached). The whole intervals between
// are left to whole_intervals_aad, which takes their summed adjoints once for all dates.
void model_markovian_hjm::integral_ends_aad(double const* u_bar, integral_pivot const& t, double const* decay_t,
                                            double const* psi_t, size_t kT, double tau_T,
                                            double const* phi_T, double const* psi_T, double* speeds,
                                            double* touched, double* log_decay_slots) const
{
    size_t const  F    = number_of_factors();
    bool const    same = kT == t.k;
    double const  h    = same ? tau_T - t.tau : t.rest;
    double const* psi  = same ? psi_T : psi_t;
    size_t const  rt   = decays_row_index(t.k);
    // h phi(-lambda h) with h fixed.
    for (size_t f = 0; f < F; ++f)
        speeds[rt * F + f] -= u_bar[f] * h * h * psi[f];
    touched[rt] = 1.0;
    if (!same)
        scaled_term_aad(u_bar, t, decay_t, kT, tau_T, phi_T, psi_T, speeds, touched, log_decay_slots);
}

// The whole intervals' terms in reverse: `ends` holds per model date the summed adjoints of the integrals that end
// in its interval, so interval l (kt < l) takes those of every later end.
void model_markovian_hjm::whole_intervals_aad(integral_pivot const& t, double const* decay_t, double const* ends,
                                              double* speeds, double* touched, double* log_decay_slots) const
{
    size_t const F = number_of_factors(), stride = interval_stride(), per = F + F * (F + 1) / 2;
    hjm::scratch s(F);
    double*      a = s.data();
    for (size_t l = model_dates_.size() - 1; l > t.k + 1; --l)
    {
        for (size_t f = 0; f < F; ++f)
            a[f] += ends[l * F + f];
        if (hjm::negligible(a, F))
            continue;
        double const* interval = intervals_.data() + (l - 1) * stride;
        scaled_term_aad(a, t, decay_t, l - 1, interval[0], interval + 1, interval + 1 + per, speeds, touched,
                        log_decay_slots);
    }
}

// C~ = D(t) C(t) D(t), the covariance of the states scaled by D(t) (speeds), summed from the first model date: each
// interval carries it by exp(-tau (lambda_i + lambda_j)) and adds rho sigma_i sigma_j tau phi(-tau (lambda_i +
// lambda_j)), so it stays of the order of sigma^2 / speed where C(t) itself would overflow.
void model_markovian_hjm::scaled_covariance(size_t kt, double tau_t, double* c) const
{
    std::fill_n(c, number_of_factors() * number_of_factors(), 0.0);
    carry_scaled_covariance(0, kt, tau_t, c);
}

void model_markovian_hjm::carry_scaled_covariance(size_t from, size_t kt, double tau_t, double* c) const
{
    size_t const  F   = number_of_factors(), stride = interval_stride();
    double const* rho = parameter_->correlation().data();
    for (size_t l = from; l <= kt; ++l)
    {
        double const tau = l < kt ? intervals_[l * stride] : tau_t;
        if (!(tau > 0.0))
            continue;
        hjm::scaled_covariance_interval(c, tau, volatilities_row(l), decays_row(l), rho, F);
    }
    for (size_t i = 0; i < F; ++i)
        for (size_t j = 0; j < i; ++j)
            c[j * F + i] = c[i * F + j];
}

// scaled_covariance in reverse from the adjoint `a` of its F x F result (folded into the lower triangle here): the
// speeds per parameter row (`touched` set), the volatilities and the correlation. The sums are recomputed forward.
void model_markovian_hjm::scaled_covariance_aad(double* a, size_t kt, double tau_t, double* speeds, double* touched,
                                                double* adjoints) const
{
    size_t const F = number_of_factors(), stride = interval_stride();
    for (size_t i = 0; i < F; ++i)
        for (size_t j = 0; j < i; ++j)
        {
            a[i * F + j] += a[j * F + i];
            a[j * F + i] = 0.0;
        }
    if (hjm::negligible(a, F * F))
        return;
    double const* rho = parameter_->correlation().data();
    // starts[l]: C~ at the start of interval l.
    hjm::scratch s((kt + 2) * F * F + F * F + F);
    double*      starts      = s.data();
    double*      rho_bar     = s.data((kt + 2) * F * F);
    double*      sigma_bar   = rho_bar + F * F;
    auto const   interval_of = [&](size_t l) { return l < kt ? intervals_[l * stride] : tau_t; };
    for (size_t l = 0; l <= kt; ++l)
    {
        std::copy_n(starts + l * F * F, F * F, starts + (l + 1) * F * F);
        double const tau = interval_of(l);
        if (!(tau > 0.0))
            continue;
        hjm::scaled_covariance_interval(starts + (l + 1) * F * F, tau, volatilities_row(l), decays_row(l), rho, F);
    }
    for (size_t l = kt + 1; l-- > 0;)
    {
        double const tau = interval_of(l);
        if (!(tau > 0.0))
            continue;
        double const* sigma  = volatilities_row(l);
        double const* lambda = decays_row(l);
        double const* c      = starts + l * F * F;
        size_t const  r      = decays_row_index(l);
        std::fill_n(sigma_bar, F, 0.0);
        for (size_t i = 0; i < F; ++i)
            for (size_t j = 0; j <= i; ++j)
            {
                double const x = tau * (lambda[i] + lambda[j]), e = std::exp(-x), phi = hjm::phi(-x);
                double const w = a[i * F + j], q = sigma[i] * sigma[j] * rho[i * F + j];
                double const speed = -tau * (e * c[i * F + j] + q * tau * hjm::psi(-x)) * w;
                speeds[r * F + i] += speed;
                speeds[r * F + j] += speed;
                sigma_bar[i] += sigma[j] * rho[i * F + j] * tau * phi * w;
                sigma_bar[j] += sigma[i] * rho[i * F + j] * tau * phi * w;
                rho_bar[i * F + j] += sigma[i] * sigma[j] * tau * phi * w;
                a[i * F + j] = e * w;
            }
        touched[r] = 1.0;
        parameter_->volatility_aad(vector<double>(sigma_bar, F), volatilities_row_index(l), adjoints);
    }
    if (F > 1)  // one factor has no correlation
        parameter_->correlation_aad(matrix<double>(rho_bar, F, F), adjoints);
}
}  // namespace quvira
