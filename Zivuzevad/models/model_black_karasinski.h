#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Core/aad_state_parameters_manager.h"
#include "Util/datetime.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class change_of_measure;
class model_markovian_hjm;
class parameter_black_karasinski;
class pde_model_coefficients;
class space_grid;

// The one-factor Black-Karasinski model of a short rate or a default intensity:
// r(t) = exp(theta(t) + D(t) x(t)), theta the piecewise level in force at t (the last level date on or
// before it), x and its decay D those of an inner one-factor HJM model with a constant speed, so that
// y = D x is an Ornstein-Uhlenbeck factor with the HJM volatilities (later-end rows).
//
// A path's state has two rows: x, and the integral I of the rate from the first simulation date, taken
// by the trapezoid rule on the simulation dates with the level at each step's start at both ends. The
// same rule prices conditionally (conditional_price) and gives the PDE coefficients.
//
// The parameter set and the dates are held by address and read at every call (levels may change
// between calls). The state-parameter block is the inner model's, then the year fractions of the level
// dates (the times, not the levels that the parameter set packs).
class ZIVUZEVAD_EXPORT model_black_karasinski : public aad_state_parameters_manager
{
public:
    // Refuses a parameter set that is not one constant speed (model type 0, one decay row), that has no
    // level, a level that is not a finite number, fewer than one quadrature point or a time step under one day.
    model_black_karasinski(parameter_black_karasinski const& parameter, datetime const& valuation_date,
                           std::vector<datetime> const& dates, bool flag);
    // The parameter set and the dates are held by address: temporaries would dangle, so they do not compile. The caller keeps
    // them alive: `*read_from_json(path)` as argument compiles and dangles (see model_markovian_hjm.h).
    model_black_karasinski(parameter_black_karasinski&&, datetime const&, std::vector<datetime> const&, bool) = delete;
    model_black_karasinski(parameter_black_karasinski const&, datetime const&, std::vector<datetime>&&, bool) = delete;
    model_black_karasinski(model_black_karasinski const&)            = delete;
    model_black_karasinski& operator=(model_black_karasinski const&) = delete;
    ~model_black_karasinski() override;

    void   finalize_aad(double* adjoints) const override;
    size_t get_state_parameters(double* out) const override;
    size_t set_state_parameters(double const* in) override;

    size_t number_of_states() const;
    size_t number_of_factors() const;
    size_t discounting_index() const;

    // One Monte-Carlo step from dates[step - 1] to dates[step]: `previous` receives a copy of `current`,
    // x moves by sigma (Z - m) with sigma the HJM standard deviation of the step and m the change of
    // measure's drift, I grows by the trapezoid of the rate.
    void propagate(change_of_measure const& measure_change, size_t step, matrix<double> const& normals,
                   matrix<double>& previous, matrix<double>& current) const;

    // Variance of D x at the date.
    double variance(datetime const& date) const;

    std::unique_ptr<model_markovian_hjm> const& hjm_model() const { return hjm_model_; }
    parameter_black_karasinski const&           parameter() const { return *parameter_; }

    // out[p] = log P(t, T | x_p), x_p = states(0, p): the log discount factor or log survival
    // probability (see karhunen_loeve_expansion for the method and its accuracy). 0 when t == T.
    void conditional_price(matrix<double> const& states, datetime const& t, datetime const& T,
                           vector<double>& out) const;
    // PDE hooks. Their axis (the first grid's) is the mean-reverting factor y = D x, not x: x spreads like
    // exp(kappa t) and no grid could hold it over long horizons, while y has at most the variance
    // sigma^2 / (2 kappa). Size the axis from `variance` at the last date priced: +-6 to 8 of its standard
    // deviations, with a node at 0 for values at the valuation date; where the deviation at the first
    // dates is much smaller than at the last (slow mean reversion over long horizons), concentrate the
    // nodes around 0 (space_grid::concentrated). The scheme then converges at second order.
    //
    // The price at every node of the axis (out holds one value per node).
    void conditional_price(double* out, std::shared_ptr<space_grid const> const* grids, datetime const& t,
                           datetime const& T) const;
    // Coefficients of the interval (t, T] on the axis, integrated over the interval (a scheme takes them
    // with unit time weight): convection -kappa dt y (the mean reversion); diffusion d such that the
    // step's Gaussian, of variance 2 d phi(-2 kappa dt) with phi(z) = expm1(z) / z, has the variance of y
    // at T given y at t (half that variance when kappa is 0); reaction minus the trapezoid of the rate at
    // the node, -dt r(t, y), with the level at t. T must not be before t; a variance that is not finite
    // (the inner model's tables overflow) is an error.
    void coefficients(std::shared_ptr<pde_model_coefficients const>* coefficients,
                      std::shared_ptr<space_grid const> const* grids, datetime const& t, datetime const& T) const;

private:
    void   initialize();
    double fraction(datetime const& start, datetime const& end) const;
    double decay_at(datetime const& date) const;
    double covariance_at(datetime const& date) const;  // C of x from the valuation date
    double level_at(datetime const& date) const;
    void   conditional_survival_probability(vector<double> const& x, double decay, datetime const& t,
                                            datetime const& T, vector<double>& out) const;

    parameter_black_karasinski const*    parameter_;
    datetime                             valuation_date_;
    std::vector<datetime> const*         dates_;
    bool                                 flag_;
    std::unique_ptr<model_markovian_hjm> hjm_model_;
    vector<double>                       nodes_;
    vector<double>                       weights_;
    std::vector<double>                  levels_times_;
    std::vector<double>                  squared_volatilities_;
    std::vector<double>                  volatilities_times_;
    double                               time_step_     = 0.0;
    size_t                               levels_offset_ = 0;
};
}  // namespace quvira
