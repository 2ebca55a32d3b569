#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "Vectorization/matrix.h"
#include "Zivuzevad/diffusion/common/model_diffusion.h"
#include "Zivuzevad/models/model_lognormal.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"

namespace quvira
{
// What the lognormal equity and FX diffusions share: the parameter set, the model built from it on the
// diffusion's own dates (declared last, so that it dies first), paths starting at 0 and one state row.
template <typename Base>
class lognormal_diffusion : public Base
{
public:
    void   states_initialize(matrix<double>& states) const override { states.fill(0.0); }
    size_t number_of_states() const override { return model_->number_of_states(); }
    size_t number_of_factors() const override { return model_->number_of_factors(); }
    matrix<double> const* factor_correlation() const override { return &parameters_->correlation(); }

    std::shared_ptr<parameter_lognormal const> const& parameters() const { return parameters_; }

protected:
    // Null parameters are refused.
    template <typename... BaseArguments>
    explicit lognormal_diffusion(std::shared_ptr<parameter_lognormal const> const& parameters,
                                 BaseArguments const&... base_arguments)
        : Base(base_arguments...), parameters_(checked(parameters)),
          model_(std::make_unique<model_lognormal const>(*parameters_, this->dates_.front(), this->dates_))
    {
    }

    // The model's part of a step: volatility-weighted normals and convexity correction.
    void model_step(matrix<double>& current_states, size_t step, matrix<double> const& normals,
                    change_of_measure const& measure_change) const
    {
        model_->propagate(measure_change, step, normals, current_states);
    }

private:
    static std::shared_ptr<parameter_lognormal const> const& checked(std::shared_ptr<parameter_lognormal const> const& p)
    {
        if (!p)
            details::null_model_parameters_fail();
        return p;
    }

    std::shared_ptr<parameter_lognormal const> parameters_;
    std::unique_ptr<model_lognormal const>     model_;
};
}  // namespace quvira
