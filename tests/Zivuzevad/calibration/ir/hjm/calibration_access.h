/*
 * Static forwarders that let tests call the private pricing steps of a swaption calibration target
 * and read private state of the HJM calibration. The boundary helpers rebuild the same per-call
 * objects (`swap_in_state`, `boundary_pieces`) that the target would set up itself, so each step
 * can be checked alone.
 */
#pragma once

#include <memory>
#include <vector>

#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption_internal.h"

namespace quvira
{
// The private steps of the calibration and of its targets, for tests only.
struct calibration_ir_hjm_swaption_access
{
    using target = calibration_ir_hjm_swaption;
    static double caplet_value(target const& t, double K, matrix<double> const& D) { return t.caplet_value(K, D); }
    static void   exercise_boundary(target const& t, vector<double>& x, vector<double>& g, matrix<double>& H, double K,
                                    matrix<double> const& D, size_t max_iterations, double tol)
    {
        // The swap is set up for strike K and decomposition D before the boundary search reads it.
        hjm_swaption_details::swap_in_state swap(*t.swaption(), K, D);
        t.exercise_boundary(swap, x, g, H, D, max_iterations, tol);
    }
    // The price at a boundary state x with the swap's gradient g there.
    static double value_from_boundary(target const& t, double K, matrix<double> const& D, vector<double> const& x,
                                      vector<double> const& g)
    {
        // Scratch storage sized from the number of dates in D and the state dimension; `pieces`
        // views this buffer, which outlives it inside the function.
        std::vector<double>                  storage(hjm_swaption_details::boundary_pieces::size(D.rows(), g.size()));
        hjm_swaption_details::boundary_pieces pieces(storage.data(), D.rows(), g.size());
        hjm_swaption_details::swap_in_state   swap(*t.swaption(), K, D);
        return t.price_at_boundary(K, D, swap, x, g, pieces);
    }
    static void caplet_value_aad(target const& t, double Y, double K, matrix<double> const& D, matrix<double>& Dbar)
    {
        t.caplet_value_aad(Y, K, D, Dbar);
    }
    static void value_from_boundary_aad(target const& t, double Y, double K, matrix<double> const& D,
                                        vector<double> const& x, vector<double> const& g, matrix<double>& Dbar)
    {
        t.value_from_boundary_aad(Y, K, D, x, g, Dbar);
    }
    static double volatility_of_price(target const& t, double price, double K) { return t.volatility_of_price(price, K); }
};

struct calibration_ir_hjm_access
{
    static std::vector<datetime> const& volatilities_dates(calibration_ir_hjm const& c) { return c.volatilities_dates_; }
    static std::vector<datetime> const& decays_dates(calibration_ir_hjm const& c) { return c.decays_dates_; }
    // Builds the starting parameter set the calibration would use, with the calibration's own day
    // count.
    static std::shared_ptr<parameter_markovian_hjm> initial_parameter(
        calibration_ir_hjm const& c, std::vector<double> const& volatilities, calibration_hjm_settings const& settings,
        matrix<double> const& correlation, std::shared_ptr<parameter_markovian_hjm const> const& initial)
    {
        return c.initial_parameter(volatilities, settings, correlation, c.day_count_, initial);
    }
};
}  // namespace quvira
