#pragma once

#include "Market/market_data.h"
#include "Util/datetime.h"
#include "Vectorization/vector.h"

namespace quvira
{
// The price of one share, seen from the object's valuation date. Objects handed out by a simulation
// answer per path.
class equity_spot : public market_data
{
public:
    ~equity_spot() override;

    // The spot at the valuation date, per path.
    virtual vector<double> spots() const = 0;
    // The forward from t to T, per path.
    virtual void forward(vector<double>& out, datetime const& t, datetime const& T) const = 0;

protected:
    equity_spot() = default;
    explicit equity_spot(datetime const& valuation_date) : market_data(valuation_date) {}
};
}  // namespace quvira
