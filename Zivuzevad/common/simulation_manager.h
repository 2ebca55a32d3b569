#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Util/datetime.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class change_of_measure;
class diffusion;
class market_data;
class random_config;
class random_manager;
class states_variables;

// Drives a Monte-Carlo simulation of several diffusions on one set of correlated draws: construct, call
// states_initialize(), then propagate(1), propagate(2), ... and read the simulated market data of diffusion
// i with data(i) (cast it with diffusion::diffusion_discount_curve and the like) between steps.
//
// The random factors are ordered as the diffusions: diffusion i gets rows [o_i, o_i + f_i) of each step's
// correlated normals, f_i its number of factors. Each view is made with the views of the diffusions before
// it (equity and FX views take their curves from there, so rate diffusions come first). Every diffusion is
// stepped before any view is finalised with the step's date.
//
// The views keep the state storage alive, so they answer after the manager is gone. One manager serves one
// thread; managers of different batches (random_settings::batch_index) are independent and may run on
// separate threads over shared diffusions.
class ZIVUZEVAD_EXPORT simulation_manager
{
public:
    // Checks: at least one diffusion and none null; one non-null change of measure per diffusion; an N x N
    // correlation with N the total number of factors, refused by the rules of the HJM model (a unit
    // diagonal, entries in [-1, 1], symmetric) and unless positive semi-definite (a singular one, factors
    // perfectly correlated, is factored with zero pivots: see semidefinite_correlation_factor);
    // number_of_brownians = N; at least as many dates in the random settings as simulation dates (each batch's
    // draws are laid out over the settings' dates, so fewer would let batches share draws); every diffusion on
    // exactly these dates.
    // Warns when a diffusion's block of the correlation differs from the correlation its model uses.
    simulation_manager(std::vector<std::shared_ptr<diffusion const>>&&         diffusions,
                       std::vector<std::shared_ptr<change_of_measure const>>&& change_of_measures,
                       matrix<double> const& correlation, std::shared_ptr<random_config const> const& config,
                       std::vector<datetime> const& dates);
    ~simulation_manager();
    simulation_manager(simulation_manager const&)            = delete;
    simulation_manager& operator=(simulation_manager const&) = delete;

    // Sets every diffusion's current states to its initial state (the previous states are left as they
    // are) and brings the views to dates[0]. Restarts the paths: the steps after it draw what they drew
    // before, so a restarted batch repeats its paths bit for bit.
    void states_initialize();
    // Moves every path from dates[step - 1] to dates[step], step in 1 .. dates - 1 (checked); the steps
    // run 1, 2, ... in turn after states_initialize (checked: another order fails, and so does any step
    // after a step that failed, until states_initialize).
    void propagate(size_t step);

    // The view of diffusion i (checked). It answers at the date the simulation stands at and refuses
    // any other.
    std::shared_ptr<market_data const> const& data(size_t i) const;

    size_t                       number_of_paths() const;
    std::vector<datetime> const& dates() const { return dates_; }
    // The lower Cholesky factor of the correlation (zeros above the diagonal).
    matrix<double> const& cholesky() const { return cholesky_; }

private:
    void finalize_views(size_t step);

    std::vector<std::shared_ptr<diffusion const>>         diffusions_;
    std::vector<std::shared_ptr<change_of_measure const>> change_of_measures_;
    std::vector<datetime>                                 dates_;
    std::vector<std::shared_ptr<market_data const>>       market_data_;
    std::shared_ptr<states_variables>                     states_;
    std::unique_ptr<random_manager>                       random_manager_;
    matrix<double>                                        cholesky_;
    std::vector<size_t>                                   factor_offsets_;
    // The last step completed, 0 after states_initialize; `not_started` before it or after a failed step.
    static constexpr size_t not_started = static_cast<size_t>(-1);
    size_t                  reached_    = not_started;
};
}  // namespace quvira
