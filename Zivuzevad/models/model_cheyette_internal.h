#pragma once

// Pieces shared by the source files of model_cheyette.
namespace quvira::cheyette
{
inline constexpr char const* model_file = "Zivuzevad/models/model_cheyette";
}  // namespace quvira::cheyette
