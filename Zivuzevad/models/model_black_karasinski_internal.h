#pragma once

#include "Zivuzevad/models/model_checks.h"

namespace quvira::black_karasinski
{
inline constexpr char const* model_file = "Zivuzevad/models/model_black_karasinski";
}  // namespace quvira::black_karasinski
