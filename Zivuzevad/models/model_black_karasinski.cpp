#include "Zivuzevad/models/model_black_karasinski.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Core/check_message.h"
#include "Math/gaussian_quadrature.h"
#include "Zivuzevad/models/model_black_karasinski_internal.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/state_parameter_blocks.h"

namespace quvira
{
using black_karasinski::model_file;
using model_checks::require;

namespace
{
// Gauss-Hermite rules stay finite and exact up to about 700 nodes; far fewer already integrate the
// model's lognormal expectations to rounding.
constexpr int max_roots = 512;
}  // namespace

model_black_karasinski::model_black_karasinski(parameter_black_karasinski const& parameter,
                                               datetime const& valuation_date, std::vector<datetime> const& dates,
                                               bool flag)
    : parameter_(&parameter), valuation_date_(valuation_date), dates_(&dates), flag_(flag)
{
    initialize();
}

model_black_karasinski::~model_black_karasinski() = default;

void model_black_karasinski::initialize()
{
    char const* function = "initialize";
    // The stored 16-bit counts, with their sign.
    auto const roots = static_cast<int16_t>(parameter_->number_of_roots());
    auto const days  = static_cast<int16_t>(parameter_->time_step_in_days());
    require(roots >= 1, function, model_file, __LINE__, "number_of_roots must be at least 1, but is ", roots);
    require(roots <= max_roots, function, model_file, __LINE__, "number_of_roots must be at most ", max_roots,
            ", but is ", roots, " (larger Gauss-Hermite rules gain nothing, take seconds to build and, past about 700 "
            "nodes, are not finite)");
    require(days >= 1, function, model_file, __LINE__, "time_step_in_days must be at least 1, but is ", days);
    require(!parameter_->levels_parameter().empty(), function, model_file, __LINE__, "the parameter set has no level");
    // Every path would be NaN from the first step that reads such a level, as the HJM model refuses its own.
    for (size_t i = 0; i < parameter_->levels_parameter().size(); ++i)
        require(std::isfinite(parameter_->levels_parameter()[i]), function, model_file, __LINE__,
                "the parameter's level ", i, " (", parameter_->levels_parameter_dates()[i].to_string(), ") is ",
                parameter_->levels_parameter()[i], ", not a finite number");
    require(parameter_->parameters() != nullptr, function, model_file, __LINE__,
            "the parameter set holds no HJM parameter set");
    parameter_markovian_hjm const& hjm = *parameter_->parameters();
    require(hjm.model_type() == MEAN_REVERSION_SPEED, function, model_file, __LINE__,
            "the HJM parameter set must hold mean-reversion speeds (model type 0), but has type ",
            static_cast<int>(hjm.model_type()));
    require(hjm.decays().rows() == 1, function, model_file, __LINE__,
            "the HJM parameter set must hold one constant speed, but has ", hjm.decays().rows(), " decay rows");

    time_step_ = fraction(valuation_date_, valuation_date_ + static_cast<double>(days));

    nodes_.resize(static_cast<size_t>(roots));
    weights_.resize(static_cast<size_t>(roots));
    gaussian_quadrature::gauss_hermite_coefficients(roots, nodes_, weights_, true, 2.220446049250313e-16, 20);
    // An expectation over a standard normal variable.
    nodes_ *= 1.4142135623730951;
    weights_ /= 1.772453850905516;

    hjm_model_.reset(new model_markovian_hjm(hjm, valuation_date_, *dates_, false, std::vector<datetime>{}, false));

    auto const times_of = [this](std::vector<datetime> const& dates, std::vector<double>& out)
    {
        out.clear();
        out.reserve(dates.size());
        for (datetime const& d : dates)
            out.push_back(fraction(valuation_date_, d));
    };
    times_of(parameter_->levels_parameter_dates(), levels_times_);
    times_of(hjm.volatilities_dates(), volatilities_times_);
    squared_volatilities_.assign(hjm.volatilities().begin(), hjm.volatilities().end());
    for (double& v : squared_volatilities_)
        v *= v;

    levels_offset_ = state_parameters_size() + hjm_model_->state_parameters_size();
    set_state_parameters_size(levels_offset_ + levels_times_.size());
    set_initialized(true);
}

double model_black_karasinski::fraction(datetime const& start, datetime const& end) const
{
    return parameter_->parameters()->day_convention()->fraction(start, end);
}

size_t model_black_karasinski::number_of_factors() const
{
    return parameter_->number_of_factors();
}

size_t model_black_karasinski::number_of_states() const
{
    return number_of_factors() + 1;
}

size_t model_black_karasinski::discounting_index() const
{
    return number_of_factors();
}

double model_black_karasinski::decay_at(datetime const& date) const
{
    double         value = 0.0;
    vector<double> out(&value, 1);
    hjm_model_->decay(date, hjm_model_->date_offset(date), out);
    return value;
}

double model_black_karasinski::level_at(datetime const& date) const
{
    return parameter_->levels_parameter()[parameter_->levels_parameter_offset(date)];
}

// As the step reads it: the inner model's own reader refuses a covariance that is not finite, while the
// variance's readers name their own hook.
double model_black_karasinski::covariance_at(datetime const& date) const
{
    double         covariance = 0.0;
    matrix<double> out(&covariance, 1, 1);
    hjm_model_->states_variable_covariance_step(date, hjm_model_->date_offset(date), out);
    return covariance;
}

double model_black_karasinski::variance(datetime const& date) const
{
    double const D = decay_at(date);
    return D * D * covariance_at(date);
}

void model_black_karasinski::finalize_aad(double*) const {}

size_t model_black_karasinski::get_state_parameters(double* out) const
{
    size_t const n = hjm_model_->get_state_parameters(out);
    return n + state_parameter_blocks::pack(levels_times_, out + n);
}

size_t model_black_karasinski::set_state_parameters(double const* in)
{
    size_t const n = hjm_model_->set_state_parameters(in);
    return n + state_parameter_blocks::unpack(in + n, levels_times_);
}
}  // namespace quvira
