#include <cmath>

#include <Eigen/Eigenvalues>

#include "Core/check_message.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
namespace
{
// How far a correlation may stray from symmetry, a unit diagonal and a non-negative spectrum: rounding
// of values that were written as a correlation, nothing more.
constexpr double correlation_tolerance = 1e-12;

void check_dates_from(std::vector<datetime> const& dates, datetime const& valuation_date, char const* what)
{
    for (size_t i = 0; i < dates.size(); ++i)
        if (!(dates[i] >= valuation_date))
            details::check_fail("initialize", hjm::model_file, __LINE__,
                                make_check_message(what, " date ", i, " (", dates[i].to_string(),
                                                   ") is before the valuation date ", valuation_date.to_string()));
}

void check_finite(matrix<double> const& values, char const* what)
{
    size_t const columns = values.columns();
    for (size_t e = 0; e < values.size(); ++e)
        if (!std::isfinite(values.data()[e]))
            details::check_fail("fill", hjm::model_file, __LINE__,
                                make_check_message("the parameter's ", what, " (", e / columns, ", ", e % columns,
                                                   ") is ", values.data()[e], ", not a finite number"));
}

void check_correlation(matrix<double> const& rho)
{
    size_t const F = rho.rows();
    for (size_t i = 0; i < F; ++i)
    {
        if (!(std::fabs(rho(i, i) - 1.0) <= correlation_tolerance))
            details::check_fail("fill", hjm::model_file, __LINE__,
                                make_check_message("the correlation's diagonal entry ", i, " is ", rho(i, i),
                                                   ", not 1"));
        for (size_t j = 0; j < i; ++j)
        {
            if (!(std::fabs(rho(i, j)) <= 1.0))
                details::check_fail("fill", hjm::model_file, __LINE__,
                                    make_check_message("the correlation (", i, ", ", j, ") is ", rho(i, j),
                                                       ", outside [-1, 1]"));
            if (!(std::fabs(rho(i, j) - rho(j, i)) <= correlation_tolerance))
                details::check_fail("fill", hjm::model_file, __LINE__,
                                    make_check_message("the correlation is not symmetric: (", i, ", ", j, ") is ",
                                                       rho(i, j), " but (", j, ", ", i, ") is ", rho(j, i)));
        }
    }
    if (F < 3)  // bounded entries with a unit diagonal make a 2 x 2 correlation positive semi-definite
        return;
    Eigen::MatrixXd lower(F, F);
    for (size_t i = 0; i < F; ++i)
        for (size_t j = 0; j <= i; ++j)
            lower(i, j) = rho(i, j);
    double const smallest =
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(lower, Eigen::EigenvaluesOnly).eigenvalues()(0);
    if (!(smallest >= -correlation_tolerance * static_cast<double>(F)))
        details::check_fail("fill", hjm::model_file, __LINE__,
                            make_check_message("the correlation is not positive semi-definite: its smallest "
                                               "eigenvalue is ",
                                               smallest));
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
    check_finite(parameter_->decays(), "decay");
    check_finite(parameter_->volatilities(), "volatility");
    check_correlation(parameter_->correlation());
}
}  // namespace quvira
