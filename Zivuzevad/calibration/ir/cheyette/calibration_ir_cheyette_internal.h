#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Market/ir_volatility_surface.h"
#include "Util/datetime.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_transform.h"

namespace quvira
{
class calibration_cheyette_settings;
class calibration_ir_cheyette_swaption;
class model_cheyette;
class parameter_cheyette;
class parameter_markovian_hjm;
struct calibration_fit_report;
struct optimization_algorithm_output;
}  // namespace quvira

// The pieces of a Cheyette fit. Internal to the calibration.
namespace quvira::cheyette_calibration
{
inline constexpr char const* file = "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette";

using targets = std::vector<std::shared_ptr<calibration_ir_cheyette_swaption const>>;

// check_fail("calibrate", file, line, message).
[[noreturn]] void fail(int line, std::string const& message);
// "target i (expiry date)", for messages.
std::string target_name(targets const& swaptions, size_t i);

// The market side of a fit, per target in order.
struct market_quotes
{
    std::vector<std::vector<double>> volatilities;  // one per strike
    std::vector<std::vector<double>> weights;       // 0 for a strike that repeats the previous strike's volatility
    std::vector<size_t>              offsets;       // the target's first residual
    size_t                           residuals = 0;
};

// The report of a finished fit over the strikes it weighs, from the residuals at the returned point.
calibration_fit_report fit_report(targets const& swaptions, market_quotes const& market, vector<double> const& residuals,
                                  optimization_algorithm_output const& output);

market_quotes read_market(targets const& swaptions, std::shared_ptr<ir_volatility_surface const> const& surface);

// Null arguments, the three bounds lists, the iteration count, the factor count and the targets.
void check_arguments(targets const& swaptions, std::shared_ptr<ir_volatility_surface const> const& surface,
                     std::shared_ptr<calibration_cheyette_settings const> const& settings,
                     std::shared_ptr<parameter_markovian_hjm const> const&       parameters);

// One starting skew per target with weights summing to more than 1, from the slope of its smile between its
// first and last strikes; each must be finite and non-zero, and there must be at least one and no more than
// volatility dates to put them on. Every target expiry must be a volatility date (the model's variance is
// defined there only).
std::vector<double> skew_estimates(targets const& swaptions, market_quotes const& market,
                                   parameter_markovian_hjm const& parameters);

// The model side of a fit. The law of the state ratio is solved once per distinct expiry and kept while that
// expiry's variance does not move: a trial that changes only later dates (most columns of a differenced Jacobian)
// reuses it.
class model_side
{
public:
    model_side(targets const& swaptions, std::shared_ptr<model_cheyette const> model);

    // out[offset_i + j] = 1e4 w_ij (market_ij - model_ij) in the model as it stands; each checked finite.
    void residuals(market_quotes const& market, vector<double>& out);

private:
    struct law
    {
        datetime       expiry;
        double         variance;
        vector<double> weights, nodes;
    };

    targets const&                        swaptions_;
    std::shared_ptr<model_cheyette const> model_;
    std::vector<law>                      laws_;
    std::vector<size_t>                   law_of_;  // per target
    std::vector<double>                   volatilities_;
};

// The unknowns of a fit and where they sit among a parameter_cheyette's state parameters: its HJM decays and
// volatilities (row by row, at the head of the HJM block), then its skews.
class unknowns
{
public:
    unknowns(parameter_cheyette const& p, std::vector<double> const& decay_bounds,
             std::vector<double> const& volatility_bounds, std::vector<double> const& skew_bounds);

    size_t                         size() const { return hjm_ + skews_; }
    size_t                         position(size_t k) const { return k < hjm_ ? k : skew_offset_ + (k - hjm_); }
    hjm_calibration::bounds const& bounds_of(size_t k) const
    {
        return k < decays_ ? decay_ : k < hjm_ ? volatility_ : skew_;
    }
    std::vector<double> state(parameter_cheyette const& p) const;

private:
    size_t                  decays_, hjm_, skews_, skew_offset_;
    hjm_calibration::bounds decay_, volatility_, skew_;
};

size_t number_of_unknowns(parameter_cheyette const& p);

// Every unknown of p strictly inside its bounds (hjm_calibration::clamp_inside).
void clamp_start(parameter_cheyette& p, calibration_cheyette_settings const& settings);
}  // namespace quvira::cheyette_calibration
