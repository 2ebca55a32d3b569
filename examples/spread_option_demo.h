#pragma once

#include <ostream>
#include <string>

// The CMS spread-option pricer: at-the-money normal volatilities of 10Y - 2Y spread options from the one- and
// two-factor parameter sets of the data folder, each beside a Monte-Carlo check with its standard error.
void run_spread_option_demo(std::string const& data, std::ostream& out);
