/*
 * Minimises half the squared norm of a residual vector by Levenberg-Marquardt. operator() checks
 * the size of the start, builds one fit that owns the current and trial points, residuals and
 * Jacobian, runs it, and copies the solution into x and the output. Each iteration solves the
 * damped normal equations by an in-place Cholesky factorisation of J'J's lower triangle and
 * evaluates the trial point. The trial is accepted only if the cost falls. Damping then shrinks or
 * grows with the ratio of actual to predicted reduction, and consecutive refusals multiply it by a
 * factor that doubles each time. The Jacobian comes from the caller or from forward differences.
 */
#include "Math/levenberg_marquardt.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "Core/check.h"
#include "Core/check_message.h"

namespace quvira
{
namespace
{
constexpr char const* file = "Math/levenberg_marquardt";

using row_major = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

Eigen::Map<Eigen::VectorXd> as_eigen(vector<double>& v)
{
    return {v.data(), static_cast<Eigen::Index>(v.size())};
}

// The storage is read row by row, which is the layout lower_normal also assumes for J.
Eigen::Map<row_major> as_eigen(matrix<double>& a)
{
    return {a.data(), static_cast<Eigen::Index>(a.rows()), static_cast<Eigen::Index>(a.columns())};
}

// The lower triangle of J'J, all the factorisation reads, row by row of J: a calibration's rows are mostly zeros
// (a target reads the parameters up to its expiry, a regularisation row two of them), which a general product
// would multiply through. Built for the widest vector unit the machine has (no contraction: the same bits in each).
__attribute__((target_clones("avx512f", "avx2", "default"))) void lower_normal(double const* __restrict J,
                                                                              size_t rows, size_t n,
                                                                              double* __restrict normal)
{
    std::fill_n(normal, n * n, 0.0);
    for (size_t r = 0; r < rows; ++r)
    {
        double const* row = J + r * n;
        for (size_t j = 0; j < n; ++j)
        {
            double const a = row[j];
            if (a == 0.0)
                continue;
            // normal is column-major, so column j from j*n holds the entries (i, j) with i >= j:
            // the lower triangle, which is all the factorisation reads.
            double* column = normal + j * n;
            for (size_t i = j; i < n; ++i)
                column[i] += a * row[i];
        }
    }
}

// The working state of one fit: the current point with its residuals and Jacobian, a trial point, and which of
// them the residual function saw last.
class fit
{
public:
    // With scale_damping the scale starts at 0, so the first Jacobian update sets it to diag(J'J)
    // through the running maximum.
    fit(lm_parameters const& p, levenberg_marquardt::residual_function const& residuals,
        levenberg_marquardt::jacobian_function const& jacobian, vector<double> const& start,
        optimization_algorithm_output& out)
        : p_(p), residuals_(residuals), jacobian_(jacobian), out_(out), x_(start), trial_(p.number_of_unknowns),
          r_(p.number_of_residuals), r_trial_(p.number_of_residuals), j_(p.number_of_residuals, p.number_of_unknowns),
          scale_(Eigen::VectorXd::Constant(static_cast<Eigen::Index>(p.number_of_unknowns), p.scale_damping ? 0.0 : 1.0))
    {
    }

    void run();
    vector<double> const& solution() const { return x_; }

private:
    double evaluate(vector<double> const& point, vector<double>& residuals)
    {
        residuals_(point, residuals);
        ++out_.residual_evaluations;
        return 0.5 * as_eigen(residuals).squaredNorm();
    }

    void   update_jacobian();
    void   finite_difference_jacobian();
    bool   solve_step(double damping);
    double gradient_norm() const { return gradient_.size() == 0 ? 0.0 : gradient_.lpNorm<Eigen::Infinity>(); }

    lm_parameters const&                          p_;
    levenberg_marquardt::residual_function const& residuals_;
    levenberg_marquardt::jacobian_function const& jacobian_;
    optimization_algorithm_output&                out_;

    vector<double>  x_, trial_, r_, r_trial_;
    matrix<double>  j_;
    Eigen::MatrixXd normal_, system_;  // J'J (lower triangle) and the damped system, kept for their storage
    Eigen::VectorXd gradient_, step_;
    Eigen::VectorXd scale_;  // D of the damping term: ones, or the running maximum of diag(J'J)
    double          cost_           = 0.0;
    bool            last_seen_at_x_ = false;
};

void fit::finite_difference_jacobian()
{
    auto jacobian = as_eigen(j_);
    auto r        = as_eigen(r_);
    for (size_t k = 0; k < x_.size(); ++k)
    {
        std::copy(x_.begin(), x_.end(), trial_.begin());
        // The step is relative to |x_k| but never smaller than difference_step itself.
        double const h = p_.difference_step * std::max(std::abs(x_[k]), 1.0);
        trial_[k]      = x_[k] + h;
        // This is the step actually represented after rounding x + h, so the quotient divides by
        // the true change in the argument.
        double const exact_h = trial_[k] - x_[k];
        evaluate(trial_, r_trial_);
        jacobian.col(static_cast<Eigen::Index>(k)) = (as_eigen(r_trial_) - r) / exact_h;
    }
    // The residual function last saw a perturbed point, except when there are no unknowns and the
    // loop never ran.
    last_seen_at_x_ = x_.empty();
}

void fit::update_jacobian()
{
    // Entries the jacobian function leaves untouched read as 0.
    j_.fill(0.0);
    if (jacobian_)
        jacobian_(x_, j_);
    else
        finite_difference_jacobian();
    ++out_.jacobian_evaluations;
    auto jacobian = as_eigen(j_);
    normal_.resize(jacobian.cols(), jacobian.cols());
    lower_normal(j_.data(), j_.rows(), j_.columns(), normal_.data());
    // r_ always matches x_ here, since acceptance swaps them together before this update.
    gradient_.noalias() = jacobian.transpose() * as_eigen(r_);
    if (p_.scale_damping)
        scale_ = scale_.cwiseMax(normal_.diagonal()).cwiseMax(1e-300);
}

// Solves (J'J + damping D) step = -J'r; false when the system cannot be factored or the step is not finite.
bool fit::solve_step(double damping)
{
    // The copy leaves J'J intact, so refused steps retry with more damping without a new Jacobian.
    system_ = normal_;
    system_.diagonal() += damping * scale_;
    // Unblocked: at a fit's sizes the blocked factorisation spends more on its blocks than on the arithmetic.
    if (Eigen::internal::llt_inplace<double, Eigen::Lower>::unblocked(system_) >= 0)
        return false;
    step_ = -gradient_;
    auto const L = system_.triangularView<Eigen::Lower>();
    // Forward then back substitution solve L L' step = -J'r.
    L.solveInPlace(step_);
    L.adjoint().solveInPlace(step_);
    return step_.allFinite();
}

void fit::run()
{
    cost_           = evaluate(x_, r_);
    last_seen_at_x_ = true;
    out_.initial_cost = cost_;
    update_jacobian();

    // The initial damping is scaled to the largest diagonal of J'J, or to 1 when that is zero or
    // there are no unknowns.
    double const largest_diagonal = normal_.size() == 0 ? 0.0 : normal_.diagonal().maxCoeff();
    double       damping = p_.initial_damping * (largest_diagonal > 0.0 ? largest_diagonal : 1.0);
    double       refusal_factor = p_.damping_increase;

    for (;;)
    {
        if (cost_ == 0.0)
        {
            out_.termination = optimization_termination::zero_residual;
            break;
        }
        if (gradient_norm() <= p_.gradient_tolerance)
        {
            out_.termination = optimization_termination::small_gradient;
            break;
        }
        if (out_.iterations >= p_.max_iterations)
        {
            out_.termination = optimization_termination::max_iterations;
            break;
        }
        ++out_.iterations;

        bool   accepted            = false;
        // Infinity makes a failed factorisation count only as a refusal, never as convergence.
        double predicted_reduction = std::numeric_limits<double>::infinity();
        if (solve_step(damping))
        {
            auto x = as_eigen(x_);
            // The added tolerance lets the test work at x = 0.
            if (step_.norm() <= p_.step_tolerance * (x.norm() + p_.step_tolerance))
            {
                out_.termination = optimization_termination::small_step;
                break;
            }
            as_eigen(trial_)        = x + step_;
            double const trial_cost = evaluate(trial_, r_trial_);
            last_seen_at_x_         = false;
            // This is the linear model's reduction, -g'h - h'J'Jh/2, rewritten with (J'J + damping
            // D) h = -g as h'(damping D h - g) / 2.
            predicted_reduction     = 0.5 * step_.dot(damping * scale_.cwiseProduct(step_) - gradient_);
            double const gain       = (cost_ - trial_cost) / predicted_reduction;
            // A step the model does not predict to reduce the cost is refused even when the cost
            // fell.
            if (trial_cost < cost_ && predicted_reduction > 0.0)
            {
                accepted                      = true;
                double const relative_decrease = (cost_ - trial_cost) / cost_;
                // Swapping keeps both buffers' storage for the next trial.
                std::swap(x_, trial_);
                std::swap(r_, r_trial_);
                cost_           = trial_cost;
                last_seen_at_x_ = true;
                if (relative_decrease <= p_.tolerance)
                {
                    out_.termination = optimization_termination::small_reduction;
                    break;
                }
                // The Jacobian is recomputed only after an accepted step; refusals reuse J'J and
                // the gradient.
                update_jacobian();
                if (gain > p_.good_gain_ratio)
                    damping *= p_.damping_decrease;
                else if (gain < p_.poor_gain_ratio)
                    damping *= p_.damping_increase;
                refusal_factor = p_.damping_increase;
            }
        }
        if (!accepted && predicted_reduction <= p_.tolerance * cost_)
        {
            // The linear model itself promises no more than the tolerance: the fit has converged.
            out_.termination = optimization_termination::small_reduction;
            break;
        }
        if (!accepted)
        {
            // Consecutive refusals escalate: with increase f, the damping is multiplied by f, then
            // 2f, then 4f, until a step is accepted.
            damping *= refusal_factor;
            refusal_factor *= 2.0;
            // The negated test also stops on a damping that has become NaN or infinite.
            if (!(damping <= p_.maximum_damping))
            {
                out_.termination = optimization_termination::damping_limit;
                break;
            }
        }
    }

    // The residual function's last call is then at the returned point.
    if (!last_seen_at_x_)
        evaluate(x_, r_);
    out_.final_cost    = cost_;
    // The gradient is the one from the last Jacobian update, taken at the returned point.
    out_.gradient_norm = gradient_norm();
    out_.damping       = damping;
}
}  // namespace

levenberg_marquardt::levenberg_marquardt(lm_parameters const& parameters, residual_function residuals)
    : levenberg_marquardt(parameters, std::move(residuals), nullptr)
{
}

levenberg_marquardt::levenberg_marquardt(lm_parameters const& parameters, residual_function residuals,
                                         jacobian_function jacobian)
    : parameters_(parameters), residuals_(std::move(residuals)), jacobian_(std::move(jacobian))
{
    if (!residuals_)
        details::check_fail("levenberg_marquardt", file, __LINE__, "no residual function!");
}

optimization_algorithm_output levenberg_marquardt::operator()(vector<double>& x) const
{
    // A start of the wrong size fails before any evaluation.
    if (x.size() != parameters_.number_of_unknowns)
        details::check_fail("operator()", file, __LINE__,
                            make_check_message("expected ", parameters_.number_of_unknowns, " unknowns, got ",
                                               x.size()));
    optimization_algorithm_output out(parameters_.number_of_unknowns);
    fit                           solver(parameters_, residuals_, jacobian_, x, out);
    solver.run();
    std::copy(solver.solution().begin(), solver.solution().end(), x.begin());
    // The solution goes to both the caller's vector and the output.
    std::copy(solver.solution().begin(), solver.solution().end(), out.solution.begin());
    return out;
}
}  // namespace quvira
