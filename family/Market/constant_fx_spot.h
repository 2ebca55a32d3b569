#pragma once

#include "Market/fx_spot.h"

namespace quvira
{
// An initial exchange rate known as one number: every path and every forward is that rate (no curves).
class constant_fx_spot : public fx_spot
{
public:
    constant_fx_spot(datetime const& valuation_date, double rate) : fx_spot(valuation_date, rate) {}

    vector<double> spots() const override { return vector<double>{spot()}; }
    void           forward(vector<double>& out, datetime const&, datetime const&) const override { out = spot(); }
};
}  // namespace quvira
