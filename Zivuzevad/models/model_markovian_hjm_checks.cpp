#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "Core/check_message.h"
#include "Core/warning.h"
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

// A simulation-mode model keeps I(t) ~ 1/speed and C(t) ~ exp(2 speed t) as they are, so a difference
// I(T) - I(t) ~ exp(-speed t) / speed carries a relative error of about 2^-52 exp(speed t): 8e-7 at this speed x
// time, past which what reads those differences keeps fewer than six digits.
constexpr double lost_digits_speed_time = 22.0;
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

// speed_time[k F + f]: factor f's integral of its speed up to model date k, from the parameters, so that it is finite
// where the tables are not. Decays (no speeds) keep zero: their tables do not grow.
std::vector<double> model_markovian_hjm::speed_times() const
{
    size_t const        D = model_dates_.size();
    size_t const        F = number_of_factors();
    std::vector<double> speed_time(D * F, 0.0);
    if (model_type() == MEAN_REVERSION_SPEED)
        for (size_t k = 1; k < D; ++k)
            for (size_t f = 0; f < F; ++f)
                speed_time[k * F + f] = speed_time[(k - 1) * F + f] +
                                        fraction(model_dates_[k - 1], model_dates_[k]) * decays_row(k - 1)[f];
    return speed_time;
}

void model_markovian_hjm::check_tables()
{
    size_t const              D          = model_dates_.size();
    size_t const              F          = number_of_factors();
    std::vector<double> const speed_time = speed_times();

    auto const [worst, worst_factor, passed] = hjm::speed_time_growth(speed_time, F, lost_digits_speed_time);
    bool const losing                        = worst > lost_digits_speed_time;
    scaled_states_                           = losing;
    // A diffusion's paths read none of the covariance slices, which overflow first: they go on to where the decay
    // leaves the normal doubles, sv and mm rebuilt from their scaled forms where their running totals overflowed.
    bool const paths_only = losing && paths_only_;
    fill_scaled_steps();

    size_t     first_bad = D * F;  // k F + f of the earliest model date (then factor) with a table not finite
    auto const note      = [&](size_t k, size_t f, double value) {
        if (!std::isfinite(value))
            first_bad = std::min(first_bad, k * F + f);
    };
    for (size_t k = 0; k < D; ++k)
        for (size_t f = 0; f < F; ++f)
        {
            note(k, f, decay_(k, f));
            if (paths_only && !(decay_(k, f) >= DBL_MIN))  // the ratios of decays keep their digits
                first_bad = std::min(first_bad, k * F + f);
            note(k, f, integral_decay_(k, f));
            if (paths_only)
                continue;
            // A pair's entry is put down to the faster of its two factors.
            double const* covariance_row = states_variable_covariance_.data() + (k * F + f) * F;
            for (size_t j = 0; j < F; ++j)
                note(k, speed_time[k * F + f] < speed_time[k * F + j] ? j : f, covariance_row[j]);
        }
    for (size_t i = 0; i < simulation_dates_.size(); ++i)
        for (size_t f = 0; f < F; ++f)
        {
            note(simulation_index_[i], f, incremental_volatility_sv_(i, f));
            note(simulation_index_[i], f, incremental_volatility_mm_(i, f));
            for (size_t e = 0; paths_only && e < 4; ++e)
                note(simulation_index_[i], f, scaled_steps_[i * scaled_stride() + e * F + f]);
        }
    if (first_bad < D * F && paths_only)
        details::check_fail("fill", hjm::model_file, __LINE__,
                            make_check_message("the decay or the scaled states' steps leave the normal doubles at ",
                                               model_dates_[first_bad / F].to_string(), " for factor ", first_bad % F,
                                               ", whose speed x time there is ", speed_time[first_bad],
                                               ": the decay falls like exp(-speed x time), below them past about 708"));
    if (first_bad < D * F)
        details::check_fail("fill", hjm::model_file, __LINE__,
                            make_check_message("the tables are not finite at ", model_dates_[first_bad / F].to_string(),
                                               " for factor ", first_bad % F, ", whose speed x time there is ",
                                               speed_time[first_bad], ": the state covariance grows like exp(2 speed "
                                               "x time), beyond the doubles past about 354"));

    if (losing && warn_on_lost_digits_ && !warned_of_lost_digits_)
        Warning::warn({"fill", hjm::model_file, __LINE__},
                      make_check_message("factor ", worst_factor, "'s speed x time reaches ", worst,
                                         " (it passes ", lost_digits_speed_time, " at ",
                                         model_dates_[passed].to_string(), "): the tables' differences I(T) - I(t) "
                                         "keep a relative error of about 2^-52 exp(speed x time), ",
                                         std::numeric_limits<double>::epsilon() * std::exp(worst),
                                         " there, and what reads them loses those digits: decompose and Cheyette's "
                                         "paths (this model's own paths, conditional prices and PDE hooks run on "
                                         "scaled states, and incremental_volatility_gap keeps I(T) sv - mm exact)"),
                      false);
    // Once per model while it stays there: a calibration fills it at every step.
    warned_of_lost_digits_ = losing;
}
}  // namespace quvira
