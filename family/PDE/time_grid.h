#pragma once

#include <cstddef>
#include <vector>

#include "PDE/time_grid_config.h"
#include "Util/datetime.h"

namespace quvira
{
// The dates a PDE solver steps through, from `start` to `end`, increasing whatever the direction.
//
// Required dates: start, end, every event date and every mandatory date (less those the configuration
// drops, see time_grid_config). Each span between two consecutive required dates is split into equal
// steps no longer than the configured step. The event dates (start and end included, as they bound
// every walk) are reported by their grid positions: increasing, the first 0, the last the final index.
// Mandatory dates are on the grid but are not events.
class time_grid
{
public:
    time_grid(time_grid_config const& config, datetime const& start, datetime const& end,
              std::vector<datetime> const& event_dates, std::vector<datetime> const& mandatory_dates);

    std::vector<datetime> const& dates() const { return dates_; }
    size_t                       size() const { return dates_.size(); }
    // Date i; an index past the last fails.
    datetime const& date(size_t i) const;
    bool            is_direction_forward() const { return forward_; }
    size_t          event_dates_size() const { return event_indices_.size(); }
    // Grid position of event k; an index past the last event fails.
    size_t event_dates_indexs(size_t k) const;

private:
    std::vector<datetime> dates_;
    std::vector<size_t>   event_indices_;
    bool                  forward_;
};
}  // namespace quvira
