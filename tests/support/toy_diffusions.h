/*
 * Toy rate and credit diffusions for tests. The shared template does the stepping and the one
 * conditional formula. toy_ir and toy_credit send their log_df and log-survival hooks through it,
 * and read the last state row for discounting and survival. Tests can read model_calls to see how
 * often a view reached the model instead of answering from cached data.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Market/market_data.h"
#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/diffusion/common/diffusion.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir.h"

namespace quvira::testing
{
// A rate and a credit diffusion without a model: one state row per factor plus the discounting row; a step
// adds the normals to the factor rows and their sum to the discounting row; log_df(t, T) is minus the
// discounting row scaled by (T - t) in days. Enough to observe what the views forward.
template <typename Base, typename Curve>
class toy_diffusion : public Base
{
public:
    toy_diffusion(std::vector<datetime> const& dates, std::shared_ptr<Curve const> const& curve, size_t factors = 1)
        : Base(dates, curve), factors_(factors)
    {
    }

    void states_initialize(matrix<double>& states) const override { states.fill(0.0); }
    void propagate(matrix<double>& current, matrix<double>& previous, size_t, matrix<double> const& normals,
                   change_of_measure const&) const override
    {
        // Copies the states before the step, so previous keeps the values of the date being left.
        previous = current;
        for (size_t f = 0; f < factors_; ++f)
            for (size_t p = 0; p < current.columns(); ++p)
            {
                current(f, p) += normals(f, p);
                // The last row gathers the sum of every factor's normal; with two factors drawing
                // 0.5 and -0.2 on a path, it grows by 0.3.
                current(factors_, p) += normals(f, p);
            }
    }
    size_t number_of_states() const override { return factors_ + 1; }
    size_t number_of_factors() const override { return factors_; }

    size_t discounting_index() const { return factors_; }

    // With the last row at 0.3 and T - t of 2, out is -0.6.
    void conditional(vector<double>& out, matrix<double> const& states, datetime const& t, datetime const& T) const
    {
        // Each call counts, including those made from log_df and
        // log_conditional_survival_probability, but not equal-date calls.
        ++model_calls;
        for (size_t p = 0; p < out.size(); ++p)
            out[p] = -states(factors_, p) * (T - t);
    }

    mutable int model_calls = 0;

private:
    // Number of factor rows, and also the index of the last (discounting) row.
    size_t factors_;
};

class toy_ir : public toy_diffusion<diffusion_ir, discount_curve>
{
public:
    using toy_diffusion::toy_diffusion;
    void log_df(vector<double>& out, matrix<double> const& states, datetime const& t, datetime const& T) const override
    {
        // Equal dates give zero without calling conditional, so model_calls does not change.
        if (t == T)
            out = 0.0;
        else
            conditional(out, states, t, T);
    }
    void discounting(vector<double>& out, matrix<double> const& states, datetime const&) const override
    {
        // Returns the raw value of the last state row, with no exponential applied.
        for (size_t p = 0; p < out.size(); ++p)
            out[p] = states(discounting_index(), p);
    }
    size_t discounting_index() const override { return toy_diffusion::discounting_index(); }
};

class toy_credit : public toy_diffusion<diffusion_credit, survival_curve>
{
public:
    using toy_diffusion::toy_diffusion;
    void log_conditional_survival_probability(vector<double>& out, matrix<double> const& states, datetime const& t,
                                              datetime const& T) const override
    {
        if (t == T)
            out = 0.0;
        else
            conditional(out, states, t, T);
    }
    // Reads the same last row that toy_ir's discounting reads.
    void survival_probability(vector<double>& out, matrix<double> const& states, datetime const&) const override
    {
        for (size_t p = 0; p < out.size(); ++p)
            out[p] = states(discounting_index(), p);
    }
};
}  // namespace quvira::testing
