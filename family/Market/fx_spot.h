#pragma once

#include "Market/market_data.h"
#include "Util/datetime.h"
#include "Vectorization/vector.h"

namespace quvira
{
// An exchange rate (units of domestic currency per unit of foreign currency), seen from the object's
// valuation date. Objects handed out by a simulation answer per path; spot() is the rate the object was
// made with (NaN when it was made without one).
class fx_spot : public market_data
{
public:
    ~fx_spot() override;

    double spot() const { return spot_; }

    // The rate at the valuation date, per path.
    virtual vector<double> spots() const = 0;
    // The forward rate from t to T, per path.
    virtual void forward(vector<double>& out, datetime const& t, datetime const& T) const = 0;

protected:
    fx_spot();
    fx_spot(datetime const& valuation_date, double spot) : market_data(valuation_date), spot_(spot) {}

    double spot_;
};
}  // namespace quvira
