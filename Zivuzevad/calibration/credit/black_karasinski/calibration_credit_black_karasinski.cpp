#include "Zivuzevad/calibration/credit/black_karasinski/calibration_credit_black_karasinski.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Core/logger.h"
#include "Core/warning.h"
#include "Market/survival_curve.h"
#include "Math/root_finding_algorithms.h"
#include "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver.h"
#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Math/correlation_checks.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
namespace
{
constexpr char const* file = "Zivuzevad/calibration/credit/black_karasinski/calibration_credit_black_karasinski";
constexpr double      eps  = std::numeric_limits<double>::epsilon();

// Widens [root - w, root + w] until the objective changes sign over it (a few doublings at most); false when it
// never does or w is not a finite positive width.
bool bracket_around(std::function<double(double)> const& f, double root, double w, double& lower, double& upper)
{
    for (int doubling = 0; doubling < 8 && std::isfinite(w) && w > 0.0; ++doubling, w *= 2.0)
    {
        double const f_lower = f(root - w), f_upper = f(root + w);
        if (f_lower * f_upper <= 0.0)
        {
            lower = root - w;
            upper = root + w;
            return true;
        }
    }
    return false;
}

// Adds each level date's misfit (curve - solver, in survival probability) to the report.
struct misfit_tally
{
    calibration_fit_report& report;
    double                  sum_of_squares = 0.0;

    void add(datetime const& date, double misfit)
    {
        double const bp = 1e4 * std::abs(misfit);
        report.has_run  = true;
        ++report.targets;
        sum_of_squares += bp * bp;
        report.rms_misfit_bp = std::sqrt(sum_of_squares / static_cast<double>(report.targets));
        if (report.targets == 1 || bp > report.worst_misfit_bp || std::isnan(bp))
        {
            report.worst_misfit_bp = bp;
            report.worst_target    = date.to_string();
        }
    }
};

// Keeps a call's report in the object's record when the call ends, by a return or a failure.
struct kept_on_exit
{
    calibration_fit_record const& record;
    calibration_fit_report const& report;
    ~kept_on_exit() { record.keep(report); }
};

// The credit factor's correlations with the rate factors must be a row or a column that, bordering the rate
// model's own correlation, still makes a correlation.
void check_credit_rate_correlation(matrix<double> const& credit_rate, matrix<double> const& rates)
{
    if (credit_rate.rows() != 1 && credit_rate.columns() != 1)
        details::check_fail("calibrate_level", file, __LINE__,
                            make_check_message("the credit-rate correlations must be one row or one column, got ",
                                               credit_rate.rows(), " x ", credit_rate.columns()));
    size_t const   F = rates.rows();
    matrix<double> joint(F + 1, F + 1);
    joint(0, 0) = 1.0;
    for (size_t k = 0; k < F; ++k)
    {
        joint(0, k + 1) = joint(k + 1, 0) = credit_rate.data()[k];
        for (size_t l = 0; l < F; ++l)
            joint(k + 1, l + 1) = rates(k, l);
    }
    check_correlation(joint, "calibrate_level", file, __LINE__,
                      "the correlation of the credit factor (row 0) and the rate factors");
}
}  // namespace

calibration_credit_black_karasinski::calibration_credit_black_karasinski(
    datetime const& valuation_date, std::shared_ptr<survival_curve const> const& survival_curve,
    std::shared_ptr<calibration_black_karasinski_settings const> const& settings,
    std::shared_ptr<parameter_markovian_hjm const> const& ir_parameters, matrix<double> const& correlation)
    : valuation_date_(valuation_date), survival_curve_(survival_curve), settings_(settings),
      ir_parameters_(ir_parameters), correlation_credit_ir_(correlation)
{
    if (!survival_curve_ || !settings_)
        details::check_fail("calibration_credit_black_karasinski", file, __LINE__,
                            "the survival curve and the settings must not be null");
}

void calibration_credit_black_karasinski::calibrate_level(parameter_black_karasinski& parameter) const
{
    auto const&                  settings = *settings_;
    std::vector<double>&         levels   = parameter.levels_parameter_;
    std::vector<datetime> const& dates    = parameter.levels_parameter_dates();
    size_t const                 N        = dates.size();
    if (N < 2 || levels.size() != N || valuation_date_ < dates.front())
        details::check_fail("calibrate_level", file, __LINE__,
                            make_check_message("expected two level dates at least, the first on or before the ",
                                               "valuation date, and one level per date; got ", N, " dates and ",
                                               levels.size(), " levels"));
    last_fit_.keep(calibration_fit_report{});
    // The report of this call, built aside and kept however it ends, so that concurrent calls do not tally into
    // one another's.
    calibration_fit_report report;
    kept_on_exit const     keeper{last_fit_, report};
    misfit_tally           tally{report};

    double                      lower = settings.level_lower_bound(), upper = settings.level_upper_bound();
    black_karasinski_pde_solver solver(valuation_date_, levels, parameter, dates, settings);
    auto const&                 G = solver.time_grid();
    model_black_karasinski const model(parameter, valuation_date_, G, true);
    solver.update(model);
    matrix<double> const& C = model.hjm_model()->incremental_volatility_sv();

    std::unique_ptr<model_markovian_hjm> ir_model;
    vector<double>                       rho, work;
    if (ir_parameters_ && settings.use_adjustement())
    {
        size_t const factors = ir_parameters_->number_of_factors();
        if (factors != correlation_credit_ir_.size())
            details::check_fail("calibrate_level", file, 108,
                                make_check_message("Expected ir_parameters_->number_of_factors() == "
                                                   "correlation_credit_ir_.size() to be true, but got false.  ",
                                                   "correlation matrix has the wron size: expected ", factors,
                                                   " given ", correlation_credit_ir_.size()));
        check_credit_rate_correlation(correlation_credit_ir_, ir_parameters_->correlation());
        rho      = vector<double>(correlation_credit_ir_.data(), factors);
        // Read by credit_ir_adjustments only, through the gap where the tables' difference cancels: not warned.
        ir_model.reset(
            new model_markovian_hjm(*ir_parameters_, valuation_date_, G, false, std::vector<datetime>{}, false));
        work     = vector<double>(factors);
    }

    size_t i0 = 0;
    while (i0 < N && !(valuation_date_ < dates[i0]))
        ++i0;
    // The axis at the widest spread over the dates; at earlier dates it narrows with their own.
    double widest = 0.0;
    for (size_t i = i0; i < N; ++i)
        widest = std::max(widest, state_standard_deviation(model, dates[i]));
    if (i0 < N)
        solver.update_states(widest);
    // State prices carry from one level date to the next unless the adjustments change with the date.
    bool const   keep            = !ir_model;
    double       previous_target = 1.0;
    double       root            = std::numeric_limits<double>::quiet_NaN();
    for (size_t i = i0; i < N; ++i)
    {
        double const target = survival_curve_->survival_probability(valuation_date_, dates[i]);
        solver.update(credit_ir_adjustments(dates[i], settings.use_adjustement(), G, ir_model, C, rho, work));
        double last_x = std::numeric_limits<double>::quiet_NaN();
        double last_f = target - solver.survival_probability(i, true);
        if (!(std::abs(last_f) < settings.tolerance()))
        {
            std::function<double(double)> const f = [&](double x) {
                levels[i - 1] = last_x = x;
                ++report.iterations;
                return last_f = target - solver.survival_probability(i, true);
            };
            if (!std::isnan(root) && settings.update_bounds())
            {
                // Around the previous root, as wide as the curve's own intensity suggests; the settings' bounds when
                // that width is not a number (a flat or rising curve) or no bracket holds.
                double const implied = std::log(-std::log(target / previous_target));
                double const w       = std::max(0.5 * std::abs(root), std::abs(implied - root));
                if (!bracket_around(f, root, std::isfinite(w) ? w : 0.5 * std::abs(root), lower, upper))
                {
                    lower = settings.level_lower_bound();
                    upper = settings.level_upper_bound();
                }
            }
            if (!root_finding_algorithms::brent(f, lower, upper, root, 0.0, settings.tolerance(), eps, 50))
            {
                tally.add(dates[i], last_f);
                report.solver_status = "no level found for " + dates[i].to_string();
                details::check_fail("calibrate_level", file, 174, " black karasinski model not calibrated.");
            }
            if (last_x != root)
                last_f = f(root);
        }
        tally.add(dates[i], last_f);
        if (keep)
            solver.keep_state_prices(i);
        previous_target = target;
    }
    levels[N - 1] = levels[N - 2];
    report.solver_status = "every level found";

    if (report.worst_misfit_bp > 1e4 * settings.tolerance())
        Warning::warn({"calibrate_level", file, __LINE__},
                      make_check_message("the survival probability at ", report.worst_target,
                                         " misses the curve by ", report.worst_misfit_bp, "bp, beyond the "
                                         "tolerance of ", 1e4 * settings.tolerance(), "bp"),
                      false);
    if (settings.debug() && logger::GetCurrentVerbosityCutoff() >= 0)
    {
        std::ostringstream text;
        vector<double>::print(vector<double>(levels.data(), levels.size()), text);
        logger::Log(0, file, 184, "Calibrated credit levels: " + text.str());
    }
}

std::vector<double> credit_ir_adjustments(datetime const& date, bool use_adjustement,
                                          std::vector<datetime> const&                grid_dates,
                                          std::unique_ptr<model_markovian_hjm> const& ir_model,
                                          matrix<double> const& C, vector<double> const& rho, vector<double>& work)
{
    std::vector<double> result(grid_dates.size(), 0.0);
    if (!use_adjustement || !ir_model)
        return result;
    ir_model->integral_decay(date, work);
    matrix<double> const& S = ir_model->incremental_volatility_sv();
    matrix<double> const& M = ir_model->incremental_volatility_mm();
    size_t const          F = rho.size();
    if (M.rows() > result.size() || C.rows() < M.rows())
        details::check_fail("credit_ir_adjustments", file, __LINE__,
                            make_check_message("the rate model's ", M.rows(), " dates must be the ",
                                               result.size(), " grid dates"));
    // At fast mean reversion P S - M cancels: on the steps up to the date where it does, the rate model's gap
    // (the same combination summed from the parameters); elsewhere the tables' difference as it always was.
    size_t last = 0;
    while (last + 1 < M.rows() && grid_dates[last + 1] <= date)
        ++last;
    bool cancels = false;
    for (size_t r = 1; r <= last; ++r)
        cancels = cancels || ir_model->incremental_volatility_gap_cancels(r);
    std::vector<double> gap(cancels ? last * F : 0);
    if (cancels)
        ir_model->incremental_volatility_gap(1, last, date, gap.data());
    double sum = 0.0;
    for (size_t r = 0; r < M.rows(); ++r)
    {
        double loading = 0.0, measure = 0.0;
        if (cancels && r >= 1 && r <= last && ir_model->incremental_volatility_gap_cancels(r))
            for (size_t k = 0; k < F; ++k)
                loading += rho[k] * gap[(r - 1) * F + k];
        else
            for (size_t k = 0; k < F; ++k)
            {
                loading += rho[k] * work[k] * S(r, k);
                measure += rho[k] * M(r, k);
            }
        sum += C(r, 0) * (loading - measure);
        result[r] = sum;
    }
    return result;
}
}  // namespace quvira
