#include <cmath>

#include "Core/check_message.h"
#include "Math/karhunen_loeve_expansion.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "Vectorization/elementwise_math.h"
#include "Vectorization/size_check.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/models/model_black_karasinski_internal.h"
#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"

namespace quvira
{
using black_karasinski::model_file;
using model_checks::require;

namespace
{
vector<double> first_axis(std::shared_ptr<space_grid const> const* grids, char const* function)
{
    require(grids != nullptr && grids[0] != nullptr, function, model_file, __LINE__, "no space grid given");
    std::vector<double> const& axis = grids[0]->axis();
    return vector<double>(axis.data(), axis.size());
}
}  // namespace

void model_black_karasinski::conditional_survival_probability(vector<double> const& x, double decay, datetime const& t,
                                                              datetime const& T, vector<double>& out) const
{
    details::check_sizes(x.size(), out.size(), details::assignment_check_line);
    if (t == T)
    {
        out.fill(1.0);
        return;
    }
    out.fill(0.0);
    karhunen_loeve_expansion const expansion(fraction(valuation_date_, t), fraction(valuation_date_, T),
                                             parameter_->decay(), parameter_->levels_parameter(), levels_times_,
                                             squared_volatilities_, volatilities_times_, time_step_);
    expansion.survival_probability(x, decay, nodes_, weights_, out);
}

void model_black_karasinski::conditional_price(matrix<double> const& states, datetime const& t, datetime const& T,
                                               vector<double>& out) const
{
    require(states.rows() >= 1, "conditional_price", model_file, __LINE__, "the state block has no row");
    conditional_survival_probability(states.row(0), decay_at(t), t, T, out);
    log(out, out);
}

void model_black_karasinski::conditional_price(double* out, std::shared_ptr<space_grid const> const* grids,
                                               datetime const& t, datetime const& T) const
{
    vector<double> const x = first_axis(grids, "conditional_price");
    vector<double>       values(out, x.size());
    if (t == T)
    {
        values.fill(0.0);
        return;
    }
    // The axis holds y = D x already.
    conditional_survival_probability(x, 1.0, t, T, values);
    log(values, values);
}

void model_black_karasinski::coefficients(std::shared_ptr<pde_model_coefficients const>* coefficients,
                                          std::shared_ptr<space_grid const> const* grids, datetime const& t,
                                          datetime const& T) const
{
    char const*          function = "coefficients";
    vector<double> const x        = first_axis(grids, function);
    require(coefficients != nullptr && coefficients[0] != nullptr, function, model_file, __LINE__,
            "no coefficient object given");
    require(!(T < t), function, model_file, __LINE__, "the interval must not end (", T.to_string(),
            ") before it starts (", t.to_string(), ")");

    // The axis is y = D x, which a grid can span at any speed (x spreads like exp(kappa t)). Over (t, T], y drifts
    // by -kappa y and its law given y(t) has the variance of D(T) times the increment of x: C read as the step
    // gives it, the variance's own check below naming the hook where it is not finite.
    double const D_T      = decay_at(T);
    double const tau      = fraction(t, T);
    double const drift    = -parameter_->decay() * tau;
    double const variance = D_T * D_T * (covariance_at(T) - covariance_at(t));
    require(std::isfinite(variance), function, model_file, __LINE__, "the variance of the factor over (",
            t.to_string(), ", ", T.to_string(), "] is not finite: the mean reversion is too fast for the horizon");
    // exp(drift y d/dy + d d2/dy2) maps a point to a Gaussian of variance 2 d phi(2 drift): this d makes it
    // the step's exact law, whatever the volatility does inside the step.
    double const diffusion = 0.5 * variance / hjm::phi(2.0 * drift);
    // ln 0 = -inf at t == T, so the reaction vanishes there.
    double const c = std::log(0.5 * tau) + level_at(t);

    tensor<double> reaction = coefficients[0]->reaction();
    details::check_sizes(x.size(), reaction.size(), details::compound_assignment_check_line);
    coefficients[0]->diffusion().fill(diffusion);
    tensor<double>& convection = coefficients[0]->convection();
    details::check_sizes(x.size(), convection.size(), details::compound_assignment_check_line);
    for (size_t j = 0; j < x.size(); ++j)
        convection.data()[j] = drift * x[j];

    // The rate at a node does not move with time but through the level: the trapezoid's two ends are one,
    // dt r(t, y) = 2 exp(y + c).
    vector<double> rate(reaction.data(), reaction.size());
    for (size_t j = 0; j < x.size(); ++j)
        rate[j] = x[j] + c;
    exp(rate, rate);
    for (size_t j = 0; j < x.size(); ++j)
        rate[j] *= -2.0;
}
}  // namespace quvira
