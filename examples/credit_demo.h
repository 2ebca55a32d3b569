#pragma once

#include <ostream>
#include <string>

// The credit Black-Karasinski calibration: levels bootstrapped to the hazard curve of survival_curve.json, each
// level date's survival probability repriced on a fresh PDE solver beside the curve's, then the calibrated intensity
// simulated beside an HJM intensity on the same curve.
void run_credit_demo(std::string const& data, std::ostream& out);
