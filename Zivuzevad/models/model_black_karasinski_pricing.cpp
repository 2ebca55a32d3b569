#include <cmath>

#include "Core/check_message.h"
#include "Math/karhunen_loeve_expansion.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "Vectorization/elementwise_math.h"
#include "Vectorization/size_check.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/models/model_black_karasinski_internal.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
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
    conditional_survival_probability(x, decay_at(t), t, T, values);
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

    // Half the variance of x over (t, T]: x has independent increments.
    double         c_t = 0.0, c_T = 0.0;
    matrix<double> covariance_t(&c_t, 1, 1), covariance_T(&c_T, 1, 1);
    hjm_model_->states_variable_covariance(t, covariance_t);
    hjm_model_->states_variable_covariance(T, covariance_T);
    double const D_t = decay_at(t);
    double const D_T = decay_at(T);
    // ln 0 = -inf at t == T, so the reaction vanishes there.
    double const c = std::log(0.5 * fraction(t, T)) + level_at(t);

    tensor<double> reaction = coefficients[0]->reaction();
    details::check_sizes(x.size(), reaction.size(), details::compound_assignment_check_line);
    coefficients[0]->convection().fill(0.0);
    coefficients[0]->diffusion().fill(0.5 * (c_T - c_t));

    vector<double> at_t(reaction.data(), reaction.size());
    vector<double> at_T(x.size(), uninitialized);
    for (size_t j = 0; j < x.size(); ++j)
    {
        at_t[j] = D_t * x[j] + c;
        at_T[j] = D_T * x[j] + c;
    }
    exp(at_t, at_t);
    exp(at_T, at_T);
    for (size_t j = 0; j < x.size(); ++j)
        at_t[j] = -(at_t[j] + at_T[j]);
}
}  // namespace quvira
