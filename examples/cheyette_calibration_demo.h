#pragma once

#include <ostream>
#include <string>

// Fits a one-factor Cheyette model with skew to the smile of `data`/cheyette_smile.json (two strikes per expiry of
// the swaptions that `data`/cheyette_targets.json builds): the fit in bp and the fitted parameters, written to JSON
// next to the system's temporary files.
void run_cheyette_calibration_demo(std::string const& data, std::ostream& out);
