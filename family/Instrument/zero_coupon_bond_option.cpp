#include "Instrument/zero_coupon_bond_option.h"

#include <algorithm>
#include <cmath>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Market/discount_curve.h"

namespace quvira
{
zero_coupon_bond_option::zero_coupon_bond_option(datetime const& expiry, datetime const& maturity, double strike,
                                                 bool is_call, double notional)
    : expiry_(expiry), maturity_(maturity), strike_(strike), is_call_(is_call), notional_(notional)
{
    if (!(expiry <= maturity) || !std::isfinite(strike) || !std::isfinite(notional))
        details::check_fail("zero_coupon_bond_option", "Instrument/zero_coupon_bond_option", __LINE__,
                            make_check_message("needs dates with expiry <= maturity and a finite strike and notional, got ",
                                               expiry.to_string(), ", ", maturity.to_string(), ", ", strike, ", ",
                                               notional));
}

void zero_coupon_bond_option::pre_step(datetime const& from, market_data_list const& market,
                                       tensor<double>& values) const
{
    if (from == maturity_)
        std::fill_n(values.data(), values.size() / 2, 1.0);
    if (from == expiry_)
        exercise(market, values);
}

void zero_coupon_bond_option::post_step(datetime const& to, market_data_list const& market, life_cycle_data*,
                                        tensor<double>& values) const
{
    if (to == maturity_)
        std::fill_n(values.data(), values.size() / 2, 1.0);
    if (to == expiry_)
        exercise(market, values);
}

void zero_coupon_bond_option::exercise(market_data_list const& market, tensor<double>& values) const
{
    double scale = 1.0;
    if (!market.empty())
        if (auto const curve = std::dynamic_pointer_cast<discount_curve const>(market.front()))
            scale = std::exp(curve->log_df(expiry_, maturity_));
    size_t const  n      = values.size() / 2;
    double const* bond   = values.data();
    double*       option = values.data() + n;
    double const  sign   = is_call_ ? 1.0 : -1.0;
    for (size_t p = 0; p < n; ++p)
        option[p] = notional_ * std::max(sign * (scale * bond[p] - strike_), 0.0);
}
}  // namespace quvira
