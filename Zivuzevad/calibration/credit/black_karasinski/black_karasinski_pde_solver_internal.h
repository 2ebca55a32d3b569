#pragma once

#include <cmath>

namespace quvira::bk_solver
{
inline constexpr char const* file = "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver";

// 1 - 1/sqrt(2) as the scheme's weights are computed from it (1 - sqrt(2)/2 rounds differently).
inline double const gamma       = 1.0 - 1.0 / std::sqrt(2.0);
inline double const stage_fresh = (1.0 - gamma) / gamma;
inline double const stage_kept  = 1.0 - (1.0 - gamma) / gamma;
}  // namespace quvira::bk_solver
