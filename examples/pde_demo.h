#pragma once

#include <ostream>
#include <string>

// Prices a zero-coupon bond and an option on it in the one-factor HJM model of
// `data`/hull_white_one_factor.json by PDE (through pde_manager) and by Monte Carlo, beside the
// Hull-White closed forms; then a long option at fast mean reversion, on the hooks' mean-reverting axes.
void run_pde_demo(std::string const& data, std::ostream& out);
