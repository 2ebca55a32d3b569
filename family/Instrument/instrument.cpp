#include "Instrument/instrument.h"

namespace quvira
{
life_cycle_data::~life_cycle_data() = default;
instrument::~instrument()           = default;
}  // namespace quvira
