/*
 * Builds the model side of a Cheyette fit and maps the fit's unknowns onto the parameter's state
 * vector. model_side groups targets by expiry so that each distinct expiry keeps one law.
 * residuals refreshes a law only when its expiry's variance changes, then prices every target
 * against its shared law. unknowns records how many decays, volatilities and skews there are and
 * where the skews begin, which lets clamp_start read the state, move each unknown inside its
 * bounds and write the state back.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/check_message.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_internal.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption_internal.h"
#include "Zivuzevad/calibration/settings/calibration_cheyette_settings.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira::cheyette_calibration
{
model_side::model_side(targets const& swaptions, std::shared_ptr<model_cheyette const> model)
    : swaptions_(swaptions), model_(std::move(model))
{
    // Each law holds 2 * root_size - 1 weights and nodes, the same length values() allocates for
    // itself; with a root_size of 8 that is 15 of each.
    size_t const nodes = 2 * model_->root_size() - 1;
    for (auto const& target : swaptions_)
    {
        auto const same = [&](law const& l) { return l.expiry == target->expiry(); };
        auto const it   = std::find_if(laws_.begin(), laws_.end(), same);
        // When no law matches, the distance equals laws_.size() just before the push, so the index
        // names the law about to be appended; a repeated expiry reuses the earlier law's index.
        law_of_.push_back(static_cast<size_t>(it - laws_.begin()));
        // The variance starts as NaN, which compares unequal to every value, so the first
        // residuals call solves every law.
        if (it == laws_.end())
            laws_.push_back({target->expiry(), std::numeric_limits<double>::quiet_NaN(), vector<double>(nodes),
                             vector<double>(nodes)});
    }
}

void model_side::residuals(market_quotes const& market, vector<double>& out)
{
    for (law& l : laws_)
    {
        double const v = model_->variance(l.expiry);
        // An unchanged variance keeps the stored weights and nodes. When the mixture share is zero
        // the law is not solved but the variance is still recorded, because values() does not read
        // the law in that case.
        if (!(v == l.variance))
        {
            // A vanishing skew prices without the law (see mixture_share).
            if (cheyette_swaption_details::mixture_share(v) > 0.0)
                model_->density(l.weights, l.nodes, v);
            l.variance = v;
        }
    }
    for (size_t i = 0; i < swaptions_.size(); ++i)
    {
        auto const& target = *swaptions_[i];
        law const&  l      = laws_[law_of_[i]];
        target.values(volatilities_, *model_, l.weights, l.nodes);
        std::vector<double> const& sigma = market.volatilities[i];
        for (size_t j = 0; j < sigma.size(); ++j)
        {
            // The residual is in basis points of volatility, scaled by the strike's weight: a
            // market 0.0050 against a model 0.0048 at weight 1 gives 2.
            double const r = 10000.0 * market.weights[i][j] * (sigma[j] - volatilities_[j]);
            if (!std::isfinite(r))
                fail(__LINE__, make_check_message("the residual of strike ", target.swaptions()->strikes()[j], " of ",
                                                  target_name(swaptions_, i), " is not finite: market volatility ",
                                                  sigma[j], ", model volatility ", volatilities_[j]));
            // Target i's strikes fill consecutive slots from market.offsets[i], so out must
            // already reach past the last target's last strike.
            out[market.offsets[i] + j] = r;
        }
    }
}

// hjm_ counts decays plus volatilities, the leading block of unknowns; skew_offset_ is the size of
// the HJM state block, where the skews begin in the full state.
unknowns::unknowns(parameter_cheyette const& p, std::vector<double> const& decay_bounds,
                   std::vector<double> const& volatility_bounds, std::vector<double> const& skew_bounds)
    : decays_(p.parameters()->decays().size()),
      hjm_(decays_ + p.parameters()->volatilities().size()),
      skews_(p.skew_parameter().size()),
      skew_offset_(p.parameters()->state_parameters_size()),
      decay_(decay_bounds),
      volatility_(volatility_bounds),
      skew_(skew_bounds)
{
}

// Gives the same count as unknowns::size() without needing any bounds.
size_t number_of_unknowns(parameter_cheyette const& p)
{
    return p.parameters()->decays().size() + p.parameters()->volatilities().size() + p.skew_parameter().size();
}

std::vector<double> unknowns::state(parameter_cheyette const& p) const
{
    std::vector<double> state(p.state_parameters_size());
    p.get_state_parameters(state.data());
    return state;
}

void clamp_start(parameter_cheyette& p, calibration_cheyette_settings const& settings)
{
    // Unknown k sits at state index position(k): with 2 decays, 3 volatilities and an HJM state of
    // 10, unknown 6 is the second skew, at index 11.
    unknowns const      u(p, settings.decay_bounds(), settings.volatility_bounds(), settings.skew_bounds());
    std::vector<double> state = u.state(p);
    for (size_t k = 0; k < u.size(); ++k)
        state[u.position(k)] = hjm_calibration::clamp_inside(state[u.position(k)], u.bounds_of(k));
    p.set_state_parameters(state.data());
}
}  // namespace quvira::cheyette_calibration
