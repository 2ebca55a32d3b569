#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Util/datetime.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/diffusion/common/path_functions.h"

namespace quvira
{
class change_of_measure;

namespace details
{
[[noreturn]] void null_model_parameters_fail();
}

// The model of a diffusion whose model takes (parameter, valuation date, dates, false): valued on the first
// date over all of `dates`.
template <typename Model, typename Parameter>
std::shared_ptr<Model const> make_model_on_dates(Parameter const& parameter, std::vector<datetime> const& dates)
{
    return std::make_shared<Model const>(parameter, dates.front(), dates, false);
}

// What every rate or credit diffusion backed by a short-rate model shares: it holds the model's parameter
// set and the model built from it, starts every path at zero, and forwards the step to the model as
// model.propagate(measure_change, step, normals, previous_states, current_states): the model copies the
// current states into the previous ones, then writes the new state into the current ones.
//
// `Model` offers number_of_states(), number_of_factors(), discounting_index(), that propagate and
// conditional_price(states, t, T, out). The model is declared last so that it dies first (it keeps the
// address of *parameters_ and may read the diffusion's dates).
template <typename Base, typename Parameter, typename Model>
class model_diffusion : public Base
{
public:
    void states_initialize(matrix<double>& states) const override { states.fill(0.0); }

    void propagate(matrix<double>& current_states, matrix<double>& previous_states, size_t step,
                   matrix<double> const& normals, change_of_measure const& measure_change) const override
    {
        model_->propagate(measure_change, step, normals, previous_states, current_states);
    }

    size_t number_of_states() const override { return model_->number_of_states(); }
    size_t number_of_factors() const override { return model_->number_of_factors(); }

    std::shared_ptr<Parameter const> const& parameters() const { return parameters_; }

protected:
    // `make(parameter, dates)` builds the model from the held parameter set and the diffusion's own dates.
    // Null parameters are refused.
    template <typename Curve, typename Make>
    model_diffusion(std::vector<datetime> const& dates, std::shared_ptr<Curve const> const& curve,
                    std::shared_ptr<Parameter const> const& parameters, Make make)
        : Base(dates, curve), parameters_(checked(parameters)), model_(make(*parameters_, this->dates_))
    {
    }

    // out = the model's conditional log price from t to T plus curve_log(t, T), the initial curve's part;
    // zeros, asking neither, when t == T.
    template <typename CurveLog>
    void relative_log_price(vector<double>& out, matrix<double> const& states, datetime const& t, datetime const& T,
                            CurveLog curve_log) const
    {
        if (t == T)
        {
            out = 0.0;
            return;
        }
        model_->conditional_price(states, t, T, out);
        out += curve_log(t, T);
    }

    // out[p] = exp(curve_log(dates[0], t) - states(discounting_index, p)): the path's discounting or survival
    // probability relative to the initial curve (the curve is asked before the size check).
    template <typename CurveLog>
    void relative_exp(vector<double>& out, matrix<double> const& states, datetime const& t, CurveLog curve_log) const
    {
        double const c = curve_log(this->dates_.front(), t);
        diffusion_paths::exp_of_shifted_row(out, c, states, model_->discounting_index());
    }

    // The curve part for a model that prices the whole rate or intensity itself.
    static double no_curve_part(datetime const&, datetime const&) { return 0.0; }

    std::shared_ptr<Parameter const> parameters_;
    std::shared_ptr<Model const>     model_;

private:
    static std::shared_ptr<Parameter const> const& checked(std::shared_ptr<Parameter const> const& parameters)
    {
        if (!parameters)
            details::null_model_parameters_fail();
        return parameters;
    }
};
}  // namespace quvira
