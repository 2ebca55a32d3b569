#pragma once

#include <string>

#include "Core/check.h"

// Pieces shared by the source files of model_black_karasinski.
namespace quvira::black_karasinski
{
inline constexpr char const* model_file = "Zivuzevad/models/model_black_karasinski";

inline void require(bool condition, char const* function, int line, std::string const& message)
{
    if (!condition)
        details::check_fail(function, model_file, line, message);
}
}  // namespace quvira::black_karasinski
