// Time per node-step of the theta/ADI scheme against a plain loop doing the same arithmetic: a 1-D
// Crank-Nicolson solve (200 nodes x 500 steps) and a 2-D Douglas solve with a mixed term (100 x 100 nodes
// x 200 steps). Items per second are node-steps per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "PDE/pde_model_coefficients.h"
#include "PDE/pde_scheme.h"
#include "PDE/pde_storage.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"

namespace
{
using namespace quvira;

double const diffusion = 2e-4, reaction = -1e-3, rho = 0.4;  // per step, as a hook integrates them

void run_scheme(benchmark::State& state, size_t nodes, size_t axes, size_t steps)
{
    auto const grid = std::make_shared<time_grid const>(
        time_grid_config(TIME_GRID_UNIFORM, TIME_GRID_BACKWARD, false, 1.0, 0, 0.0), datetime(0.0),
        datetime(static_cast<double>(steps)), std::vector<datetime>{}, std::vector<datetime>{});
    std::vector<std::shared_ptr<space_grid const>>      space;
    std::vector<size_t>                                 dims;
    std::vector<std::shared_ptr<pde_model_coefficients const>> sets;
    for (size_t a = 0; a < axes; ++a)
    {
        space.push_back(std::make_shared<space_grid const>(space_grid::uniform(nodes, -0.1, 0.1)));
        dims.push_back(nodes);
    }
    pde_scheme::coefficient_pairs pairs;
    for (size_t a = 0; a < axes; ++a)
    {
        auto set = std::make_shared<pde_model_coefficients const>(dims, false);
        set->diffusion().fill(diffusion);
        set->reaction().fill(reaction / static_cast<double>(axes));
        sets.push_back(set);
        pairs.emplace_back(set, set);
    }
    matrix<double> correlation(axes, axes, rho);
    for (size_t a = 0; a < axes; ++a)
        correlation(a, a) = 1.0;
    auto const  scheme = pde_scheme::create_scheme(grid, space, sets, {}, {}, DOUGLAS_ADI, true,
                                                   axes > 1 ? correlation : matrix<double>{});
    pde_storage storage(1, 1, dims);
    for (auto _ : state)
    {
        storage.result().fill(1.0);
        for (size_t i = steps; i > 0; --i)
        {
            scheme->prepare(i);
            scheme->advance(&storage, pairs, 0.5);
        }
        benchmark::DoNotOptimize(storage.result().data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * steps * storage.result().size()));
}

// Thomas solve of (1 - w a) on a line of n values `stride` apart with constant bands.
void thomas(double* x, size_t n, size_t stride, double lo, double di, double up, double* c)
{
    c[0] = up / di;
    x[0] /= di;
    for (size_t j = 1; j < n; ++j)
    {
        double const m = 1.0 / (di - lo * c[j - 1]);
        c[j]           = up * m;
        x[j * stride]  = (x[j * stride] - lo * x[(j - 1) * stride]) * m;
    }
    for (size_t j = n - 1; j-- > 0;)
        x[j * stride] -= c[j] * x[(j + 1) * stride];
}

void reference_1d(benchmark::State& state)
{
    size_t const        n = 200, steps = 500;
    double const        h = 0.2 / (n - 1), d = diffusion / (h * h);
    std::vector<double> u(n), y(n), c(n);
    for (auto _ : state)
    {
        std::fill(u.begin(), u.end(), 1.0);
        for (size_t s = 0; s < steps; ++s)
        {
            y[0]     = u[0] * (1 + 0.5 * reaction);
            y[n - 1] = u[n - 1] * (1 + 0.5 * reaction);
            for (size_t j = 1; j + 1 < n; ++j)
                y[j] = u[j] + 0.5 * (d * (u[j - 1] - 2 * u[j] + u[j + 1]) + reaction * u[j]);
            thomas(y.data(), n, 1, -0.5 * d, 1 + d - 0.5 * reaction, -0.5 * d, c.data());
            u.swap(y);
        }
        benchmark::DoNotOptimize(u.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * steps * n));
}

void reference_2d(benchmark::State& state)
{
    size_t const        n = 100, steps = 200, N = n * n;
    double const        h = 0.2 / (n - 1), d = diffusion / (h * h), r = 0.5 * reaction, m = 2 * rho * diffusion / (4 * h * h);
    std::vector<double> u(N), y0(N), y(N), c(n);
    auto const axis = [&](double const* v, size_t p, size_t s) { return d * (v[p - s] - 2 * v[p] + v[p + s]); };
    for (auto _ : state)
    {
        std::fill(u.begin(), u.end(), 1.0);
        for (size_t step = 0; step < steps; ++step)
        {
            // y0 = u + A u with the mixed term; then one implicit sweep per axis.
            for (size_t p = 0; p < N; ++p)
                y0[p] = u[p] * (1 + reaction);
            for (size_t j1 = 1; j1 + 1 < n; ++j1)
                for (size_t j0 = 1; j0 + 1 < n; ++j0)
                {
                    size_t const p = j1 * n + j0;
                    y0[p] += axis(u.data(), p, 1) + axis(u.data(), p, n) +
                             m * (u[p + n + 1] - u[p + n - 1] - u[p - n + 1] + u[p - n - 1]);
                }
            for (size_t p = 0; p < N; ++p)
                y[p] = y0[p] - 0.5 * r * u[p];
            for (size_t j1 = 0; j1 < n; ++j1)
                for (size_t j0 = 1; j0 + 1 < n; ++j0)
                    y[j1 * n + j0] -= 0.5 * axis(u.data(), j1 * n + j0, 1);
            for (size_t j1 = 0; j1 < n; ++j1)
                thomas(y.data() + j1 * n, n, 1, -0.5 * d, 1 + d - 0.5 * r, -0.5 * d, c.data());
            for (size_t p = 0; p < N; ++p)
                y[p] -= 0.5 * r * u[p];
            for (size_t j1 = 1; j1 + 1 < n; ++j1)
                for (size_t j0 = 0; j0 < n; ++j0)
                    y[j1 * n + j0] -= 0.5 * axis(u.data(), j1 * n + j0, n);
            for (size_t j0 = 0; j0 < n; ++j0)
                thomas(y.data() + j0, n, n, -0.5 * d, 1 + d - 0.5 * r, -0.5 * d, c.data());
            u.swap(y);
        }
        benchmark::DoNotOptimize(u.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * steps * N));
}
}  // namespace

BENCHMARK_CAPTURE(run_scheme, crank_nicolson_200x500, 200, 1, 500)->Unit(benchmark::kMillisecond);
BENCHMARK(reference_1d)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_scheme, douglas_100x100x200, 100, 2, 200)->Unit(benchmark::kMillisecond);
BENCHMARK(reference_2d)->Unit(benchmark::kMillisecond);
