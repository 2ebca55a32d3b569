#pragma once

#include <ostream>
#include <string>

// Reads the identifiers of `data`/simulation_identifiers.json, runs discovery against a EUR measure,
// prints what it added, simulates the discovered rates, FX rate and equity (flat curves, HJM rates,
// lognormal FX and equity), and prints the martingale checks of the FX and equity spots in standard errors.
void run_lognormal_demo(std::string const& data, std::ostream& out);
