/*
 * Builds the calibration targets and their date grids from a targets configuration. Each enabled
 * family appends its swaptions in turn. Ordered sets collect the distinct starts and ends, which
 * become the volatility and decay date grids.
 */
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"

#include <set>

#include "Core/check.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"

namespace quvira
{
calibration_ir_hjm::calibration_ir_hjm(datetime const& valuation_date, std::shared_ptr<discount_curve const> const& curve,
                                       std::shared_ptr<calibration_ir_targets_configuration const> const& configuration,
                                       std::shared_ptr<day_count_convention const> const& day_count)
    : valuation_date_(valuation_date), day_count_(day_count)
{
    // The configuration is dereferenced by every family below, so a null one fails here first.
    if (!configuration)
        details::check_fail("calibration_ir_hjm", "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm", __LINE__,
                            "targets configuration is null!");
    // std::set sorts and removes duplicates, so the grids come out ascending with no repeats even
    // when several families share dates.
    std::set<datetime> starts, ends;
    auto const         moved = [](datetime const& d, tenor const& t) { return datetime_helper::add_tenor(d, t, 1); };
    auto const         add   = [&](datetime const& start, datetime const& end) {
        swaptions_.push_back(
            std::make_shared<calibration_ir_hjm_swaption const>(curve, start, end, configuration->frequency(), day_count));
    };

    // A caplet is the one-period swap from the expiry date to that date plus the configuration's
    // frequency.
    if (configuration->include_caplets())
        for (auto const& e : configuration->expiries())
        {
            datetime const start = moved(valuation_date, e);
            datetime const end   = moved(start, configuration->frequency());
            add(start, end);
            ends.insert(end);
            starts.insert(start);
        }
    if (configuration->include_coterminal())
    {
        // The co-terminal date belongs to the decay grid even when no expiry lies before it.
        datetime const T = moved(valuation_date, configuration->coterminal());
        ends.insert(T);
        for (auto const& e : configuration->expiries())
        {
            datetime const start = moved(valuation_date, e);
            // Expiries at or past T would give a swap of no length, so they add no target and no
            // start date.
            if (!(start < T))
                continue;
            add(start, T);
            starts.insert(start);
        }
    }
    // The CMS tenor is the outer loop, so these targets are grouped by tenor and follow the expiry
    // order within each group.
    if (configuration->include_cms())
        for (auto const& c : configuration->cms_tenors())
            for (auto const& e : configuration->expiries())
            {
                datetime const start = moved(valuation_date, e);
                datetime const end   = moved(start, c);
                add(start, end);
                ends.insert(end);
                starts.insert(start);
            }
    // Every volatility date is also a decay date. For example, caplets at 1Y and 2Y with 6M
    // frequency give volatility dates {1Y, 2Y} and decay dates {1Y, 1Y6M, 2Y, 2Y6M}.
    ends.insert(starts.begin(), starts.end());
    volatilities_dates_.assign(starts.begin(), starts.end());
    decays_dates_.assign(ends.begin(), ends.end());
}

calibration_ir_hjm::~calibration_ir_hjm() = default;
}  // namespace quvira
