#pragma once

// The correlation rules live with the maths, below the PDE schemes that keep them too.
#include "Math/correlation_checks.h"
