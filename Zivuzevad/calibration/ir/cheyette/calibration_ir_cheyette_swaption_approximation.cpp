/*
 * Prices the Cheyette swaption in closed form by a displaced-diffusion approximation.
 * rate_in_state rebuilds the discount factors from the first factor's integral decays at a state x
 * and variance c, and returns the swap rate on them. value_approxitmation walks the dates in
 * order, solving at each one for the state that reproduces today's rate and accumulating weighted
 * skew and variance sums. It then prices every strike with Black.
 */
#include <cmath>
#include <vector>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Util/black_scholes.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption_internal.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
using cheyette_swaption_details::file;

namespace
{
// The swap rate S(x) on D_j = P_j exp(-x I_j - c I_j^2 / 2), with its central differences at x.
struct rate_in_state
{
    interest_rate_swap const&  swap;
    std::vector<double> const& I;
    double                     c;
    // D is scratch that every call overwrites, which is why operator() is not const.
    std::vector<double>        D;

    double operator()(double x)
    {
        auto const& P = swap.dfs();
        for (size_t j = 0; j < P.size(); ++j)
            D[j] = P[j] * std::exp(-x * I[j] - 0.5 * c * I[j] * I[j]);
        return swap.swap_rate(D);
    }
};

void fail(int line, std::string const& message)
{
    details::check_fail("value_approxitmation", file, line, message);
}
}  // namespace

void calibration_ir_cheyette_swaption::value_approxitmation(std::vector<double>& out,
                                                            std::shared_ptr<model_cheyette const> const& model,
                                                            std::vector<datetime> const& dates) const
{
    auto const&         swap = *swaption_->swap();
    auto const&         hjm  = *model->hjm_model();
    std::vector<double> I(swap.all_dates().size());
    for (size_t j = 0; j < I.size(); ++j)
    {
        vector<double> view(&I[j], 1);
        hjm.integral_decay(swap.all_dates()[j], view);
    }
    datetime const T   = swap.expiry();
    double const   T_d = swap.expiry_double();
    double const   s   = model->signed_average_skew(T);
    double const   v   = model->average_volatility(T);
    double const   S0  = swap.swap_rate();
    if (!(s > 0.0) || !std::isfinite(s))  // a displaced diffusion has no negative skew
        fail(__LINE__, make_check_message("the average skew at the expiry must be finite and positive, got ", s));
    auto const& day_count = *model->parameter().parameters()->day_convention();

    datetime       previous = model->valuation_date();
    double         Q = 0.0, Y = 0.0, N1 = 0.0, W = 0.0;
    matrix<double> covariance(1, 1);
    for (auto const& d : dates)
    {
        // Skipped dates do not advance previous, so the first date that is used measures its
        // period from the valuation date.
        if (!(model->valuation_date() < d))
            continue;
        if (T < d)
            fail(__LINE__, make_check_message("date ", d.to_string(), " lies after the expiry ", T.to_string()));
        hjm.states_variable_covariance(d, covariance);
        // c is the first state's variance at date d, the covariance's (0,0) entry.
        rate_in_state S{swap, I, covariance(0, 0), std::vector<double>(I.size())};
        double        x = 0.0;
        int           steps = 0;
        // Newton's method from x = 0 runs until the rate is within 1e-10 of today's rate, using a
        // central-difference slope with half-width 1e-6.
        for (double value = S(x); std::abs(value - S0) >= 1e-10; value = S(x))
        {
            if (++steps > 100 || !std::isfinite(value))
                fail(__LINE__, make_check_message("no state reproduces the forward swap rate at ", d.to_string()));
            x -= (value - S0) / ((S(x + 1e-6) - S(x - 1e-6)) / 2e-6);
        }
        // The rate and its derivatives at the state found.
        double const rate = S(x), up = S(x + 1e-6), down = S(x - 1e-6);
        // second is the central second difference with step h = 1e-6, divided by h^2 = 1e-12.
        double const first = (up - down) / 2e-6, second = (up + down - 2.0 * rate) / 1e-12;
        if (!(first != 0.0))
            fail(__LINE__, make_check_message("the swap rate does not move with the state at ", d.to_string()));
        // tau covers the period from the previous used date to d, in the parameters' day count.
        double const tau = day_count.fraction(previous, d);
        previous         = d;
        double const u     = 1.0 + s * x;
        // sigma multiplies the rate's slope by the local volatility v (1 + s x) / s and divides by
        // the rate, giving a relative volatility of the swap rate.
        double const sigma = u * first * (v / s) / rate;
        double const A     = rate * second / (first * first) + rate * s / (u * first);
        Q += sigma * sigma * tau;
        // The weights grow with later dates. For example, two dates with tau = 1 and sigma^2 = 1
        // give Q = 1 then 2, and Y = 1 then 3. W is then 4, so the second date's A counts three
        // times as much as the first's.
        Y += Q * sigma * sigma;
        N1 += tau * A * Y;
        W += tau * Y;
    }
    // W stays 0 when no date passed the filter.
    if (!(W > 0.0))
        fail(__LINE__, "no date after the valuation date to average over");

    double const b         = N1 / W;
    // b^2 Q / T turns the accumulated relative variance into the displaced diffusion's volatility
    // over the expiry.
    double const sigma_eff = std::sqrt(b * b * Q / T_d);
    // Displacing by S0 (1 - b) / b moves both the forward and the strike. For example, S0 = 0.03
    // and b = 0.5 give F = 0.06, and a strike of 0.02 becomes 0.05.
    double const F         = S0 / b;
    double const side      = swaption_->is_call() ? 1.0 : -1.0;
    // out is extended rather than cleared, so earlier entries stay in front.
    out.reserve(out.size() + swaption_->strikes().size());
    for (double const K : swaption_->strikes())
    {
        double const shifted = K + (1.0 - b) * S0 / b;
        double const p       = black_scholes::price(F, shifted, T_d, sigma_eff, swap.annuity(), side);
        out.push_back(swap.implied_volatility(p, K, side));
    }
}
}  // namespace quvira
