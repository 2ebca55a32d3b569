#include "Instrument/instrument.h"

namespace quvira
{
instrument::~instrument()           = default;
}  // namespace quvira
