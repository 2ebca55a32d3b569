#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/calibration/ir/hjm/boundary_line_search.h"
#include "Zivuzevad/calibration/ir/hjm/boundary_steps.h"
#include "Zivuzevad/calibration/ir/hjm/work_array.h"

namespace quvira::hjm_boundary
{
// What tells the searches of the swaption and the spread option apart, beyond the instrument itself.
struct search_rules
{
    // The Newton iteration gives up (silently) when |g| or 1/|g| falls below this.
    double newton_guard;
    // Called with the signed value when the iteration limit is reached above the tolerance; null: silent.
    void (*on_missed)(double value);
    // Whether an iteration that stops short of the tolerance (at its limit, or on a vanishing gradient) hands over
    // to the line search of boundary_line_search.h, which brackets a zero.
    bool rescue = false;
};

// One curvature-corrected Newton step from the origin towards V = 0 (the Problem of `search` below): x receives
// the step's end, or the origin when |g| or 1/|g| is below the machine epsilon. Returns V at the origin.
template <class Problem>
double newton_from_origin(Problem& problem, vector<double>& x)
{
    constexpr double eps = std::numeric_limits<double>::epsilon();
    size_t const     f   = x.size();
    x.fill(0.0);
    double const   v0 = problem.value(x);
    vector<double> g(f), d(f);
    matrix<double> H(f, f);
    problem.gradient(x, g);
    problem.hessian(H);
    double const r = newton_step(d, g, H, v0);
    if (eps <= std::abs(r) && eps <= std::abs(1.0 / r))
        for (size_t k = 0; k < f; ++k)
            x[k] = -d[k];
    return v0;
}

// The safeguarded search for a state x where an instrument's value V is zero, in the space of the model's
// independent factors. `Problem` evaluates the instrument:
//     double value(vector<double> const& z);                      // V(z); keeps what its derivatives need
//     void   gradient(vector<double> const& z, vector<double>& g); // at the state evaluated last, which is z
//     void   hessian(matrix<double>& H);                           // the same
// Candidates first (the start, a Newton step from the origin and from the best state, the reference points
// -D_0/2 and -D_{n-1}/2), then Newton steps projected onto the gradient's line near the root (|V| <= 0.75),
// bracketing or secant moves towards a reference point far from it. x comes back with the best state, g with
// V's gradient there; H holds the last Hessian computed, if any.
template <class Problem>
class search
{
public:
    search(Problem& problem, matrix<double> const& D, search_rules const& rules, size_t factors)
        : problem_(problem), D_(D), rules_(rules), storage_(5 * factors), y_(storage_.vector_view(0, factors)),
          d_(storage_.vector_view(factors, factors)), F_(storage_.vector_view(2 * factors, factors)),
          M_(storage_.vector_view(3 * factors, factors)), last_(storage_.vector_view(4 * factors, factors))
    {
    }

    // +1 or -1 when the search missed, was rescued, and V kept that sign along the rescue's first line, through the
    // origin (with one factor: V has no zero in any state that counts); else 0.
    int run(vector<double>& x, vector<double>& g, matrix<double>& H, size_t max_iterations, double tol)
    {
        constexpr double eps = std::numeric_limits<double>::epsilon();
        double const     v_x = evaluate(x);
        if (magnitude(v_x) < tol)
            return found(x, g);

        // A Newton step from the origin.
        y_.fill(0.0);
        double const v_0 = evaluate(y_);
        problem_.gradient(y_, g);
        problem_.hessian(H);
        if (passes(newton_step(d_, g, H, v_0), eps))
            step(y_, y_, d_);
        double best = v_x;
        if (take_if_better(x, y_, evaluate(y_), best, tol))
            return found(x, g);

        // A Newton step from the best state so far.
        double v = evaluate(x);
        problem_.gradient(x, g);
        problem_.hessian(H);
        if (passes(newton_step(d_, g, H, v), eps))
            step(y_, x, d_);
        if (take_if_better(x, y_, evaluate(y_), v, tol))
            return found(x, g);

        // The reference points, candidates and the two ends of a possible bracket.
        size_t const last_row = D_.rows() - 1;
        for (size_t k = 0; k < F_.size(); ++k)
        {
            F_[k] = -0.5 * D_(0, k);
            M_[k] = -0.5 * D_(last_row, k);
        }
        v_F_ = evaluate(F_);
        v_M_ = evaluate(M_);
        if (v_F_ < 0.0 && v_M_ > 0.0)  // then -D_{n-1}/2 is the fixed end
        {
            std::swap_ranges(F_.begin(), F_.end(), M_.begin());
            std::swap(v_F_, v_M_);
        }
        if (take_if_better(x, F_, v_F_, v, tol) || take_if_better(x, M_, v_M_, v, tol))
            return found(x, g);

        v = evaluate(x);
        for (size_t iteration = 0; iteration < max_iterations; ++iteration)
        {
            if (magnitude(v) < tol)
                return found(x, g);
            if (magnitude(v) <= 0.75)
            {
                problem_.gradient(x, g);
                problem_.hessian(H);
                double const r = newton_step(y_, g, H, v);
                if (std::abs(r) < rules_.newton_guard || std::abs(1.0 / r) < rules_.newton_guard)
                    return stop_short(x, g, v, tol, false, true);
                step(x, x, y_);
                project_onto(x, g);
            }
            else
                bracket(x, v);
            v = evaluate(x);
        }
        return stop_short(x, g, v, tol, true, max_iterations > 0);
    }

private:
    static bool passes(double r, double eps) { return eps <= std::abs(r) && eps <= std::abs(1.0 / r); }

    double evaluate(vector<double> const& z)
    {
        std::copy(z.begin(), z.end(), last_.begin());
        return problem_.value(z);
    }

    // Copies the candidate into x when it is strictly closer to the root than v (and then takes its value);
    // true when it is moreover within the tolerance.
    static bool take_if_better(vector<double>& x, vector<double> const& candidate, double v_candidate, double& v,
                               double tol)
    {
        if (!(magnitude(v_candidate) < magnitude(v)))
            return false;
        std::copy(candidate.begin(), candidate.end(), x.begin());
        v = v_candidate;
        return magnitude(v_candidate) < tol;
    }
    // One move far from the root: inside a known bracket by a weight kept within [0.2, 0.8], otherwise by the
    // secant towards the reference point closer to the root.
    void bracket(vector<double>& x, double v)
    {
        if ((v_M_ > 0.0 && v < 0.0) || (v * v_F_ < 0.0 && magnitude(v_M_) > magnitude(v)))
        {
            std::copy(x.begin(), x.end(), M_.begin());
            v_M_ = v;
        }
        if (v * v_M_ < 0.0)
            move_towards(x, M_, std::clamp(v / (v - v_M_), 0.2, 0.8));
        else if (v * v_F_ < 0.0)
            move_towards(x, F_, std::clamp(v / (v - v_F_), 0.2, 0.8));
        else if (magnitude(v_F_) > magnitude(v_M_))
            secant(x, v, M_, v_M_, F_);
        else if (magnitude(v_M_) > magnitude(v_F_))
            secant(x, v, F_, v_F_, M_);
    }

    // The unlimited secant towards `target`; when it has no finite weight (the target has the state's own
    // value, as after the moving point was just replaced by the state), half way towards the other point.
    static void secant(vector<double>& x, double v, vector<double> const& target, double v_target,
                       vector<double> const& other)
    {
        double const t = v / (v - v_target);
        if (std::isfinite(t))
            move_towards(x, target, t);
        else
            move_towards(x, other, 0.5);
    }

    // out = from - d
    static void step(vector<double>& out, vector<double> const& from, vector<double> const& d)
    {
        for (size_t k = 0, f = out.size(); k < f; ++k)
            out[k] = from[k] - d[k];
    }

    static void move_towards(vector<double>& x, vector<double> const& z, double w)
    {
        for (size_t k = 0, f = x.size(); k < f; ++k)
            x[k] = (1.0 - w) * x[k] + w * z[k];
    }

    // The end of an iteration that may have missed: rescued when the rules say so and iterations were allowed,
    // then (at the iteration limit) reported when still above the tolerance.
    int stop_short(vector<double>& x, vector<double>& g, double v, double tol, bool at_limit, bool may_rescue)
    {
        int one_sign = 0;
        if (rules_.rescue && may_rescue && !(magnitude(v) < tol))
        {
            one_sign = rescue_on_lines(problem_, D_, x, v, tol);
            evaluate(x);  // the line search evaluated elsewhere
        }
        if (at_limit && magnitude(v) > tol && rules_.on_missed)
            rules_.on_missed(v);
        finish(x, g);
        return one_sign;
    }

    // The end at a state within the tolerance.
    int found(vector<double> const& x, vector<double>& g)
    {
        finish(x, g);
        return 0;
    }

    // The gradient at x, from x's own evaluation.
    void finish(vector<double> const& x, vector<double>& g)
    {
        if (!std::equal(x.begin(), x.end(), last_.begin()))
            evaluate(x);
        problem_.gradient(x, g);
    }

    Problem&               problem_;
    matrix<double> const&  D_;
    search_rules const&    rules_;
    hjm_kernels::work_array<40> storage_;  // views y_ ... last_ below: eight factors on the stack
    vector<double>         y_, d_, F_, M_, last_;
    double                 v_F_ = 0.0, v_M_ = 0.0;
};
}  // namespace quvira::hjm_boundary
