#pragma once

#include <ostream>
#include <string>

// The HJM calibration's targets at work: a co-terminal strip priced in a one-factor model read from JSON,
// its normal volatilities set beside the market's.
void run_calibration_demo(std::string const& data, std::ostream& out);
