#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Core/aad_state_parameters_manager.h"
#include "Core/source_location.h"
#include "Util/datetime.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class change_of_measure;
class model_markovian_hjm;
class parameter_cheyette;
class pde_model_coefficients;
class space_grid;

// The Cheyette (quasi-Gaussian) rate model with a local-volatility skew. An inner HJM model over the
// simulation dates supplies the integral decays G and the incremental volatilities sv and mm; factor j
// runs with the local volatility sv_j f_j, f_j = |1 + b_j (x_j + k_j y_jj)|, b the skew row in force and
// k the long-term skew level (or G, see `use_integral_decay`). The log bond price from t to T relative
// to the initial curve is -(G_T - G_t)'x - (G_T - G_t)' y (G_T + G_t) / 2.
//
// Full state layout (n factors, n(n+3) rows): x_j in rows 0..n-1; y_ji in row n + j n + i; in rows
// n(n+1)..n(n+2)-1 the last step's vol_j (current block) and m_j (previous block); the discounting state
// D in row n(n+2); the last n-1 rows are not written. The reduced layout (2n rows) serves the
// calibration, which never steps a state.
//
// The step and `volatility` cap f_j alike, five standard deviations of log f_j above 1, with b_j^2 times the sum
// of sv_j^2 over the steps so far as its variance: out in the tail, so that the simulated smile is the one the
// swaption mixture prices and the PDE sees the same local volatility (a cap proportional to the skew flattened
// every local volatility below skew 1; one at 1 + 5 expm1(V) bound inside the spread of x). A skew of zero has
// no local volatility to cap: its factor runs with f_j = 1, so that a zero skew gives the HJM model.
//
// Everything date-dependent is looked up by date: the integral decay at a simulation date, the skew row
// through the position of the date among the model dates. The parameter object and the simulation
// dates are held by address and read at call time; after the HJM values change run fill().
class ZIVUZEVAD_EXPORT model_cheyette : public aad_state_parameters_manager
{
public:
    model_cheyette(parameter_cheyette const& parameter, datetime const& valuation_date,
                   std::vector<datetime> const& dates, bool reduced_state, bool use_integral_decay);
    // The parameter set and the dates are held by address: temporaries would dangle, so they do not compile. The caller keeps
    // them alive: `*read_from_json(path)` as argument compiles and dangles (see model_markovian_hjm.h).
    model_cheyette(parameter_cheyette&&, datetime const&, std::vector<datetime> const&, bool, bool) = delete;
    model_cheyette(parameter_cheyette const&, datetime const&, std::vector<datetime>&&, bool, bool) = delete;
    model_cheyette(model_cheyette const&)            = delete;
    model_cheyette& operator=(model_cheyette const&) = delete;
    ~model_cheyette() override;

    // The state parameters are the inner model's; the skew adds none.
    void   finalize_aad(double* adjoints) const override;
    size_t get_state_parameters(double* out) const override;
    size_t set_state_parameters(double const* in) override;

    // Refills the inner model's tables and both average-volatility tables.
    void fill();

    parameter_cheyette const&                   parameter() const { return *parameter_; }
    std::unique_ptr<model_markovian_hjm> const& hjm_model() const { return hjm_model_; }
    datetime const&                             valuation_date() const { return valuation_date_; }
    std::vector<datetime> const&                model_dates() const { return model_dates_; }
    size_t                                      root_size() const { return root_size_; }

    size_t number_of_factors() const;
    size_t number_of_states() const;
    size_t discounting_index() const;

    // At a simulation date t (its first position): the variance (b v)^2 summed over the steps up to t,
    // with v the first factor's sv and b its skew; -1 when t is not a simulation date.
    double variance(datetime const& t) const;
    // sqrt(variance / tau) and its ratio to the skew-free average; at the valuation date the skew ratio
    // is |b| of the row in force. A date that is not a simulation date is an error.
    double average_volatility(datetime const& t) const;
    double average_skew(datetime const& t) const;
    // average_skew with the sign of the skew: that of the sum of b v^2 over the steps up to t (of b at the valuation
    // date). The state ratio's law is the same for either sign; a negative skew mirrors the factor's state.
    double signed_average_skew(datetime const& t) const;
    // The skew-free variance: the sum of v^2 over the steps up to t (the HJM model's), whatever the skew.
    double hjm_variance(datetime const& t) const;

    // How hard the drift pushes the local-volatility factor X = 1 + b (x + k y) outwards: the largest, over the
    // simulation dates t and the factors, of -(sum over the steps to t of (G_t - k) b v^2), the drift of X (near 1)
    // under the measure of the bond to t integrated over its variance. Positive under a negative skew with G above k
    // (or a positive skew below it). Beyond runaway_limit the factor can run away before the cap holds it: the
    // simulated discount falls short of the curve (by half at 2) and the swaption mixture leaves the simulation.
    static constexpr double runaway_limit = 0.5;
    double                  runaway() const;
    // Warns through the logger, naming `where`, when runaway() exceeds runaway_limit.
    void warn_on_runaway(SourceLocation const& where) const;

    // Weights (a) and nodes (b) of the law of the state ratio at total variance `variance`; a and b
    // hold 2 root_size() - 1 values.
    void density(vector<double>& a, vector<double>& b, double variance) const;

    // out(l, j) = the local volatility over simulation step i at x[j], y[l] (one row per y node).
    void volatility(size_t i, vector<double> const& x, vector<double> const& y, matrix<double>& out) const;

    // One Monte-Carlo step to simulation date `step` (full layout): `previous` receives the state at
    // step - 1, `current` advances with the correlated normals (n rows, one column per path).
    void propagate(change_of_measure const& measure_change, size_t step, matrix<double> const& normals,
                   matrix<double>& previous, matrix<double>& current) const;

    // out[p] = the log bond price from t to T on path p less the initial curve's part.
    void conditional_price(matrix<double> const& states, datetime const& t, datetime const& T,
                           vector<double>& out) const;
    // The same on an x (grids[0]) by y (grids[1]) grid, one row of x values per y node; t must be a
    // simulation date. The grid carries the skew b (signed): x = b x_model, y = b^2 y_model, so a zero skew
    // has no grid and fails (its model is the HJM model); tiny skews are fine.
    void conditional_price(double* out, std::shared_ptr<space_grid const> const* grids, datetime const& t,
                           datetime const& T) const;
    // n(n+3)/2 coefficient sets: set 0 diffuses x with vol^2 / 2, every further set drifts with vol^2;
    // vol is the local volatility of the step that ends at `to`, a simulation date. `from` is not read.
    void coefficients(std::shared_ptr<pde_model_coefficients const>* coefficients,
                      std::shared_ptr<space_grid const> const* grids, datetime const& from,
                      datetime const& to) const;

private:
    void initialize();
    void update_average_volatilities();
    // First position of t among the simulation dates, or the count when absent.
    size_t simulation_position(datetime const& t) const;
    size_t checked_simulation_position(datetime const& t, char const* function) const;
    // The skew row in force at t: row k governs (skew date k-1, skew date k], so a date between two model dates
    // (the reduced layout holds only the skew dates) takes the row of the later one, as the full layout does.
    size_t skew_row(datetime const& t) const;
    // The skew that scales the PDE hooks' grid at t (signed); 0 fails.
    double grid_scale(datetime const& t) const;
    // The cap on f_j over the step to simulation date `step` under skew b.
    double local_volatility_cap(size_t step, size_t j, double b) const;
    double fraction(datetime const& start, datetime const& end) const;

    parameter_cheyette const*            parameter_;
    datetime                             valuation_date_;
    std::vector<datetime> const*         dates_;
    bool                                 reduced_state_;
    bool                                 use_integral_decay_;
    std::vector<size_t>                  skew_index_;
    std::vector<datetime>                model_dates_;
    std::unique_ptr<model_markovian_hjm> hjm_model_;
    vector<double>                       hjm_average_volatilities_;
    vector<double>                       average_volatilities_;
    size_t                               root_size_ = 16;
    vector<double>                       nodes_;
    vector<double>                       weights_;
    size_t                               fine_root_size_ = 25;
    vector<double>                       fine_nodes_;
    vector<double>                       fine_weights_;
};
}  // namespace quvira
