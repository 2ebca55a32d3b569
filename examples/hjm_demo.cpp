#include "hjm_demo.h"

#include <chrono>
#include <cmath>
#include <iomanip>
#include <memory>
#include <vector>

#include "Math/cholesky_decomposition.h"
#include "Random/random.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

// The initial curve of the demo: a flat 2.5% continuously compounded rate.
double initial_discount(datetime const& valuation, datetime const& t)
{
    return std::exp(-0.025 * (t - valuation) / 365.0);
}

// Lower Cholesky factor of the factor correlation, to correlate independent draws.
matrix<double> correlation_factor(matrix<double> const& correlation)
{
    matrix<double> factor;
    factor = correlation;
    if (!cholesky_decomposition(factor.data(), factor.rows(), 76))
        throw std::runtime_error("the correlation of the parameter set is not positive definite");
    return factor;
}
}  // namespace

void run_hjm_demo(parameter_markovian_hjm const& parameter, random_config const& config, std::ostream& out)
{
    datetime const valuation  = parameter.decays_dates().front();
    auto const     years_after = [&](double years) { return valuation + std::round(365.0 * years); };
    auto const     initial     = [&](datetime const& t) { return initial_discount(valuation, t); };

    std::vector<datetime> simulation;
    for (int y = 0; y <= 10; ++y)
        simulation.push_back(years_after(y));
    model_markovian_hjm const model(parameter, valuation, simulation, false, {});
    size_t const              F = model.number_of_factors();

    out << "Markovian HJM, " << F << " factors, " << model.model_dates().size() << " model dates\n";
    out << std::fixed << std::setprecision(6);

    // Bond prices from 2y to T given factor states: the expected state, and one shifted by +/-1%.
    datetime const       t = years_after(2);
    vector<double>       drift(F);
    model.state_drift(t, drift);
    matrix<double> states(F + 1, 3);
    for (size_t i = 0; i < F; ++i)
        for (size_t p = 0; p < 3; ++p)
            states(i, p) = drift[i] + (static_cast<double>(p) - 1.0) * 0.01;
    out << "P(2y, T) at states drift - 1%, drift, drift + 1%:\n";
    for (double T : {3.0, 5.0, 10.0})
    {
        vector<double> log_price(3);
        model.conditional_price(states, t, years_after(T), log_price);
        double const forward = initial(years_after(T)) / initial(t);
        out << "  T = " << std::setw(4) << std::setprecision(0) << T << "y:" << std::setprecision(6);
        for (double v : log_price)
            out << "  " << forward * std::exp(v);
        out << "\n";
    }

    // Monte Carlo: the average deflator times the initial curve must give back the initial curve.
    size_t const            paths     = config.settings()->number_of_paths_per_batch();
    auto const              generator = random::random_generator_factory(config.main_generator_type(), config.settings());
    matrix<double> const    L         = correlation_factor(parameter.correlation());
    matrix<double>          draws(F, paths), normals(F, paths), previous;
    matrix<double>          paths_states(F + 1, paths);
    change_of_measure const none;
    double                  seconds = 0.0;
    out << "Monte Carlo, " << paths << " paths (z = error in standard errors):\n"
        << "  date     initial      simulated    error        std error    z\n";
    for (size_t k = 1; k < simulation.size(); ++k)
    {
        generator->gaussians(draws.data(), draws.size(), 0);
        for (size_t i = 0; i < F; ++i)
            for (size_t p = 0; p < paths; ++p)
            {
                double z = 0.0;
                for (size_t j = 0; j <= i; ++j)
                    z += L(i, j) * draws(j, p);
                normals(i, p) = z;
            }
        auto const start = std::chrono::steady_clock::now();
        model.propagate(none, k, normals, previous, paths_states);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        double const P   = initial(simulation[k]);
        double       sum = 0.0, square = 0.0;
        for (size_t p = 0; p < paths; ++p)
        {
            double const v = P * std::exp(-paths_states(F, p));
            sum += v;
            square += v * v;
        }
        double const mean  = sum / paths;
        double const error = std::sqrt((square / paths - mean * mean) / paths);
        out << "  " << std::setw(3) << k << "y   " << P << "   " << mean << "   " << std::showpos << mean - P
            << std::noshowpos << "   " << error << "   " << std::showpos << std::setprecision(2)
            << (mean - P) / error << std::noshowpos << std::setprecision(6) << "\n";
    }
    double const steps = static_cast<double>(paths) * static_cast<double>(simulation.size() - 1);
    out << std::setprecision(1) << "  " << steps / seconds / 1e6
        << " million path-steps per second (the model's propagate alone: no draws, no correlating, no pricing)\n";
}
