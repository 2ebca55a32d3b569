/*
 * Validates calibrate's inputs before any pricing, and provides the helpers it needs around the
 * fit: checks on the market volatilities, readable target names, the starting parameter set and
 * the debug table of results. Every failure goes through details::check_fail under the function
 * name calibrate. bad_correlation tags each correlation failure with the line of the check that
 * caught it. check_arguments tests the correlation first and dereferences the settings only after
 * their null check.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Core/logger.h"
#include "Core/text.h"
#include "Math/cholesky_decomposition.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_transform.h"
#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
using hjm_calibration::file;

namespace
{
// Absolute tolerance for the symmetry and unit-diagonal tests.
constexpr double eps = std::numeric_limits<double>::epsilon();

[[noreturn]] void bad_correlation(int line)
{
    details::check_fail("calibrate", file, line, "correlation matrix is bad!");
}
}  // namespace

void calibration_ir_hjm::check_arguments(matrix<double> const& C, std::shared_ptr<calibration_hjm_settings const> const& settings,
                                         std::vector<double> const& strikes) const
{
    // Strikes are either absent or one per swaption, in the same order.
    if (!strikes.empty() && strikes.size() != swaptions_.size())
        details::check_fail("calibrate", file, __LINE__, "strike has different size than swaptions!");
    size_t const n = C.rows();
    if (C.columns() != n)
        bad_correlation(__LINE__);
    // Entries mirrored across the diagonal must agree within about 2.2e-16, so 0.3 against 0.3 +
    // 1e-15 fails.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < i; ++j)
            if (std::abs(C(i, j) - C(j, i)) >= eps)
                bad_correlation(__LINE__);
    // Entries below the diagonal may reach ±1 here; the strict bound applies only when the
    // correlation is calibrated.
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < i; ++j)
            if (std::abs(C(i, j)) > 1.0)
                bad_correlation(__LINE__);
        if (std::abs(C(i, i) - 1.0) >= eps)
            bad_correlation(__LINE__);
    }
    // The bounds alone let through matrices that are no correlation at all.
    matrix<double> factor;
    // A copy, because the decomposition overwrites its input. Pairwise correlations of -0.9 among
    // three factors pass every bound yet have an eigenvalue of -0.8, so the decomposition fails.
    factor = C;
    // An empty matrix skips this and is rejected by the factor-count check below.
    if (n > 0 && !cholesky_decomposition(factor.data(), n, cholesky_decomposition_type::L))
        bad_correlation(__LINE__);
    if (!settings)
        details::check_fail("calibrate", file, __LINE__, "calibration settings are null!");
    if (settings->calibrate_correlation_flag())
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < i; ++j)
                if (std::abs(C(i, j)) >= 1.0)  // its factor entry would map to an infinite unknown
                    bad_correlation(__LINE__);
    // The settings' factor count must match the correlation size, which also rules out zero
    // factors.
    if (settings->number_of_factors() != n || n == 0)
        details::check_fail("calibrate", file, __LINE__, "Number of factors is inconsistent for the calibration!");
    hjm_calibration::check_bounds("calibrate", file, __LINE__, "decay bounds", settings->decay_bounds());
    hjm_calibration::check_bounds("calibrate", file, __LINE__, "volatility bounds", settings->volatility_bounds());
    // calibrate casts this to size_t for the solver, where a negative count would wrap to a huge
    // one.
    if (settings->max_iterations() < 0)
        details::check_fail("calibrate", file, __LINE__,
                            make_check_message("max_iterations must not be negative, got ", settings->max_iterations()));
    if (swaptions_.empty())
        details::check_fail("calibrate", file, __LINE__, "the targets configuration built no targets to calibrate");
    if (settings->type() != MEAN_REVERSION_SPEED && settings->type() != PIECEWISE_DECAY)
        details::check_fail("calibrate", file, __LINE__,
                            make_check_message("model type must be 0 (mean-reversion speeds) or 1 (piecewise decays), got ",
                                               static_cast<int>(settings->type())));
    // !(value >= 0.0) also catches NaN, and isfinite catches infinity.
    for (auto const& [name, value] : {std::pair{"regularization_factor", settings->regularization_factor()},
                                      std::pair{"tolerance", settings->tolerance()}})
        if (!(value >= 0.0) || !std::isfinite(value))
            details::check_fail("calibrate", file, __LINE__,
                                make_check_message(name, " must be a finite number of at least 0, got ", value));
    for (size_t i = 0; i < swaptions_.size(); ++i)
    {
        // No time to expiry leaves no volatility to fit: the implied volatility of any price is NaN.
        if (!(swaptions_[i]->swaption()->expiry_double() > 0.0))
            details::check_fail("calibrate", file, __LINE__,
                                make_check_message(target_name(i), " expires on or before the valuation date"));
        // Given strikes are checked one by one so that the message can name the target.
        if (!strikes.empty() && !std::isfinite(strikes[i]))
            details::check_fail("calibrate", file, __LINE__,
                                make_check_message("the strike of ", target_name(i), " must be finite, got ", strikes[i]));
    }
}

// Rejects zero, negative, NaN and infinite volatilities, naming the first bad target; an empty
// vector passes.
void calibration_ir_hjm::check_market(std::vector<double> const& market) const
{
    for (size_t i = 0; i < market.size(); ++i)
        if (!(market[i] > 0.0) || !std::isfinite(market[i]))
            details::check_fail("calibrate", file, __LINE__,
                                make_check_message("the market volatility of ", target_name(i),
                                                   " must be a positive finite number, got ", market[i]));
}

// Labels a target for messages and reports, e.g. target 3 (swaption <expiry> to <end>), with the
// dates as text.
std::string calibration_ir_hjm::target_name(size_t i) const
{
    auto const& swap = *swaptions_[i]->swaption();
    return make_check_message("target ", i, " (", swap.is_caplet() ? "caplet" : "swaption", " ",
                              swap.expiry().to_string(), " to ", swap.end().to_string(), ")");
}

// Without initial, every decay starts at the midpoint of the decay bounds (0.01 and 0.21 give
// 0.11), and volatility row i takes the market volatility of target i in every factor column, so
// volatilities needs at least one entry per volatility date. The factor count is the square root
// of the correlation's entry count: 9 gives 3.
std::shared_ptr<parameter_markovian_hjm> calibration_ir_hjm::initial_parameter(
    std::vector<double> const& volatilities, calibration_hjm_settings const& settings, matrix<double> const& correlation,
    std::shared_ptr<day_count_convention const> const& day_count,
    std::shared_ptr<parameter_markovian_hjm const> const& initial) const
{
    matrix<double> decays, vols;
    if (initial)
    {
        decays = initial->decays();
        vols   = initial->volatilities();
    }
    else
    {
        auto const n = static_cast<size_t>(std::sqrt(static_cast<double>(correlation.size())));
        decays       = matrix<double>(decays_dates_.size(), n, 0.5 * (settings.decay_bounds()[0] + settings.decay_bounds()[1]));
        vols         = matrix<double>(volatilities_dates_.size(), n, 0.0);
        for (size_t i = 0; i < vols.rows(); ++i)
            for (size_t k = 0; k < n; ++k)
                vols(i, k) = volatilities[i];
    }
    // Both paths are clamped, so a caller's initial values that sit on or past a bound, or are
    // NaN, are moved inside too.
    hjm_calibration::bounds const decay(settings.decay_bounds()), volatility(settings.volatility_bounds());
    for (double& v : decays)
        v = hjm_calibration::clamp_inside(v, decay);
    for (double& v : vols)
        v = hjm_calibration::clamp_inside(v, volatility);
    return std::make_shared<parameter_markovian_hjm>(decays, vols, correlation, decays_dates_, volatilities_dates_,
                                                     day_count, settings.type());
}

// Lays out one row per volatility date, with the targets in blocks of that many: with 3 dates and
// 6 targets, row 1 shows targets 1 and 4.
void calibration_ir_hjm::log_results(int factors, std::vector<double> const& market,
                                     std::vector<double> const& model) const
{
    size_t const n = volatilities_dates_.size();
    // Also keeps the block count below from dividing by zero.
    if (logger::GetCurrentVerbosityCutoff() < 0 || n == 0)
        return;
    logger::LogF(0, file, __LINE__, " Calibration results for ir %d markovian hjm model:", factors);
    size_t const       blocks = swaptions_.size() / n;
    std::ostringstream text;
    text << "\n" << center("dates", 11) << " | ";
    for (size_t k = 0; k < blocks; ++k)
        text << center("market(bps):", 13) << " | " << center("model(bps):", 12) << " | " << center("diff(bps):", 11)
             << " | ";
    text << "\n";
    text << std::string(text.str().size(), '-') << "\n";
    // Only fitted targets have model values, so a row stops at the first target past them.
    size_t const shown = std::min(market.size(), model.size());
    for (size_t i = 0; i < n; ++i)
    {
        text << center(volatilities_dates_[i].to_string(), 11) << " | ";
        for (size_t k = 0; k < blocks; ++k)
        {
            size_t const t = k * n + i;
            if (t >= shown)
                break;
            text << to_string(1e4 * market[t], 2, 13) << " | " << to_string(1e4 * model[t], 2, 12) << " | "
                 << to_string(1e4 * std::abs(market[t] - model[t]), 4, 11) << " | ";
        }
        text << "\n";
    }
    logger::LogF(0, file, __LINE__, " %s", text.str().c_str());
}
}  // namespace quvira
