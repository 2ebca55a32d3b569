#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "hjm_test_support.h"

namespace quvira::hjm_aad_test
{
using hjm_test::at;
using hjm_test::dates;
using hjm_test::valuation;

// A parameter set on the dates 0, 1, 2 and 4 years, every row a little different so that the index maps
// matter, and a model on it. The adjoint array is laid out as the HJM calibration lays it: the
// parameter's state parameters first, the model's after them.
struct model_case
{
    char const*                  name;
    parameter_markovian_hjm_type type;
    std::vector<double>          decays, volatilities;
    double                       rho;
    bool                         covariance_on_model_dates;
    std::vector<double>          simulation_years;
    std::vector<double>          extra_years;
    double                       parameter_years_shift = 0.0;  // < 0: parameter rows dated before valuation
    size_t                       parameter_rows        = 4;    // 1: constant, the model's only date valuation
};

struct hjm_setup
{
    std::unique_ptr<parameter_markovian_hjm> parameter;
    std::unique_ptr<model_markovian_hjm>     model;

    explicit hjm_setup(model_case const& c)
    {
        double const                s    = c.parameter_years_shift;
        std::vector<double>         years{s, 1 + s, 2 + s, 4 + s};
        years.resize(c.parameter_rows);
        std::vector<datetime> const grid = dates(years);
        size_t const                F    = c.decays.size();
        matrix<double>              decays(grid.size(), F), volatilities(grid.size(), F), correlation(F, F, c.rho);
        for (size_t r = 0; r < grid.size(); ++r)
            for (size_t f = 0; f < F; ++f)
            {
                decays(r, f)       = c.decays[f] * (1.0 + 0.15 * r);
                volatilities(r, f) = c.volatilities[f] * (1.0 + 0.1 * r * (f % 2 == 0 ? 1.0 : -1.0));
            }
        for (size_t f = 0; f < F; ++f)
            correlation(f, f) = 1.0;
        parameter = std::make_unique<parameter_markovian_hjm>(decays, volatilities, correlation, grid, grid,
                                                             std::make_shared<day_count_convention const>(), c.type);
        model     = std::make_unique<model_markovian_hjm>(*parameter, valuation, dates(c.simulation_years),
                                                      c.covariance_on_model_dates, dates(c.extra_years));
        model->set_state_parameters_offset(parameter->state_parameters_size());
    }

    size_t parameter_size() const { return parameter->state_parameters_size(); }
    size_t array_size() const { return parameter_size() + model->state_parameters_size(); }
};

// A quantity of the model, flattened, and the adjoint operation that takes its adjoint.
struct quantity
{
    char const*                                                                               name;
    std::function<std::vector<double>(model_markovian_hjm const&)>                            value;
    std::function<void(model_markovian_hjm const&, std::vector<double> const&, double*)> adjoint;
};

// Weights of mixed signs and sizes.
inline std::vector<double> weights(size_t n)
{
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i)
        w[i] = std::sin(1.7 * static_cast<double>(i) + 0.4);
    return w;
}

// Gradient of sum(W o value) with respect to the parameter's state parameters, by the adjoint operation
// followed by fill_aad; `background` is what the array held before (adjoints only add to it).
inline std::vector<double> adjoint_gradient(hjm_setup const& s, quantity const& q, std::vector<double> const& w,
                                            double background = 0.0)
{
    std::vector<double> adjoints(s.array_size(), 0.0);
    std::fill_n(adjoints.begin(), s.parameter_size(), background);
    q.adjoint(*s.model, w, adjoints.data());
    s.model->fill_aad(adjoints.data());
    std::vector<double> gradient(adjoints.begin(), adjoints.begin() + static_cast<long>(s.parameter_size()));
    for (double& g : gradient)
        g -= background;
    return gradient;
}

// The same gradient by central differences: each state parameter moved through set_state_parameters,
// the tables refilled.
inline std::vector<double> finite_difference_gradient(hjm_setup& s, quantity const& q, std::vector<double> const& w)
{
    std::vector<double> theta(s.parameter_size());
    s.parameter->get_state_parameters(theta.data());
    auto f = [&](std::vector<double> const& at) {
        s.parameter->set_state_parameters(at.data());
        s.model->fill();
        std::vector<double> const v = q.value(*s.model);
        double                    sum = 0.0;
        for (size_t i = 0; i < v.size(); ++i)
            sum += w[i] * v[i];
        return sum;
    };
    std::vector<double> gradient(theta.size());
    for (size_t p = 0; p < theta.size(); ++p)
    {
        double const        h    = 1e-5 * std::max(std::fabs(theta[p]), 0.01);
        std::vector<double> up   = theta, down = theta;
        up[p] += h;
        down[p] -= h;
        gradient[p] = (f(up) - f(down)) / (up[p] - down[p]);
    }
    s.parameter->set_state_parameters(theta.data());
    s.model->fill();
    return gradient;
}
}  // namespace quvira::hjm_aad_test
