#include <algorithm>
#include <cmath>

#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/models/mm_integral.h"
#include "Zivuzevad/models/path_kernels.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

// Fast mean reversion over long horizons: the states x grow like exp(speed t) while bond prices need
// (I(T) - I(t)) x ~ exp(-speed t) x, and the scheme's constants are differences of table entries of size
// exp(speed t). The scaled states z = D (x + C I) are the short rate's parts less the initial forward, of order
// one at any speed; every constant of their scheme is summed from the parameters in positive pieces.
namespace quvira
{
void model_markovian_hjm::scaled_integral_to(integral_pivot const& t, double const* decay_t, datetime const& T,
                                             double* u) const
{
    size_t const  F = number_of_factors();
    hjm::scratch  s(2 * F);
    double*       phi_t  = s.data();
    double*       phi_T  = s.data(F);
    size_t const  kT     = date_offset(T);
    double const  tau_T  = T > model_dates_[kT] ? fraction(model_dates_[kT], T) : 0.0;
    double const  length = kT == t.k ? tau_T - t.tau : tau_T;
    double const* lt = decays_row(t.k), *lT = decays_row(kT);
    for (size_t f = 0; f < F; ++f)
    {
        phi_t[f] = hjm::phi(-t.rest * lt[f]);
        phi_T[f] = hjm::phi(-length * lT[f]);
    }
    integral_between(t, decay_t, phi_t, kT, tau_T, phi_T, u, true);
}

// Step k (simulation dates k-1 to k) in scaled states, with r = D_k / D_k-1:
//   z_k = r z_k-1 + r (Y~_k-1 d) - a (rho w) - a zeta,
//   discounting_k = discounting_k-1 + (w' rho w + d' Y~_k-1 d) / 2 + d' z_k-1 + w' zeta,
//   Y~_k = r Y~_k-1 r + (a a') o rho,
// the x scheme's step rewritten for z = D (x + Y I), Y~ = D Y D. a^2 sums sigma^2 (D_k / D_l+1)^2 tau phi(-2 speed
// tau) over the step's intervals l, d the step's integral of D / D_k-1.
void model_markovian_hjm::fill_scaled_steps()
{
    scaled_steps_.clear();
    if (!scaled_states_)
        return;
    size_t const  F = number_of_factors(), S = simulation_dates_.size(), n = scaled_stride();
    size_t const  stride = interval_stride();
    double const* rho    = parameter_->correlation().data();
    scaled_steps_.assign(S * n, 0.0);
    bool const   mend = paths_only_;
    hjm::scratch s(F);
    double*      mm = s.data();  // (D_k mm_k)^2
    for (size_t k = 0; k < S; ++k)
    {
        double*      r  = scaled_steps_.data() + k * n;
        double*      d  = r + F;
        double*      a  = r + 2 * F;
        double*      w  = r + 3 * F;
        double*      y  = r + 4 * F;
        size_t const m  = simulation_index_[k];
        size_t const m0 = k > 0 ? simulation_index_[k - 1] : 0;  // before the first date: from the valuation date
        std::fill_n(r, F, 1.0);  // D_k / D_l+1 on the way back, D_k / D_k-1 at the end
        std::fill_n(mm, F, 0.0);
        for (size_t l = m; l-- > m0;)
        {
            double const  tau    = intervals_[l * stride];
            double const* sigma  = volatilities_row(l);
            double const* lambda = decays_row(l);
            for (size_t f = 0; f < F; ++f)
            {
                a[f] += sigma[f] * sigma[f] * (r[f] * r[f]) * tau * hjm::phi(-2.0 * tau * lambda[f]);
                r[f] *= std::exp(-tau * lambda[f]);
                if (mend)
                    mm[f] += sigma[f] * sigma[f] * (r[f] * r[f]) *
                             hjm::mm_integral(tau, lambda[f], integral_decay_(l, f), decay_(l, f));
            }
        }
        for (size_t f = 0; f < F; ++f)
        {
            a[f] = std::sqrt(a[f]);
            // Where the running totals of the variances overflowed: sv = D_k sv / D_k and mm likewise.
            double const D_k = decay_(m, f);
            if (mend && !std::isfinite(incremental_volatility_sv_(k, f)))
                incremental_volatility_sv_(k, f) = a[f] / D_k;
            if (mend && !std::isfinite(incremental_volatility_mm_(k, f)))
                incremental_volatility_mm_(k, f) = std::sqrt(mm[f]) / D_k;
        }
        double const* y0 = k > 0 ? y - n : nullptr;
        if (k > 0)
        {
            integral_pivot const start{m0, 0.0, rest_of_interval(m0, 0.0), true};
            double const*        phis = intervals_.data() + m0 * stride + 1;
            integral_between(start, decay_.data() + m0 * F, phis, m, 0.0, phis, d, true);
            incremental_volatility_gap(k, simulation_dates_[k], w);
            for (size_t f = 0; f < F; ++f)
                w[f] = -w[f];
        }
        for (size_t i = 0; i < F; ++i)
            for (size_t j = 0; j < F; ++j)
                y[i * F + j] = (y0 ? r[i] * y0[i * F + j] * r[j] : 0.0) + a[i] * rho[i * F + j] * a[j];
    }
}

// u = (I(T) - I(t)) / D(t) and q = u' D(t) C(t) D(t) u, the covariance carried from the last simulation date on or
// before t (from zero at the first model date before the first simulation date), as the tables carry C.
double model_markovian_hjm::scaled_bond_exponent(datetime const& t, datetime const& T, double* u) const
{
    size_t const         F = number_of_factors();
    hjm::scratch         s(F * F + 3 * F);
    double*              c       = s.data();
    double*              decay_t = s.data(F * F);
    size_t const         kt      = date_offset(t);
    double const         tau     = t > model_dates_[kt] ? fraction(model_dates_[kt], t) : 0.0;
    integral_pivot const pv      = relative_pivot(kt, tau, decay_t);
    if (T >= t)
        scaled_integral_to(pv, decay_t, T, u);
    else
    {
        vector<double> It = s.vector_view(F * F + F, F), IT = s.vector_view(F * F + 2 * F, F);
        integral_decay(t, It);
        integral_decay(T, IT);
        for (size_t f = 0; f < F; ++f)
            u[f] = (IT[f] - It[f]) / decay_t[f];
    }

    auto const after = std::upper_bound(simulation_index_.begin(), simulation_index_.end(), kt);
    if (after == simulation_index_.begin())
        scaled_covariance(kt, tau, c);
    else
    {
        size_t const k = static_cast<size_t>(after - simulation_index_.begin()) - 1;
        std::copy_n(scaled_steps_.data() + k * scaled_stride() + 4 * F, F * F, c);
        carry_scaled_covariance(simulation_index_[k], kt, tau, c);
    }
    return hjm::quadratic_form(u, c, u, F);
}
}  // namespace quvira
