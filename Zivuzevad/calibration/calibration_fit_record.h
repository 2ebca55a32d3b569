#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Core/source_location.h"
#include "Zivuzevad/calibration/calibration_fit_report.h"

namespace quvira
{
struct optimization_algorithm_output;

// The report of a calibration object's last fit. Its const calibrate may run on several threads at once, so the
// report is written and read under the record's own lock; the fit that ends last is the one kept.
class calibration_fit_record
{
public:
    calibration_fit_record() = default;
    calibration_fit_record(calibration_fit_record const& other) : report_(other.get()) {}
    calibration_fit_record& operator=(calibration_fit_record const& other)
    {
        keep(other.get());
        return *this;
    }

    calibration_fit_report get() const
    {
        std::lock_guard const lock(mutex_);
        return report_;
    }
    void keep(calibration_fit_report report) const
    {
        std::lock_guard const lock(mutex_);
        report_ = std::move(report);
    }

private:
    mutable std::mutex             mutex_;
    mutable calibration_fit_report report_;
};

namespace calibration_fit
{
// Quotes that miss by less than this are within what a quote's precision means, whatever the tolerance.
inline constexpr double floor_bp = 0.1;

// The report of a finished fit from the solver's output and each fitted quote's |market - model| in bp; a NaN
// misfit counts as the worst. name_of(i) names quote i.
calibration_fit_report summarize(optimization_algorithm_output const& output, std::vector<double> const& misfits_bp,
                                 std::function<std::string(size_t)> const& name_of);

// Warns through the logger when the worst misfit exceeds the larger of the tolerance (a volatility, so 1e4 x it
// in bp) and floor_bp, naming the worst quote and its misfit.
void warn_on_miss(calibration_fit_report const& report, double tolerance, SourceLocation const& where);
}  // namespace calibration_fit
}  // namespace quvira
