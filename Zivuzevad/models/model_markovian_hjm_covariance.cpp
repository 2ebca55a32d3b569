#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/check_message.h"
#include "Math/cholesky_decomposition.h"
#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
// C itself grows like exp(2 speed t) and leaves the doubles from 2 speed t near 709 on: on calibration-mode models,
// whose fill() does not refuse, and on any model past its last model date. Refused rather than handed out; the
// pricers read the step, or its scaled forms, themselves.
void model_markovian_hjm::states_variable_covariance(datetime const& t, matrix<double>& out) const
{
    size_t const k = date_offset(t);
    states_variable_covariance_step(t, k, out);
    size_t const F   = number_of_factors();
    size_t       bad = 0;
    while (bad < F * F && std::isfinite(out.data()[bad]))
        ++bad;
    if (bad == F * F)
        return;
    // A pair's entry is put down to the faster of its two factors, by their speed x time at t.
    std::vector<double> const speed_time = speed_times();
    double const              tau        = model_dates_[k] < t ? fraction(model_dates_[k], t) : 0.0;
    auto const                at_t       = [&](size_t f) {
        return speed_time[k * F + f] + (model_type() == MEAN_REVERSION_SPEED ? tau * decays_row(k)[f] : 0.0);
    };
    size_t const f = at_t(bad / F) < at_t(bad % F) ? bad % F : bad / F;
    details::check_fail("states_variable_covariance", hjm::model_file, __LINE__,
                        make_check_message("the state covariance at ", t.to_string(), " is not finite for factor ", f,
                                           ", whose speed x time there is ", at_t(f),
                                           ": C grows like exp(2 speed t), beyond the doubles from 2 speed t near 709 "
                                           "on; the pricers' scaled forms keep D C D finite: decompose from the date "
                                           "(calibration mode), conditional_price on states or on the PDE grid"));
}

void model_markovian_hjm::states_variable_covariance_step(datetime const& t, size_t k, matrix<double>& out) const
{
    size_t const F = number_of_factors();
    hjm::prepare_output(out, F, F);
    std::copy_n(states_variable_covariance_.data() + k * F * F, F * F, out.data());
    if (!(t > model_dates_[k]))
        return;
    double const tau   = fraction(model_dates_[k], t);
    size_t const pairs = F * (F + 1) / 2;
    hjm::scratch s(2 * pairs);
    if (model_type() == MEAN_REVERSION_SPEED)
        hjm::pair_exponents(tau, decays_row(k), F, s.data(), s.data(pairs));
    add_covariance_increment(k, tau, s.data(pairs), out.data());
}

// c (the slice of model date k) gains the increment of the tau years after t_k, phi of the pairs' exponents
// read for speeds only; the upper triangle mirrors the lower one.
void model_markovian_hjm::add_covariance_increment(size_t k, double tau, double const* phi, double* c) const
{
    size_t const  F      = number_of_factors();
    double const* sigma  = volatilities_row(k);
    double const* rho    = parameter_->correlation().data();
    int const     type   = model_type();
    if (type == MEAN_REVERSION_SPEED)
    {
        double const* D = decay_.data() + k * F;
        for (size_t i = 0, p = 0; i < F; ++i)
            for (size_t j = 0; j <= i; ++j, ++p)
                c[i * F + j] += (sigma[i] / D[i]) * tau * phi[p] * rho[i * F + j] * sigma[j] / D[j];
    }
    else if (type == PIECEWISE_DECAY)
    {
        for (size_t i = 0; i < F; ++i)
            for (size_t j = 0; j <= i; ++j)
                c[i * F + j] += tau * sigma[i] * rho[i * F + j] * sigma[j];
    }
    for (size_t i = 0; i < F; ++i)
        for (size_t j = 0; j < i; ++j)
            c[j * F + i] = c[i * F + j];
}

// Factors without variance (the first model date, a zero volatility) get zero rows and columns and
// the others are factored among themselves; anything else that is not positive definite would hand out
// meaningless loadings, so it is refused.
void model_markovian_hjm::states_variable_cholesky(datetime const& t, matrix<double>& out) const
{
    states_variable_covariance_step(t, date_offset(t), out);
    factor_covariance(t, out.data());
}

void model_markovian_hjm::factor_covariance(datetime const& t, double* c) const
{
    size_t const F = number_of_factors();

    size_t n        = 0;
    bool   factored = true;
    for (size_t i = 0; i < F; ++i)
    {
        if (c[i * F + i] != 0.0)
            ++n;
        else
            for (size_t j = 0; j < F; ++j)
                factored = factored && c[i * F + j] == 0.0 && c[j * F + i] == 0.0;
    }
    // Calls f(a, b, i, j) for the active factors i (position a among them) and j (position b).
    auto const for_each_active_pair = [&](auto f) {
        for (size_t i = 0, a = 0; i < F; ++i)
        {
            if (c[i * F + i] == 0.0)
                continue;
            for (size_t j = 0, b = 0; j < F; ++j)
                if (c[j * F + j] != 0.0)
                    f(a, b++, i, j);
            ++a;
        }
    };

    hjm::scratch s(n * n);
    double*      active = s.data();
    for_each_active_pair([&](size_t a, size_t b, size_t i, size_t j) { active[a * n + b] = c[i * F + j]; });
    if (factored && n == 1)
    {
        factored  = active[0] > 0.0 && std::isfinite(active[0]);
        active[0] = std::sqrt(active[0]);
    }
    else if (factored && n > 1)
        factored = cholesky_decomposition(active, n, static_cast<int>(cholesky_decomposition_type::L));
    if (!factored)
        details::check_fail("states_variable_cholesky", hjm::model_file, __LINE__,
                            make_check_message("the state covariance at ", t.to_string(),
                                               " is not positive definite; check the correlation and volatilities"));
    // The inactive rows and columns are zero already; the factor goes back in place, upper part zero.
    for_each_active_pair([&](size_t a, size_t b, size_t i, size_t j) { c[i * F + j] = b <= a ? active[a * n + b] : 0.0; });
}
}  // namespace quvira
