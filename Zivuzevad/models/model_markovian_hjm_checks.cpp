#include <cmath>

#include "Core/check_message.h"
#include "Math/correlation_checks.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/models/value_checks.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
namespace
{
void check_dates_from(std::vector<datetime> const& dates, datetime const& valuation_date, char const* what)
{
    for (size_t i = 0; i < dates.size(); ++i)
        if (!(dates[i] >= valuation_date))
            details::check_fail("initialize", hjm::model_file, __LINE__,
                                make_check_message(what, " date ", i, " (", dates[i].to_string(),
                                                   ") is before the valuation date ", valuation_date.to_string()));
}
}  // namespace

void model_markovian_hjm::check_parameter() const
{
    if (!parameter_->day_convention())
        details::check_fail("initialize", hjm::model_file, __LINE__,
                            "the parameter set has no day count convention");
    size_t const F = number_of_factors();
    details::check_sizes(parameter_->correlation().size(), F * F, details::compound_assignment_check_line);
    details::check_sizes(parameter_->volatilities().columns(), F, details::compound_assignment_check_line);
    if (!std::isfinite(valuation_date_.value()))
        details::check_fail("initialize", hjm::model_file, __LINE__,
                            make_check_message("the valuation date is ", valuation_date_.value(),
                                               ", not a finite date"));
    check_dates_from(extra_dates_, valuation_date_, "extra");
    if (covariance_on_model_dates_)
        return;
    check_dates_from(simulation_dates_, valuation_date_, "simulation");
    for (size_t i = 1; i < simulation_dates_.size(); ++i)
        if (!(simulation_dates_[i - 1] < simulation_dates_[i]))
            details::check_fail("initialize", hjm::model_file, __LINE__,
                                make_check_message("simulation dates must increase strictly, but date ", i,
                                                   " is ", simulation_dates_[i].to_string(), " after ",
                                                   simulation_dates_[i - 1].to_string()));
}

void model_markovian_hjm::check_values() const
{
    check_finite(parameter_->decays(), "fill", hjm::model_file, __LINE__, "the parameter's decay");
    check_finite(parameter_->volatilities(), "fill", hjm::model_file, __LINE__, "the parameter's volatility");
    check_correlation(parameter_->correlation(), "fill", hjm::model_file, __LINE__, "the correlation");
}
}  // namespace quvira
