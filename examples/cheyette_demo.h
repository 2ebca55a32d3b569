#pragma once

#include <ostream>
#include <string>

// A one-factor Cheyette rate diffusion with a skew (parameters from `data`/parameter_cheyette.json),
// simulated quarterly for ten years: the mean simulated discount factors against the initial curve.
void run_cheyette_demo(std::string const& data, std::ostream& out);
