#pragma once

#include <ostream>
#include <string>

// Draws a batch of the settings in `data`/random_config.json with every generator and prints the
// speed of uniforms and Gaussians, then skips 10^12 draws of each pseudo-random generator by jumping
// ahead (and checks a jump of 10^6 against drawing them), and shows that a skip past the end of the Sobol
// sequence is refused.
void run_random_demo(std::string const& data, std::ostream& out);
