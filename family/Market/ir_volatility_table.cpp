#include "Market/ir_volatility_table.h"

#include <algorithm>
#include <cmath>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira
{
namespace
{
constexpr char const* file = "Market/ir_volatility_table";
}

ir_volatility_table::ir_volatility_table(datetime const& valuation_date, std::vector<quote> const& quotes)
    : ir_volatility_surface(valuation_date)
{
    for (auto const& q : quotes)
    {
        if (!q.expiry.is_valid() || !q.end.is_valid() || !std::isfinite(q.strike) || !std::isfinite(q.volatility))
            details::check_fail("ir_volatility_table", file, __LINE__,
                                "a quote needs two dates, a finite strike and a finite volatility!");
        if (q.volatility < 0.0)
            details::check_fail("ir_volatility_table", file, __LINE__,
                                make_check_message("the volatility quoted for strike ", q.strike, ", expiry ",
                                                   q.expiry.to_string(), " and end ", q.end.to_string(),
                                                   " must not be negative, got ", q.volatility));
        smiles_[{q.expiry.value(), q.end.value()}].emplace_back(q.strike, q.volatility);
    }
    for (auto& [key, smile] : smiles_)
    {
        std::sort(smile.begin(), smile.end());
        auto const twice = std::adjacent_find(smile.begin(), smile.end(),
                                              [](auto const& a, auto const& b) { return a.first == b.first; });
        if (twice != smile.end())
            details::check_fail("ir_volatility_table", file, __LINE__,
                                make_check_message("strike ", twice->first, " is quoted twice for expiry ",
                                                   datetime(key.first).to_string(), " and end ",
                                                   datetime(key.second).to_string()));
    }
}

double ir_volatility_table::volatility(datetime const& expiry, datetime const& end, double strike) const
{
    // A NaN key would compare equal to every quoted date in the map's ordering.
    bool const dates = expiry.is_valid() && end.is_valid();
    auto const found = dates ? smiles_.find({expiry.value(), end.value()}) : smiles_.end();
    if (found == smiles_.end())
        details::check_fail("volatility", file, __LINE__,
                            make_check_message("no volatility quoted for expiry ", expiry.to_string(), " and end ",
                                               end.to_string()));
    auto const& smile = found->second;
    if (std::isnan(strike))
        return strike;
    if (strike <= smile.front().first)
        return smile.front().second;
    if (strike >= smile.back().first)
        return smile.back().second;
    auto const above = std::upper_bound(smile.begin(), smile.end(), strike,
                                        [](double k, auto const& q) { return k < q.first; });
    auto const below = above - 1;
    double const w   = (strike - below->first) / (above->first - below->first);
    return below->second + w * (above->second - below->second);
}
}  // namespace quvira
