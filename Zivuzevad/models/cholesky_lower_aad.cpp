#include "Zivuzevad/models/cholesky_lower_aad.h"

namespace quvira::hjm
{
void cholesky_lower_aad(double* factor_adjoint, double const* factor, size_t n, double* out) noexcept
{
    cholesky_lower_aad<0>(factor_adjoint, factor, n, out);
}
}  // namespace quvira::hjm
