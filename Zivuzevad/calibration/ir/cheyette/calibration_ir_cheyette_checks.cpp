/*
 * Checks the inputs of a Cheyette fit, reads the market volatilities into the layout the residuals
 * use, and derives the starting skews. `check_arguments` runs first. `read_market` then gives each
 * target a start offset in one flat residual vector, a volatility per strike and a weight per
 * strike. `skew_estimates` relies on those weights to choose which targets get a skew. Every
 * failure goes through `fail`, so each message is reported under "calibrate".
 */
#include <algorithm>
#include <cmath>
#include <numeric>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_internal.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption.h"
#include "Zivuzevad/calibration/settings/calibration_cheyette_settings.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira::cheyette_calibration
{
void fail(int line, std::string const& message)
{
    details::check_fail("calibrate", file, line, message);
}

// Produces text such as "target 2 (expiry ...)", which names a target in messages by its index and
// expiry.
std::string target_name(targets const& swaptions, size_t i)
{
    return make_check_message("target ", i, " (expiry ", swaptions[i]->expiry().to_string(), ")");
}

void check_arguments(targets const& swaptions, std::shared_ptr<ir_volatility_surface const> const& surface,
                     std::shared_ptr<calibration_cheyette_settings const> const& settings,
                     std::shared_ptr<parameter_markovian_hjm const> const&       parameters)
{
    if (!surface)
        fail(__LINE__, "the volatility surface is null!");
    if (!settings)
        fail(__LINE__, "calibration settings are null!");
    if (!parameters)
        fail(__LINE__, "the starting HJM parameters are null!");
    // The bounds are checked here, before any mapping into solver coordinates uses them.
    hjm_calibration::check_bounds("calibrate", file, __LINE__, "decay bounds", settings->decay_bounds());
    hjm_calibration::check_bounds("calibrate", file, __LINE__, "volatility bounds", settings->volatility_bounds());
    hjm_calibration::check_bounds("calibrate", file, __LINE__, "skew bounds", settings->skew_bounds());
    if (settings->max_iterations() < 0)
        fail(__LINE__, make_check_message("max_iterations must not be negative, got ", settings->max_iterations()));
    if (parameters->number_of_factors() != 1)
        fail(__LINE__, make_check_message("the Cheyette calibration fits one factor, the HJM parameters have ",
                                          parameters->number_of_factors()));
    if (swaptions.empty())
        fail(__LINE__, "the targets configuration built no targets to calibrate");
    // The test is written as a negation so that NaN, for which >= is false, is rejected as well.
    if (!(settings->tolerance() >= 0.0) || !std::isfinite(settings->tolerance()))
        fail(__LINE__, make_check_message("tolerance must be a finite number of at least 0, got ", settings->tolerance()));
    for (size_t i = 0; i < swaptions.size(); ++i)
    {
        auto const& strikes = swaptions[i]->swaptions()->strikes();
        if (strikes.empty())
            fail(__LINE__, make_check_message(target_name(swaptions, i), " has no strikes to fit"));
        for (double const K : strikes)
            if (!std::isfinite(K))
                fail(__LINE__, make_check_message("the strikes of ", target_name(swaptions, i), " must be finite, got ", K));
    }
}

market_quotes read_market(targets const& swaptions, std::shared_ptr<ir_volatility_surface const> const& surface)
{
    market_quotes market;
    for (size_t i = 0; i < swaptions.size(); ++i)
    {
        auto const&         swap = *swaptions[i]->swaptions()->swap();
        std::vector<double> sigma, weight;
        // Because previous starts at 0, |0/s - 1| = 1 for the first strike, so the first strike
        // always has weight 1.
        double              previous = 0.0;
        // This records where the target's residuals start. Targets with 3 and 5 strikes get
        // offsets 0 and 3, and residuals ends at 8.
        market.offsets.push_back(market.residuals);
        for (double const K : swaptions[i]->swaptions()->strikes())
        {
            double const s = swap.implied_volatility(surface, K);
            // The negated test also rejects NaN. A positive s is needed because it divides in the
            // weight test below.
            if (!(s > 0.0) || !std::isfinite(s))
                fail(__LINE__, make_check_message("the market volatility at strike ", K, " of ", target_name(swaptions, i),
                                                  " must be a positive finite number, got ", s));
            sigma.push_back(s);
            // A volatility within a relative 1e-4 of the previous strike's gets weight 0. For
            // example, 0.2 followed by 0.20001 gives |0.99995 - 1| = 5e-5, so the weight is 0.
            weight.push_back(std::abs(previous / s - 1.0) < 0.0001 ? 0.0 : 1.0);
            previous = s;
        }
        market.residuals += sigma.size();
        market.volatilities.push_back(std::move(sigma));
        market.weights.push_back(std::move(weight));
    }
    return market;
}

std::vector<double> skew_estimates(targets const& swaptions, market_quotes const& market,
                                   parameter_markovian_hjm const& parameters)
{
    auto const& dates = parameters.volatilities_dates();
    // Every expiry is checked before any skew is computed.
    for (size_t i = 0; i < swaptions.size(); ++i)
        if (std::find(dates.begin(), dates.end(), swaptions[i]->expiry()) == dates.end())
            fail(__LINE__, make_check_message("the expiry of ", target_name(swaptions, i),
                                              " is not a volatility date of the HJM parameters"));
    std::vector<double> skews;
    for (size_t i = 0; i < swaptions.size(); ++i)
    {
        std::vector<double> const& w = market.weights[i];
        // A weight sum of at most 1 means only the first strike counts, for example weights {1, 0,
        // 0}. Such a target has no slope and gets no skew.
        if (std::accumulate(w.begin(), w.end(), 0.0) <= 1.0)
            continue;
        std::vector<double> const& sigma   = market.volatilities[i];
        std::vector<double> const& strikes = swaptions[i]->swaptions()->strikes();
        // This is the relative slope between the end strikes. Volatilities 0.25 and 0.20 at
        // strikes 0.01 and 0.05 give 2 * 0.05 / (0.25 * -0.04) = -10.
        double const skew = 2.0 * (sigma.front() - sigma.back()) / (sigma.front() * (strikes.front() - strikes.back()));
        // The skew is zero when the end volatilities are equal even though middle strikes differ.
        // It is infinite when the first and last strikes are equal.
        if (!std::isfinite(skew) || skew == 0.0)
            fail(__LINE__, make_check_message("the starting skew of ", target_name(swaptions, i), " is ", skew,
                                              ": its first and last strikes ", strikes.front(), " and ", strikes.back(),
                                              " have market volatilities ", sigma.front(), " and ", sigma.back()));
        skews.push_back(skew);
    }
    if (skews.empty())
        fail(__LINE__, "no target is quoted at two different volatilities: there is no skew to start from");
    // The skews are placed on the first volatility dates, one per date, so there cannot be more
    // skews than dates.
    if (skews.size() > dates.size())
        fail(__LINE__, make_check_message(skews.size(), " targets give a starting skew but the HJM parameters have only ",
                                          dates.size(), " volatility dates to put them on"));
    return skews;
}

}  // namespace quvira::cheyette_calibration
