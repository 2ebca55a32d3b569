#pragma once

#include <ostream>
#include <string>

namespace quvira
{
class parameter_markovian_hjm;
}

// Calibrates an equity volatility term structure beside the HJM rates to the market variances of
// `variances_file` and prints it with the variances it reproduces.
void run_hybrid_demo(quvira::parameter_markovian_hjm const& rates, std::string const& variances_file,
                     std::ostream& out);
