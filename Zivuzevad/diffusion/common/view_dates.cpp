/*
 * Raises the failures of a simulated view that is asked before any date has been simulated, or
 * asked for a date other than the one just reached. Each failure is reported at the caller's
 * source location.
 */
#include "Zivuzevad/diffusion/common/view_dates.h"

#include "Core/check.h"

namespace quvira::view_dates
{
void check_finalized(bool finalized, SourceLocation const& site)
{
    if (!finalized)
        details::check_fail(site.function.c_str(), site.file.c_str(), site.line,
                            "no date has been simulated yet: the simulation's states_initialize brings the view to "
                            "its first date");
}

void check_asked(bool finalized, datetime const& reached, datetime const& asked, SourceLocation const& site)
{
    // The finalised test comes first, so an unfinalised view never compares `asked` against a
    // `reached` date it does not yet have.
    check_finalized(finalized, site);
    if (!(asked == reached))
        details::check_fail(site.function.c_str(), site.file.c_str(), site.line,
                            "asked at " + asked.to_string() + ", but the simulation stands at " + reached.to_string() +
                                ": a simulated view answers only at the date just simulated");
}
}  // namespace quvira::view_dates
