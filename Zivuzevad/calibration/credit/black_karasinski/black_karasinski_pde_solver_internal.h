#pragma once

#include <cmath>

namespace quvira::bk_solver
{
inline constexpr char const* file = "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver";

// 1 - 1/sqrt(2) as the scheme's weights are computed from it (1 - sqrt(2)/2 rounds differently).
inline double const gamma       = 1.0 - 1.0 / std::sqrt(2.0);
inline double const stage_fresh = (1.0 - gamma) / gamma;
inline double const stage_kept  = 1.0 - (1.0 - gamma) / gamma;

// The reaction over one step beyond which the scheme's factor turns negative: 1 + sqrt 2.
inline double const reaction_limit = 1.0 + std::sqrt(2.0);
// How many deviations of y from 0 a split keeps below the limit, and the most steps an interval is split into.
inline constexpr double split_reach = 1.0;
inline constexpr double most_steps  = 256.0;

// The widest spacing of the nodes in y at the widest date (see update_states).
inline constexpr double widest_spacing = 0.5;
}  // namespace quvira::bk_solver
