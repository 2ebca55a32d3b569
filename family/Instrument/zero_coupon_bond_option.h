#pragma once

#include "Instrument/instrument.h"

namespace quvira
{
// A European option, exercised at `expiry`, on the zero-coupon bond of unit notional that matures at
// `maturity`: a call pays notional x max(P - K, 0), a put notional x max(K - P, 0), P the bond's price
// at expiry. Two results: 0 is the bond, 1 the option. At expiry P is the bond's grid value times the
// first market datum's discount factor from expiry to maturity when that datum is a discount curve
// (the grid carries prices relative to it), else the grid value itself. Both dates must be dates of
// the backward grid. The life-cycle object, when given, is left alone: exercise is decided per node.
class zero_coupon_bond_option : public instrument
{
public:
    // Fails unless expiry <= maturity, both dates, and strike and notional are finite.
    zero_coupon_bond_option(datetime const& expiry, datetime const& maturity, double strike, bool is_call,
                            double notional = 1.0);

    void   pre_step(datetime const& from, market_data_list const& market, tensor<double>& values) const override;
    void   post_step(datetime const& to, market_data_list const& market, life_cycle_data* life_cycle,
                     tensor<double>& values) const override;
    size_t number_of_results() const override { return 2; }

private:
    void exercise(market_data_list const& market, tensor<double>& values) const;

    datetime expiry_;
    datetime maturity_;
    double   strike_;
    bool     is_call_;
    double   notional_;
};
}  // namespace quvira
