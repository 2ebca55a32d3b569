#pragma once

#include <cstddef>
#include <memory>

#include "Vectorization/matrix.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class random;
class random_config;

// The correlated standard normals of one Monte-Carlo batch, one step at a time. With P paths per batch,
// B Brownian motions and D simulation dates (the configuration's settings), batch k owns the draws
// [k·D·B·P, (k+1)·D·B·P) of its stream, laid out as value (s, b, p) at s·B·P + b·P + p:
//
// - Up front (the Brownian-bridge Sobol type, and Sobol with orthogonalisation, whose values depend on
//   the whole batch): the D blocks of B x P values are drawn at construction and optionally
//   orthogonalised: every one of the D·B rows of P values is made orthogonal to the rows before it
//   (modified Gram-Schmidt), centred and scaled to population variance 1. Block 0 receives each step's
//   result.
// - Per step (plain Sobol, WELL, Mersenne twister): each step draws its own B x P block into the first
//   half of the buffer and correlates it into the second. Sobol draws block `step` (the bits the
//   up-front batch would hold there), the pseudo-random types block `step - 1`.
//
// Either way the draws of a step are a function of the settings, the batch index and the step alone:
// steps may come in any order or again (the generator is rebuilt when it must go back), and no two
// batches share a draw.
//
// One aligned allocation for the manager's life; correlate allocates nothing. One manager serves one
// thread; managers of different batches are independent.
class ZIVUZEVAD_EXPORT random_manager
{
public:
    // Fails on null settings, on a type that can neither draw up front nor per step, on no path, no
    // Brownian motion or no date, on a batch (or its position in the stream) beyond 2^64 draws, and on an
    // orthogonalisation of more than P - 1 rows (D·B of them).
    explicit random_manager(std::shared_ptr<random_config const> const& config);
    ~random_manager();
    random_manager(random_manager const&)            = delete;
    random_manager& operator=(random_manager const&) = delete;

    // The normals of step `step` times the factor: row b = sum_j cholesky(b, j) Z(j, .), a B x P view into
    // the buffer, valid until the next call (an identity factor gives a view of the draws themselves).
    // `cholesky` must be B x B with finite entries and `step` lie in 1 .. D - 1 (checked).
    matrix<double> correlate(size_t step, matrix<double> const& cholesky) const;

    size_t number_of_paths() const;
    bool   upfront() const { return upfront_; }

    // The buffer (tests read the drawn normals through it).
    double const* buffer() const { return buffer_; }
    size_t        size() const { return size_; }

private:
    // The generator and how many draws of its stream lie behind it; correlate moves both.
    struct stream
    {
        std::shared_ptr<random> generator;
        size_t                  position = 0;
    };

    void   orthogonalize() const;
    void   draw_step(size_t step) const;

    std::shared_ptr<random_config const> config_;
    std::unique_ptr<stream>              stream_;
    bool                                 upfront_     = false;
    size_t                               size_        = 0;
    double*                              buffer_      = nullptr;
    size_t                               half_size_   = 0;
    size_t                               batch_start_ = 0;
};
}  // namespace quvira
