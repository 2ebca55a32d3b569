#pragma once

#include <cstddef>
#include <vector>

#include "Util/datetime.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class calibration_black_karasinski_settings;
class model_black_karasinski;
class parameter_black_karasinski;

// Survival probabilities (or discount factors) of the one-factor Black-Karasinski model on a finite-difference grid
// of its state x. On the grid interval from grid date i-1 to i the rate at node x and grid date j is
// r_j(x) = exp(theta + D_j (x + a_i)), theta the level in force at grid date i-1 (read from the caller's levels at
// every step, so that a level written between two calls takes effect at the next), D_j the model's decay at grid
// date j, a_i an optional shift (the adjustment). Values follow du/dtau = (V_i / dt) u_xx / 2 - r u, V_i the
// variance of x's increment over the interval, advanced by the two-stage L-stable SDIRK scheme (gamma = 1 - 1/sqrt 2,
// one elimination for both stages); the end nodes only discount.
//
// Calling order: construction, update(model) once, then per level date update_states, update(adjustments) and any
// number of survival_probability calls. The parameter set, the levels vector, and a vector given to initial_result
// are held by address: the caller keeps them alive while the solver uses them. Not for concurrent use.
class ZIVUZEVAD_EXPORT black_karasinski_pde_solver
{
public:
    // The grid runs from the valuation date to the last of `dates` through all of them (settings' step, period and
    // minimum step, in days). An even node count becomes odd, so that a node sits at x = 0 in both modes; fewer
    // than three nodes fail.
    black_karasinski_pde_solver(datetime const& valuation_date, std::vector<double>& levels,
                                parameter_black_karasinski const& parameter, std::vector<datetime> const& dates,
                                calibration_black_karasinski_settings const& settings);
    black_karasinski_pde_solver(black_karasinski_pde_solver const&)            = delete;
    black_karasinski_pde_solver& operator=(black_karasinski_pde_solver const&) = delete;
    ~black_karasinski_pde_solver();

    // Variances and decays per grid date from a model built on the solver's grid dates (else Error).
    void update(model_black_karasinski const& model);
    // Nodes spread uniformly over +- pde_span x standard_deviation (which must be positive and finite).
    void update_states(double standard_deviation);
    // a_i per grid date, or empty for none.
    void update(std::vector<double> const& adjustments);

    // The survival probability from the valuation date to level date i. Backward: from ones (or, without `reset`,
    // from the values in result()), read at x = 0. Forward: state prices from a unit mass at x = 0, summed.
    double survival_probability(size_t i, bool reset);

    // result() becomes the storage of `values` (which must hold one entry per node; no copy): the next backward
    // survival_probability(i, false) starts from them and leaves its steps there. The aliasing lasts until the next
    // initial_result or the end of the solver.
    void initial_result(vector<double>& values);

    vector<double> const&        result() const { return *result_; }
    vector<double> const&        states() const { return states_; }
    std::vector<datetime> const& time_grid() const { return time_grid_; }

private:
    double adjustment(size_t i) const;
    double level(size_t i) const;
    void   step_interval(size_t i, datetime const& from, datetime const& to, vector<double>& values);

    parameter_black_karasinski const* parameter_;
    std::vector<double>*              levels_;
    size_t                            size_;
    vector<double>                    diagonal_;
    vector<double>                    states_;
    vector<double>                    elimination_factors_;
    vector<double>                    pivots_;
    vector<double>                    previous_result_;
    vector<double>                    own_result_;
    vector<double>*                   result_;  // own_result_, or the caller's values after initial_result
    double                            off_diagonal_    = 0.0;
    double                            span_            = 0.0;
    double                            diffusion_scale_ = 0.0;
    bool                              backward_        = true;
    bool                              unit_decay_      = false;
    std::vector<double>               variances_;
    std::vector<double>               decays_;
    std::vector<datetime>             time_grid_;
    std::vector<double>               adjustments_;
    std::vector<size_t>               level_offsets_;
    std::vector<size_t>               level_indices_;
};

// The standard deviation of the model's state x at `date`: sqrt(variance(date)) / D(date), the variance being that
// of D x. The grid must span x itself: spanning D x would cut the state's distribution short by the factor D under
// mean reversion. A variance that is not positive fails, naming the date.
ZIVUZEVAD_EXPORT double state_standard_deviation(model_black_karasinski const& model, datetime const& date);

// Solves M u = rhs in place for the step matrix M (diagonal only in its first and last rows, the off-diagonal a
// elsewhere) from its pivots and elimination factors w_k = a / pivot_k.
void solve_tridiagonal(vector<double>& values, size_t n, vector<double> const& factors, vector<double> const& pivots);
}  // namespace quvira
