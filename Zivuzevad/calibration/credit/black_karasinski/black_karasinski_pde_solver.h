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
// of its mean-reverting factor y = D x (D the model's decay, x its driftless state). On the grid interval from grid
// date i-1 to i the rate at node y and grid date j is exp(theta + y + D_j a_i), theta the level in force at grid date
// i-1 (read from the caller's levels at every step, so that a level written between two calls takes effect at the
// next), a_i an optional shift of x (the adjustment); the interval's rate integral is the trapezoid of the two ends.
//
// Why y and not x: x spreads like 1/D, so a grid wide enough for x at a late date leaves the early intervals a
// handful of nodes under mean reversion, while y's spread stays bounded. Without mean reversion y still spreads like
// the square root of time, so the axis follows each grid date's deviation of y (a time-scaled axis: the nodes stay
// put in units of that deviation, and forward state prices can be kept from one level date to the next). Over an interval y moves to (D_i / D_(i-1)) y plus a
// normal of variance D_i^2 V_i (V_i that of x's increment); the operator b y d/dy + c/2 d2/dy2 takes b = ln(D_i /
// D_(i-1)) and the c that gives that variance exactly, with three-point weights fitted to be exact on 1, y and e^y
// (the rate's own shape), upwind where that would lose positivity. Values are advanced by the two-stage L-stable
// SDIRK scheme (gamma = 1 - 1/sqrt 2, one factorisation for both stages), an interval split into equal steps where
// its reaction within a deviation of the middle would turn the scheme's factor negative; the end nodes only discount. Forward mode
// steps state prices with the transposed matrices, so that both modes give the same numbers to rounding.
//
// Calling order: construction, update(model) once, then update_states, then update(adjustments) and any number of
// survival_probability calls. The parameter set, the levels vector, and a vector given to initial_result are held by
// address: the caller keeps them alive while the solver uses them. Not for concurrent use.
class ZIVUZEVAD_EXPORT black_karasinski_pde_solver
{
public:
    // The grid runs from the valuation date to the last of `dates` through all of them (settings' step, period and
    // minimum step, in days). An even node count becomes odd, so that a node sits at y = 0 in both modes; fewer
    // than three nodes, a span that is not positive and finite, or fewer levels than level dates fail.
    black_karasinski_pde_solver(datetime const& valuation_date, std::vector<double>& levels,
                                parameter_black_karasinski const& parameter, std::vector<datetime> const& dates,
                                calibration_black_karasinski_settings const& settings);
    // The parameter set is held by address: a temporary would dangle, so it does not compile. The caller keeps it
    // alive: `*read_from_json(path)` as argument compiles and dangles (see model_markovian_hjm.h).
    black_karasinski_pde_solver(datetime const&, std::vector<double>&, parameter_black_karasinski&&,
                                std::vector<datetime> const&, calibration_black_karasinski_settings const&) = delete;
    black_karasinski_pde_solver(black_karasinski_pde_solver const&)            = delete;
    black_karasinski_pde_solver& operator=(black_karasinski_pde_solver const&) = delete;
    ~black_karasinski_pde_solver();

    // Variances and decays per grid date from a model built on the solver's grid dates (else Error).
    void update(model_black_karasinski const& model);
    // Nodes spread uniformly over y in +- pde_span x standard_deviation (positive and finite, and wide enough for
    // the node spacing to be a normal number) at the dates where y's own deviation reaches it, and over +- pde_span
    // of that deviation where it is smaller (held at the first level date's before it). Give the largest deviation
    // of y over the dates to price. Nodes are added (and a vector given to initial_result let go) where neighbours
    // would lie more than 0.5 apart in y.
    void update_states(double standard_deviation);
    // a_i per grid date, or empty for none.
    void update(std::vector<double> const& adjustments);

    // The survival probability from the valuation date to level date i. Backward: from ones (or, without `reset`,
    // from the values in result()), read at y = 0. Forward: state prices from a unit mass at y = 0, summed. With
    // state prices kept at a level date up to i (and, backward, `reset`), only the intervals after that date are
    // stepped: forward from the kept prices, backward to that date and summed against them (result() then holds the
    // values at that date). A level that is not finite fails, naming it.
    double survival_probability(size_t i, bool reset);

    // The state prices at level date i (stepped forward with the transposed steps, from those kept before when they
    // lie before i) are kept for later survival_probability(j) with j >= i, so that each steps only the intervals
    // after date i. The caller keeps the levels in force before date i unchanged meanwhile; update(model),
    // update_states and a change of adjustments drop them.
    void keep_state_prices(size_t i);

    // result() becomes the storage of `values` (which must hold one entry per node; no copy): the next backward
    // survival_probability(i, false) starts from them and leaves its steps there. The aliasing lasts until the next
    // initial_result or the end of the solver.
    void initial_result(vector<double>& values);

    vector<double> const&        result() const { return *result_; }
    vector<double> const&        states() const { return states_; }  // the nodes' values of y
    std::vector<datetime> const& time_grid() const { return time_grid_; }

private:
    double adjustment(size_t i) const;
    double level(size_t i) const;
    void   step_interval(size_t i, vector<double>& values, bool forward);
    size_t build_step(size_t i, bool transposed);
    void   start_from_unit_mass(vector<double>& prices) const;
    void   lay_out_scales(double standard_deviation);
    void   resize(size_t n);
    void   moving_rates(double scale_start, double scale_end, double factor_start, double factor_end);

    parameter_black_karasinski const* parameter_;
    std::vector<double>*              levels_;
    size_t                            size_;
    vector<double>                    states_;
    vector<double>                    exp_states_;
    vector<double>                    exp_start_;  // e^(scale y) at the interval's ends, when the axis moves
    vector<double>                    exp_end_;
    vector<double>                    a_lower_;  // the step's A u' = B u and M = A - gamma B by rows (or transposed)
    vector<double>                    a_diagonal_;
    vector<double>                    a_upper_;
    vector<double>                    lower_;
    vector<double>                    diagonal_;
    vector<double>                    upper_;
    vector<double>                    multipliers_;  // lower_[k] / pivot_(k-1)
    vector<double>                    inverse_pivots_;
    vector<double>                    previous_result_;
    vector<double>                    own_result_;
    vector<double>*                   result_;  // own_result_, or the caller's values after initial_result
    vector<double>                    kept_prices_;
    size_t                            kept_level_ = static_cast<size_t>(-1);  // none
    double                            span_       = 0.0;
    double                            spacing_    = 0.0;
    bool                              backward_   = true;
    std::vector<double>               variances_;
    std::vector<double>               decays_;
    std::vector<double>               deviations_;  // y's standard deviation per grid date
    std::vector<double>               scales_;      // per grid date, the nodes' y over their value on states_
    std::vector<datetime>             time_grid_;
    std::vector<double>               adjustments_;
    std::vector<size_t>               level_offsets_;
    std::vector<size_t>               level_indices_;
};

// The standard deviation of the model's mean-reverting factor D x at `date` (the solver's axis): sqrt(variance).
// A variance that is not positive and finite fails, naming the date.
ZIVUZEVAD_EXPORT double state_standard_deviation(model_black_karasinski const& model, datetime const& date);
}  // namespace quvira
