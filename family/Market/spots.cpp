#include <limits>

#include "Market/equity_spot.h"
#include "Market/fx_spot.h"

namespace quvira
{
equity_spot::~equity_spot() = default;

fx_spot::fx_spot() : spot_(std::numeric_limits<double>::quiet_NaN()) {}
fx_spot::~fx_spot() = default;
}  // namespace quvira
