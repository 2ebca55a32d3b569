#pragma once

#include <cstddef>
#include <vector>

#include "Core/aad_state_parameters_manager.h"
#include "Util/datetime.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class change_of_measure;
class parameter_extended_cir;

// The multi-factor extended (shifted) CIR model of a short rate or a default intensity. Factor f is a
// square-root process y_f with piecewise speed kappa_f, volatility sigma_f and level s_f (the parameter
// set's shift); the rate is phi(t) + sum_f y_f(t), phi fitting the initial curve. A path's state holds
// x_f = y_f - s_f(date) (a zero state starts every factor at its level) and the discounting row I,
// whose exp(-I) times the curve's discount factor is the path's discounting.
//
// Model dates: the simulation dates (with the valuation date before them), merged with the three
// parameter date grids; the interval (m_k-1, m_k] takes the parameter rows of its later end, and beyond
// the last model date the last rows hold. Compensators and prices count from the valuation date; the
// decays count from the first model date (only their ratios are used).
//
// Curve repricing. With A, B the affine coefficients of exp(A - B y) for the undiscounted square-root
// factors and s0 the levels at the valuation date, the discounting row carries the trapezoid of sum x
// plus the compensator C(d_j) = A(0, d_j) - sum_f B_f(0, d_j) s0_f + sum_f integral_0^d_j s_f du plus,
// along the mean path of x (which moves when the levels change), its integral less its trapezoid, so
// that E[exp(-I(d_j))] = 1 up to the trapezoid's convexity error, and exactly as sigma -> 0; and
//   conditional_price = A(t, T) - A(0, T) + A(0, t) - sum_f B_f(t, T) (x_f + s_f(t))
//                       + sum_f (B_f(0, T) - B_f(0, t)) s0_f,
// the log of the bond price from t to T given the state, relative to the initial curve.
//
// State parameters: the cumulative decays (model dates x factors), the compensators (one per simulation
// date) and the variance integrals (simulation dates x factors), in that order.
class ZIVUZEVAD_EXPORT model_extended_cir : public aad_state_parameters_manager
{
public:
    // With `valuation_date_only` the model dates start from the valuation date alone and only the
    // decays are built; such a model neither steps nor prices. Refuses non-finite parameters, a
    // non-positive volatility, a negative speed or level, and simulation dates that are not strictly
    // increasing from the valuation date on.
    model_extended_cir(parameter_extended_cir const& parameter, datetime const& valuation_date,
                       std::vector<datetime> const& dates, bool valuation_date_only);
    // The parameter set and the dates are held by address: temporaries would dangle, so they do not compile. The caller keeps
    // them alive: `*read_from_json(path)` as argument compiles and dangles (see model_markovian_hjm.h).
    model_extended_cir(parameter_extended_cir&&, datetime const&, std::vector<datetime> const&, bool) = delete;
    model_extended_cir(parameter_extended_cir const&, datetime const&, std::vector<datetime>&&, bool) = delete;
    ~model_extended_cir() override;

    parameter_extended_cir const& parameter() const { return *parameter_; }
    size_t                        number_of_factors() const;
    size_t                        number_of_states() const { return number_of_factors() + 1; }
    size_t                        discounting_index() const { return number_of_factors(); }

    std::vector<datetime> const& model_dates() const { return model_dates_; }

    // One step from dates[step - 1] to dates[step]: `previous` receives a copy of `current`; each
    // factor moves by a draw with the mean and variance of the exact non-central chi-square transition
    // (over a step that spans several parameter rows, its exact mean): a shifted squared Gaussian from
    // one degree of freedom up, the quadratic-exponential law below (where the shifted square could go
    // negative), so no factor goes below zero; I gains the trapezoid of each factor's x and the step's
    // compensator. The change of measure is not read.
    void propagate(change_of_measure const& measure_change, size_t step, matrix<double> const& normals,
                   matrix<double>& previous, matrix<double>& current) const;

    // out[p] = the conditional log price above for the state in column p (rows 0 .. F-1 are read), for
    // valuation date <= t <= T.
    void conditional_price(matrix<double> const& states, datetime const& t, datetime const& T,
                           vector<double>& out) const;

    void   finalize_aad(double* adjoints) const override;
    size_t get_state_parameters(double* out) const override;
    size_t set_state_parameters(double const* in) override;

private:
    void   initialize();
    void   check_parameter() const;
    double fraction(datetime const& start, datetime const& end) const;
    // Parameter rows of the interval that ends at model date k (the last ones beyond the last date).
    double const* speeds(size_t k) const;
    double const* volatilities(size_t k) const;
    double const* shifts(size_t k) const;

    // D_f(date) for a date in [m_k, m_k+1].
    void decay_at(datetime const& date, size_t k, vector<double>& out) const;
    // 4 kappa s / sigma^2 of factor f with the rows of the interval ending at m_k.
    double degrees_of_freedom(size_t k, size_t f) const;
    // acc += the integral of sigma^2 / D over (m_k, m_k+1].
    void add_variance_integral(size_t k, vector<double>& acc) const;
    void fill_variance_integrals(std::vector<datetime> const& dates, matrix<double>& out) const;

    // Continues the backward pass of (B, A) from `end` to `start` over the model intervals with
    // indices end_index + 1 down to start_index + 1: the first ends at `end`, the last starts at `start`.
    void affine_recursion(size_t start_index, size_t end_index, datetime const& start, datetime const& end,
                          vector<double>& B, double& A) const;
    // (B, A) from the valuation date, or from `t`, to `T` (both fresh from zero).
    void affine_pass(datetime const& t, datetime const& T, vector<double>& B, double& A) const;
    // B = B(t, T); returns conditional_price's constant less -sum_f B_f x_f.
    double affine_coefficients(datetime const& t, datetime const& T, vector<double>& B) const;
    // The compensator C(date) of the discounting row.
    double compensator(datetime const& date) const;
    // Adds to each compensator the error, summed over the steps up to its date, of the trapezoid of x
    // along the mean path; zero while the levels stay constant.
    void add_trapezoid_corrections(std::vector<double>& compensators) const;
    // The mean of y_f at m_end from y_f = 0 at m_start, over the model intervals between them.
    double mean_from_zero(size_t start, size_t end, size_t f) const;

    parameter_extended_cir const* parameter_;
    datetime                      valuation_date_;
    std::vector<datetime> const*  dates_;
    bool                          valuation_date_only_;
    std::vector<datetime>         model_dates_;
    std::vector<size_t>           simulation_date_index_;
    std::vector<size_t>           mean_reversion_speed_index_;
    std::vector<size_t>           volatility_index_;
    std::vector<size_t>           shift_index_;
    std::vector<double>           affine_constants_;
    matrix<double>                cumulative_decays_;
    matrix<double>                variance_integrals_;
    size_t                        cumulative_decays_offset_  = 0;
    size_t                        affine_constants_offset_   = 0;
    size_t                        variance_integrals_offset_ = 0;
};
}  // namespace quvira
