#pragma once

#include "Zivuzevad/models/model_checks.h"

namespace quvira::extended_cir
{
inline constexpr char const* model_file = "Zivuzevad/models/model_extended_cir";
}  // namespace quvira::extended_cir
