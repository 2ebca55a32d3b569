#pragma once

#include "Core/source_location.h"
#include "Util/datetime.h"

// A simulated view answers from the states at the date its simulation has just reached (the date of its
// last finalize): asked for another date it would give that date's label to the wrong state's numbers.
namespace quvira::view_dates
{
// Fails at `site` unless the view has been finalised (`reached` is then its date).
void check_finalized(bool finalized, SourceLocation const& site);

// Fails at `site` unless the view has been finalised and `asked` is the date it was finalised at.
void check_asked(bool finalized, datetime const& reached, datetime const& asked, SourceLocation const& site);
}  // namespace quvira::view_dates
