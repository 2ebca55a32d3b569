/*
 * Helpers shared by the HJM calibration tests. They build target configurations, settings,
 * correlation matrices and constant truth parameter sets, and turn a model into a market surface
 * of its own at-the-money normal volatilities. They also take central differences of a target's
 * price in every state parameter, and check that a computation gives identical bits across
 * parallel back ends. The usual chain is truth, then a model on it, then model_surface, which
 * gives quotes a fit can reproduce exactly. bumped_price changes P and refills the model between
 * calls, then undoes both, so price_differences hands them back as it found them.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Core/smp_tools.h"
#include "Market/ir_volatility_function.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "calibration_access.h"
#include "calibration_fixture.h"

namespace quvira::calibration_test
{
// Keeps the order of the texts; an empty list gives an empty vector.
inline std::vector<tenor> tenors(std::vector<char const*> const& texts)
{
    std::vector<tenor> out;
    for (char const* t : texts)
        out.emplace_back(t);
    return out;
}

// Annual caplets, co-terminal swaptions and CMS-tenor swaptions on the given expiries.
inline std::shared_ptr<calibration_ir_targets_configuration const> all_kinds(std::vector<char const*> const& expiries,
                                                                              char const* coterminal,
                                                                              std::vector<char const*> const& cms)
{
    return std::make_shared<calibration_ir_targets_configuration const>(
        tenor("1Y"), tenors(expiries), tenor(coterminal), tenors(cms), std::vector<std::vector<double>>{}, true, true,
        true);
}

// Defaults chosen so that designated initialisers change only what a test names. For example,
// settings_of({.factors = 2}) keeps 100 iterations, a tolerance of 1e-14, decays within [0, 0.1]
// and volatilities within [0.001, 0.03].
struct settings_choice
{
    size_t factors            = 1;
    bool   debug              = false;
    int    max_iterations     = 100;
    bool   correlation        = false;
    double tolerance          = 1e-14;
    double regularization     = 100.0;
    bool   regularize         = true;
    bool   all_targets        = true;
    std::vector<double> vols  = {0.001, 0.03};
    std::vector<double> decay = {0.0, 0.1};
    parameter_markovian_hjm_type type = MEAN_REVERSION_SPEED;
};

inline std::shared_ptr<calibration_hjm_settings const> settings_of(settings_choice const& c)
{
    // The argument order must follow the settings constructor; the seventh argument is false for
    // every choice.
    return std::make_shared<calibration_hjm_settings const>(c.factors, c.vols, c.decay, c.type, c.debug,
                                                            c.max_iterations, false, c.correlation, c.tolerance,
                                                            c.regularization, c.regularize, c.all_targets);
}

// Fills every entry with rho and then sets the diagonal to one: correlation_of(2, -0.6) gives [[1,
// -0.6], [-0.6, 1]], and n = 1 gives [[1]] whatever rho is.
inline matrix<double> correlation_of(size_t n, double rho)
{
    matrix<double> c(n, n, rho);
    for (size_t i = 0; i < n; ++i)
        c(i, i) = 1.0;
    return c;
}

// The at-the-money normal volatilities of a calibration's targets in a model, as a surface keyed by the
// targets' (expiry, end).
inline std::shared_ptr<ir_volatility_surface const> model_surface(calibration_ir_hjm const& calibration,
                                                                  model_markovian_hjm const& model)
{
    // Keyed by the raw values of the expiry and end dates; two targets on the same dates would
    // leave the later one's volatility.
    std::map<std::pair<double, double>, double> vols;
    for (auto const& t : calibration.swaptions())
    {
        vector<double> x(model.number_of_factors());
        // The root starts at zero in every factor and is searched at the swap rate;
        // implied_volatility then starts from it.
        t->initial_root(x, t->swap_rate(), model);
        vols[{t->swaption()->expiry().value(), t->swaption()->end().value()}] =
            t->implied_volatility(t->swap_rate(), model, x, 50, 1e-14);
    }
    // The lambda holds its own copy of the map, so the surface outlives this call. It ignores the
    // strike, and map::at throws for any (expiry, end) that is not one of the targets.
    return std::make_shared<ir_volatility_function const>(
        valuation, [vols](datetime const& expiry, datetime const& end, double) {
            return vols.at({expiry.value(), end.value()});
        });
}

// A target's price after moving state parameter k of P by h (the boundary searched afresh, tightly); P and the
// model built on it are restored after.
inline double bumped_price(parameter_markovian_hjm& P, model_markovian_hjm& model, calibration_ir_hjm_swaption const& t,
                           double K, size_t k, double h)
{
    // All state parameters are read, entry k is moved and the whole set is written back; fill()
    // must follow so that the model prices with the moved set.
    std::vector<double> state(P.state_parameters_size());
    P.get_state_parameters(state.data());
    state[k] += h;
    P.set_state_parameters(state.data());
    model.fill();
    size_t const   F = model.number_of_factors();
    vector<double> x(F), g(F);
    // The exercise boundary is searched afresh for each bump, so the difference includes its move.
    t.initial_root(x, K, model);
    double const price = t.value(K, model, x, g, 50, 1e-15);
    // Undoing the bump and refilling leaves P and the model ready for the opposite bump and the
    // next k.
    state[k] -= h;
    P.set_state_parameters(state.data());
    model.fill();
    return price;
}

// Central differences of a target's price in every state parameter of P, and the largest in magnitude.
struct price_differences
{
    std::vector<double> fd;
    double              scale = 0.0;

    price_differences(parameter_markovian_hjm& P, model_markovian_hjm& model, calibration_ir_hjm_swaption const& t,
                      double K)
        : fd(P.state_parameters_size())
    {
        for (size_t k = 0; k < fd.size(); ++k)
        {
            // An absolute step of 1e-6 in every parameter, whatever its size; the central
            // difference's error falls as h squared.
            double const h = 1e-6;
            fd[k]          = (bumped_price(P, model, t, K, k, h) - bumped_price(P, model, t, K, k, -h)) / (2 * h);
            // Callers scale their tolerance by this largest magnitude; it stays zero if every
            // difference is zero.
            scale          = std::max(scale, std::abs(fd[k]));
        }
    }
};

// A parameter set of constant speeds and volatilities on one date beyond every target.
inline std::unique_ptr<parameter_markovian_hjm> truth(std::vector<double> const& speeds,
                                                      std::vector<double> const& volatilities, double rho)
{
    // A single row makes speeds and volatilities constant, and both date lists hold only the one
    // date 30 years out.
    size_t const   F = speeds.size();
    matrix<double> decays(1, F), vols(1, F);
    for (size_t k = 0; k < F; ++k)
    {
        decays(0, k) = speeds[k];
        vols(0, k)   = volatilities[k];
    }
    std::vector<datetime> const late{after(valuation, "30Y")};
    return std::make_unique<parameter_markovian_hjm>(decays, vols, correlation_of(F, rho), late, late, act365,
                                                     MEAN_REVERSION_SPEED);
}

// evaluate() run sequentially gives the bits that every back end must give with 1, 2 and 8 threads.
template <class Evaluate>
void expect_same_on_every_back_end(Evaluate const& evaluate)
{
    // The caller's back end and thread count are saved so that they can be put back after the nine
    // runs.
    auto&             api     = smp_tools_api::GetInstance();
    smp_backend const backend = api.GetBackend();
    int const         threads = api.GetNumberOfThreads();
    api.SetBackend(smp_backend::sequential);
    // The reference comes from a sequential run. EXPECT_EQ compares exactly, so each of the 3 back
    // ends times 3 thread counts must match it bit for bit.
    auto const expected = evaluate();
    for (auto const b : {smp_backend::sequential, smp_backend::std_thread, smp_backend::tbb})
        for (int const t : {1, 2, 8})
        {
            api.SetBackend(b);
            api.SetNumberOfThreads(t);
            EXPECT_EQ(evaluate(), expected) << static_cast<int>(b) << " " << t;
        }
    api.SetBackend(backend);
    api.SetNumberOfThreads(threads);
}
}  // namespace quvira::calibration_test
