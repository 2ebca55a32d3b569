/*
 * Builds the increasing dates of a PDE walk. The required dates (start, end, the in-range events,
 * and the mandatory dates that lie far enough from these) are collected in order. Each span
 * between two of them is split into equal steps, and the grid positions of the events are
 * recorded. A date outside [start, end] fails unless clipping is on, and a grid of more than a
 * million dates fails before anything is allocated.
 */
#include "PDE/time_grid.h"

#include <algorithm>
#include <cmath>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira
{
namespace
{
constexpr char const* kFile = "PDE/time_grid";

// The listed dates inside [start, end], sorted and without repeats.
std::vector<datetime> inside(std::vector<datetime> const& dates, datetime const& start, datetime const& end,
                             bool clip, char const* what)
{
    std::vector<datetime> out;
    for (size_t i = 0; i < dates.size(); ++i)
    {
        datetime const& d = dates[i];
        if (!d.is_valid())
            details::check_fail("time_grid", kFile, __LINE__, make_check_message(what, " ", i, " is not a date (NaN)"));
        // With clipping on, a date out of range is dropped silently; with clipping off, it fails.
        if (d >= start && d <= end)
            out.push_back(d);
        else if (!clip)
            details::check_fail("time_grid", kFile, __LINE__,
                                make_check_message(what, " ", i, " (", d.to_string(), ") lies outside [",
                                                   start.to_string(), ", ", end.to_string(), "]"));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Distance from d to the nearest of the sorted dates.
double distance(std::vector<datetime> const& sorted, datetime const& d)
{
    auto const   above = std::lower_bound(sorted.begin(), sorted.end(), d);
    // When no date lies at or after d, only the date below counts.
    double       best  = above == sorted.end() ? INFINITY : *above - d;
    if (above != sorted.begin())
        best = std::min(best, d - *(above - 1));
    return best;
}

// The most dates a grid may hold: beyond it a step or a period is surely mistyped, and no solver would
// walk the grid in reasonable time.
constexpr double maximum_dates = 1e6;

// Number of equal steps for a span of `length` days, as a double: it is bounded before it becomes a count.
double steps_of(double length, time_grid_config const& config)
{
    // The factor 1 - 1e-12 keeps a span that is an exact multiple of the step from gaining a step
    // through rounding, so 30 days at step 10 gives 3 steps; period sets the least number of steps
    // per span.
    double n = std::max({std::ceil(length / config.step() * (1.0 - 1e-12)), static_cast<double>(config.period()), 1.0});
    // A positive minimum step caps the count so that steps stay at least that long: 10 days with
    // step 1 and minimum 4 gives floor(2.5) = 2 steps of 5. The count never falls below 1, and a
    // minimum of 0 turns the cap off.
    if (config.minimum_step() > 0.0)
        n = std::min(n, std::max(1.0, std::floor(length / config.minimum_step() * (1.0 + 1e-12))));
    return n;
}
}  // namespace

time_grid::time_grid(time_grid_config const& config, datetime const& start, datetime const& end,
                     std::vector<datetime> const& event_dates, std::vector<datetime> const& mandatory_dates)
    : forward_(config.direction() == TIME_GRID_FORWARD)
{
    if (!start.is_valid() || !end.is_valid() || !std::isfinite(start.value()) || !std::isfinite(end.value()))
        details::check_fail("time_grid", kFile, __LINE__, "start and end must be finite dates");
    if (end < start)
        details::check_fail("time_grid", kFile, __LINE__,
                            make_check_message("end ", end.to_string(), " lies before start ", start.to_string()));

    std::vector<datetime> events = inside(event_dates, start, end, config.clip_dates(), "event date");
    // start and end bound every walk; unique removes the copy when one was also an event, and
    // leaves a single date when start equals end.
    events.insert(events.begin(), start);
    events.push_back(end);
    events.erase(std::unique(events.begin(), events.end()), events.end());

    std::vector<datetime> required = events;
    // A mandatory date that repeats a required one, or lies nearer to it than the minimum step, is
    // dropped. The list grows as dates are added, so of two mandatory dates that are too close
    // only the first is kept.
    for (datetime const& d : inside(mandatory_dates, start, end, config.clip_dates(), "mandatory date"))
        if (distance(required, d) >= std::max(config.minimum_step(), 1e-300))
            required.insert(std::upper_bound(required.begin(), required.end(), d), d);

    // Counted as a double starting from 1 for the start date, so that a tiny step is caught before
    // the count overflows a size.
    double total = 1.0;
    for (size_t k = 1; k < required.size(); ++k)
        total += steps_of(required[k] - required[k - 1], config);
    if (!(total <= maximum_dates))
        details::check_fail("time_grid", kFile, __LINE__,
                            make_check_message("the grid would hold ", total, " dates, more than ", maximum_dates,
                                               ": the step (", config.step(), " days) or the period (", config.period(),
                                               ") is too fine for ", required.size() - 1, " spans over ",
                                               end - start, " days"));
    dates_.reserve(static_cast<size_t>(total));
    dates_.push_back(required.front());
    for (size_t k = 1; k < required.size(); ++k)
    {
        double const a = required[k - 1].value(), length = required[k] - required[k - 1];
        auto const   n = static_cast<size_t>(steps_of(length, config));
        // Interior dates are interpolated, but each span end is pushed as the exact required date.
        for (size_t s = 1; s < n; ++s)
            dates_.emplace_back(a + length * static_cast<double>(s) / static_cast<double>(n));
        dates_.push_back(required[k]);
    }
    // lower_bound lands on each event itself, since every event was pushed unchanged.
    for (datetime const& e : events)
        event_indices_.push_back(static_cast<size_t>(std::lower_bound(dates_.begin(), dates_.end(), e) - dates_.begin()));
}

datetime const& time_grid::date(size_t i) const
{
    if (i >= dates_.size())
        details::check_fail("date", kFile, __LINE__,
                            make_check_message("grid index ", i, " past the last of ", dates_.size(), " dates"));
    return dates_[i];
}

size_t time_grid::event_dates_indexs(size_t k) const
{
    if (k >= event_indices_.size())
        details::check_fail("event_dates_indexs", kFile, __LINE__,
                            make_check_message("event ", k, " past the last of ", event_indices_.size(), " events"));
    return event_indices_[k];
}
}  // namespace quvira
