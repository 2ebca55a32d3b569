#include "Instrument/zero_coupon_bond.h"

#include <cmath>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira
{
zero_coupon_bond::zero_coupon_bond(datetime const& maturity, double notional) : maturity_(maturity), notional_(notional)
{
    if (!maturity.is_valid() || !std::isfinite(notional))
        details::check_fail("zero_coupon_bond", "Instrument/zero_coupon_bond", __LINE__,
                            make_check_message("maturity must be a date and the notional finite, got ",
                                               maturity.to_string(), " and ", notional));
}

void zero_coupon_bond::pre_step(datetime const& from, market_data_list const&, tensor<double>& values) const
{
    if (from == maturity_)
        values.fill(notional_);
}

void zero_coupon_bond::post_step(datetime const& to, market_data_list const&, life_cycle_data*,
                                 tensor<double>& values) const
{
    if (to == maturity_)
        values.fill(notional_);
}
}  // namespace quvira
