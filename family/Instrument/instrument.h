#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Market/life_cycle.h"
#include "Util/datetime.h"
#include "Vectorization/tensor.h"

namespace quvira
{
class market_data;

// An instrument valued on a PDE grid. A solver hands it, at every interval, its own view of the grid
// values: one grid of values (number_of_results() == 1) or [n] followed by the grid dimensions for n
// results. Before the scheme moves the values the instrument sees the interval's starting date, after
// it the date the values now stand at; there it sets payoffs and exercise decisions.
//
// `market` holds the market data of the solver's diffusions. The grid values are prices relative to the
// deterministic discounting of the first market datum when that is a discount curve (the rate models'
// hooks solve for that ratio); otherwise they are prices.
class instrument
{
public:
    using market_data_list = std::vector<std::shared_ptr<market_data const>>;

    virtual void pre_step(datetime const& from, market_data_list const& market, tensor<double>& values) const = 0;
    // `life_cycle` may be null.
    virtual void post_step(datetime const& to, market_data_list const& market, life_cycle_data* life_cycle,
                           tensor<double>& values) const = 0;
    virtual size_t number_of_results() const = 0;
    virtual ~instrument();
};
}  // namespace quvira
