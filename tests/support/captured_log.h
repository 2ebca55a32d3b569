#pragma once

#include <string>
#include <vector>

#include "Core/logger.h"

namespace quvira
{
// Collects the lines written to the logger while alive.
struct captured_log
{
    std::vector<std::string> lines;
    logger::sink_type        previous = logger::set_sink([this](std::string const& l) { lines.push_back(l); });
    ~captured_log() { logger::set_sink(previous); }

    bool contains(std::string const& text) const
    {
        for (auto const& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};
}  // namespace quvira
