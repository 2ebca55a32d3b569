#include "Zivuzevad/models/hjm_date_sweep_aad.h"

#include <cstring>
#include <type_traits>

namespace quvira::hjm
{
namespace
{
using pair_lanes = double __attribute__((vector_size(2 * sizeof(double))));
using quad_lanes = double __attribute__((vector_size(4 * sizeof(double))));

// Lane i of every vector is factor i; u-bar's lane i sums l_ic m_c over c <= i in the scalar order (the columns'
// zeros above the diagonal add nothing), G's column c holds u_i m_c in lane i; lanes past F reach no output. One
// pass with every sum in registers.
template <size_t F>
[[gnu::always_inline]] inline void sweep_dates(date_sweep const& s)
{
    constexpr size_t width = F <= 2 ? 2 : 4;
    using lanes            = std::conditional_t<width == 2, pair_lanes, quad_lanes>;
    // Through references: a vector wider than the build's baseline has no return convention. A row is read the
    // vector's width (the lanes past F hold what follows the row and reach no output).
    auto const row = [](double const* p, lanes& v) { std::memcpy(&v, p, sizeof(lanes)); };
    auto const broadcast = [](double x, lanes& v) {
        if constexpr (width == 2)
            v = lanes{x, x};
        else
            v = lanes{x, x, x, x};
    };
    lanes column[F];
    for (size_t c = 0; c < F; ++c)
        for (size_t i = 0; i < width; ++i)
            column[c][i] = i >= c && i < F ? s.factor[i * F + c] : 0.0;

    bool const speeds = s.decay != nullptr;
    lanes      G[F]   = {}, b_sum{}, run_u{}, run_phi{}, run_speed{};
    auto const close  = [&](size_t k) {
        double sums[3][width];
        std::memcpy(sums[0], &run_u, sizeof(lanes));
        std::memcpy(sums[1], &run_phi, sizeof(lanes));
        std::memcpy(sums[2], &run_speed, sizeof(lanes));
        s.close_run<F>(k, sums[0], sums[1], sums[2]);
        run_u = run_phi = run_speed = lanes{};
    };
    size_t k = s.offsets[0];
    for (size_t j = 0; j < s.dates; ++j)
    {
        if (s.offsets[j] != k)
        {
            close(k);
            k = s.offsets[j];
        }
        double const* m = s.adjoint + j * F;
        lanes         u, u_bar{}, mc;
        row(s.bases + j * F, u);
        for (size_t c = 0; c < F; ++c)
        {
            broadcast(m[c], mc);
            u_bar += column[c] * mc;
            G[c] += u * mc;
        }
        b_sum += u_bar;
        run_u += u_bar;
        lanes tau, phi, psi;
        broadcast(s.fractions[j], tau);
        if (speeds)
        {
            row(s.phis + j * F, phi);
            row(s.psis + j * F, psi);
            lanes const a = u_bar * tau;
            run_phi += a * phi;
            run_speed += -(a * tau) * psi;
        }
        else
            run_speed += u_bar * tau;
    }
    close(k);
    for (size_t i = 0; i < F; ++i)
    {
        s.b_adjoint[i] -= b_sum[i];
        for (size_t c = 0; c <= i; ++c)
            s.factor_adjoint[i * F + c] += G[c][i];
    }
}
}  // namespace

__attribute__((target_clones("avx512f", "avx2", "default"))) void date_sweep_aad(date_sweep const& sweep)
{
    switch (sweep.factors)
    {
    case 1: return sweep_dates<1>(sweep);
    case 2: return sweep_dates<2>(sweep);
    default: return sweep_dates<3>(sweep);
    }
}
}  // namespace quvira::hjm
