#pragma once

#include <ostream>
#include <string>

// A simulation of four diffusions on one set of correlated draws: HJM and extended CIR rates, HJM and
// Black-Karasinski credit, read from the parameter files under `data`; prints how far each one's mean
// discounting or survival lies from its curve, in standard errors.
void run_short_rate_demo(std::string const& data, std::ostream& out);
