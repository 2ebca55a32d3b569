/*
 * Shared setup for the Black–Karasinski tests. Dates fall on whole weeks from one valuation date.
 * A setting pairs a one-factor HJM volatility parameter with a stepwise level curve to build the
 * model's parameter. simulate steps a model_black_karasinski with fresh normals and hands the
 * states to a callback after each step. sample keeps running sums for a mean and its standard
 * error. Tests build a setting, construct the model on weekly(n) and then simulate at most n
 * steps.
 */
#pragma once

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira::black_karasinski_test
{
inline datetime const valuation{45658.0};
inline datetime       week(int k)
{
    return valuation + 7.0 * k;
}
inline std::vector<datetime> weekly(int weeks)
{
    std::vector<datetime> out;
    // The grid includes valuation, so weekly(65) has 66 dates and steps 1 to 65.
    for (int k = 0; k <= weeks; ++k)
        out.push_back(week(k));
    return out;
}

// Speed 0.1, volatilities sigma x (1, 1.25, 0.85) on weeks 39, 78 and 520 (later-end rows), levels
// -3.5, -3.3, -3.1 from weeks 0, 26 and 52: rates near 4%. Every date is a whole week.
struct setting
{
    double                                   sigma;
    double                                   kappa = 0.1;
    std::shared_ptr<parameter_markovian_hjm> hjm;
    // Declared after hjm, so it is initialized after the pointer it is built from.
    parameter_black_karasinski               parameter;

    // days and roots reach the parameter in that order, after the levels and their dates.
    explicit setting(double sigma_, short roots = 10, short days = 7, double kappa_ = 0.1,
                     parameter_markovian_hjm_type type = MEAN_REVERSION_SPEED)
        : sigma(sigma_), kappa(kappa_),
          hjm(std::make_shared<parameter_markovian_hjm>(
              matrix<double>{{kappa_}}, matrix<double>{{sigma_}, {1.25 * sigma_}, {0.85 * sigma_}},
              matrix<double>{{1.0}}, std::vector<datetime>{valuation},
              std::vector<datetime>{week(39), week(78), week(520)}, std::make_shared<day_count_convention const>(),
              type)),
          parameter(hjm, {-3.5, -3.3, -3.1}, {week(0), week(26), week(52)}, days, roots)
    {
    }
    // Mirrors the level dates in weeks: k = 26 already gives -3.3, and exp(-3.3) ≈ 3.7%.
    double level(int k) const { return k < 26 ? -3.5 : k < 52 ? -3.3 : -3.1; }
};

// Runs `steps` weekly steps of `paths` paths from zero states with fresh normals; `at_step(k, states)`
// sees the states after step k.
template <typename AtStep>
void simulate(model_black_karasinski const& model, size_t steps, size_t paths, uint64_t seed, AtStep at_step)
{
    std::mt19937_64                  engine(seed);
    std::normal_distribution<double> normal;
    change_of_measure const          none;
    // current starts as two rows per path, zero before the first step; previous starts empty and
    // is passed to propagate with current.
    matrix<double>                   current(2, paths), previous, normals(1, paths);
    for (size_t k = 1; k <= steps; ++k)
    {
        // One normal per path at every step, drawn in path order, so a given seed repeats the same
        // paths.
        for (double& z : normals)
            z = normal(engine);
        model.propagate(none, k, normals, previous, current);
        // The callback sees the states after step k; the states are reused from step to step, so a
        // copy is needed to keep them.
        at_step(k, current);
    }
}

// Mean and standard error of a sample held as running sums.
struct sample
{
    double sum = 0.0, squares = 0.0;
    size_t count = 0;
    void   add(double v)
    {
        sum += v;
        squares += v * v;
        ++count;
    }
    double mean() const { return sum / static_cast<double>(count); }
    double error() const
    {
        double const m = mean();
        // Uses the population variance over count: samples 1 and 3 give mean 2, variance 5 - 4 = 1
        // and error sqrt(1/2) ≈ 0.707.
        return std::sqrt((squares / static_cast<double>(count) - m * m) / static_cast<double>(count));
    }
};
}  // namespace quvira::black_karasinski_test
