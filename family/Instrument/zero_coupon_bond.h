#pragma once

#include "Instrument/instrument.h"

namespace quvira
{
// Pays `notional` at `maturity`, which must be a date of the backward grid it is valued on: the values
// are set to the notional whenever they stand at the maturity and are left to the scheme elsewhere.
class zero_coupon_bond : public instrument
{
public:
    // A NaN maturity or a notional that is not finite fails.
    explicit zero_coupon_bond(datetime const& maturity, double notional = 1.0);

    void   pre_step(datetime const& from, market_data_list const& market, tensor<double>& values) const override;
    void   post_step(datetime const& to, market_data_list const& market, life_cycle_data* life_cycle,
                     tensor<double>& values) const override;
    size_t number_of_results() const override { return 1; }

    datetime const& maturity() const { return maturity_; }

private:
    datetime maturity_;
    double   notional_;
};
}  // namespace quvira
