#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"

namespace quvira
{
class calibration_hjm_settings;
class calibration_ir_hjm_swaption;
class hjm_swaption_record;
class model_markovian_hjm;
class parameter_markovian_hjm;
}  // namespace quvira

namespace quvira::hjm_calibration
{
// One weighted volatility unit of misfit: the residual of a target is weight x (market - model).
inline constexpr double weight = 1e6;

// What the residual function of a fit works on. The fit owns all of it; the targets fitted are the first
// model_volatilities.size() (= the rows of roots), each starting its boundary search from its root row.
struct objective
{
    std::vector<std::shared_ptr<calibration_ir_hjm_swaption const>> const& targets;
    std::vector<double> const&                                             strikes;  // empty: the swap rates
    std::vector<double> const&                                             market;
    calibration_hjm_settings const&                                        settings;
    parameter_markovian_hjm&                                               parameter;
    model_markovian_hjm&                                                   model;
    matrix<double>&                                                        roots;
    std::vector<double>&                                                   model_volatilities;
    std::vector<double>*                                                   evaluated    = nullptr;  // last residual point
    size_t                                                                 adjoint_size = 0;
    // One per fitted target, written by the residuals and read by the Jacobian at the same point; null: the
    // Jacobian refills the model and prices each target's gradient afresh.
    std::vector<hjm_swaption_record>*                                      records = nullptr;

    double strike(size_t i) const;
    // Writes x into the parameter set, refills the model, prices the fitted targets in the parallel loop and
    // appends the Tikhonov terms (with the settings' flag). out has fitted targets + terms entries.
    void residuals(vector<double> const& x, vector<double>& out) const;
    // d residuals / dx into J (fitted targets + terms rows): the targets' rows in reverse mode from the
    // volatilities and roots (and records) that the residual evaluation at this same x left (checked), each with
    // its own adjoint array, then the Tikhonov rows. The target rows are written whole.
    void jacobian(vector<double> const& x, matrix<double>& J) const;
};

// P's state parameters from offset 0 of an adjoint array, the model's after them (each only when not yet
// assigned); returns the array's length.
size_t assign_adjoint_offsets(parameter_markovian_hjm& P, model_markovian_hjm& model);
}  // namespace quvira::hjm_calibration
