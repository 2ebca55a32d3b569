#pragma once

#include <ostream>
#include <string>

// Simulates the two-factor HJM rate of `data`/parameter_markovian_hjm.json together with an HJM credit
// intensity on a yearly grid to 10 years, drawn as `data`/simulation_random_config.json and correlated as
// `data`/simulation_correlation.json, and prints per date how far the simulated curves reprice the
// initial ones, in standard errors, and the speed in path-steps per second; then a one-factor rate at fast mean
// reversion over 30 years against Hull-White.
void run_simulation_demo(std::string const& data, std::ostream& out);
