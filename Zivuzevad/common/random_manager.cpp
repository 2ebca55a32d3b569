/*
 * Supplies each simulation step with a B x P block of standard normals multiplied by a correlation
 * factor, taken from one batch's slice of a generator stream. The constructor validates the
 * settings, places the batch in the stream with overflow-checked products, and either draws the
 * whole batch at once (optionally orthogonalising it) or sizes a two-block buffer for per-step
 * draws. correlate then either points into the up-front batch or calls draw_step, which moves the
 * generator to the step's block, and multiplies the rows by the factor. The stream position is
 * state that every draw updates, and later draws rely on it.
 */
#include "Zivuzevad/common/random_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Core/cpu_allocator.h"
#include "Random/random.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/models/value_checks.h"

namespace quvira
{
namespace
{
constexpr char const* source = "Zivuzevad/common/random_manager";

// The pseudo-random types, which can draw one block per step; the constructor accepts a type only
// if it can do this or draw up front.
bool draws_per_step(random_type type)
{
    return type == WELL_19937 || type == WELL_44497 || type == MERSENNE_TWISTER;
}

// Returns the settings or fails. Code below dereferences config->settings() without further
// checks, so a null configuration or null settings must stop here.
random_settings const& checked_settings(std::shared_ptr<random_config const> const& config)
{
    if (!config)
        details::check_fail("random_manager", source, __LINE__, "null random configuration");
    if (!config->settings())
        details::check_fail("random_manager", source, __LINE__,
                            "the random configuration has no settings (was it read from an empty record?)");
    return *config->settings();
}

// a·b, or a failure naming the sizes when it exceeds the 2^64 draws a stream position can count.
size_t product(size_t a, size_t b, char const* what)
{
    size_t result = 0;
    // The builtin returns true on overflow. For example, B = 4 and P = 2^62 give 2^64, which does
    // not fit in size_t, so the check fails.
    if (__builtin_mul_overflow(a, b, &result))
        details::check_fail("random_manager", source, __LINE__,
                            make_check_message(what, ": ", a, " x ", b, " exceeds 2^64 draws"));
    return result;
}

// out row b = sum_j factor(b, j) z row j for the B x B row-major factor; rows are `paths` long. Zero
// coefficients (the upper triangle of a Cholesky factor) are skipped.
void multiply_rows(double const* factor, size_t B, double const* z, double* out, size_t paths) noexcept
{
    for (size_t b = 0; b < B; ++b)
    {
        double*      o  = out + b * paths;
        // The j = 0 term is assigned rather than added, so out needs no zeroing first. out must
        // not overlap z, because later rows still read every z row up to their own index.
        double const f0 = factor[b * B];
        for (size_t p = 0; p < paths; ++p)
            o[p] = f0 * z[p];
        for (size_t j = 1; j < B; ++j)
        {
            double const f = factor[b * B + j];
            if (f == 0.0)
                continue;
            double const* zj = z + j * paths;
            for (size_t p = 0; p < paths; ++p)
                o[p] += f * zj[p];
        }
    }
}

// The comparison is exact: only a factor with exactly 1.0 on the diagonal and 0.0 elsewhere
// counts, which lets correlate return the draws without a product.
bool is_identity(double const* factor, size_t B) noexcept
{
    for (size_t i = 0; i < B; ++i)
        for (size_t j = 0; j < B; ++j)
            if (factor[i * B + j] != (i == j ? 1.0 : 0.0))
                return false;
    return true;
}

double dot(double const* x, double const* y, size_t n) noexcept
{
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += x[i] * y[i];
    return sum;
}
}  // namespace

// stream_ is held through a pointer so that the const methods correlate and draw_step can replace
// the generator and move its position.
random_manager::random_manager(std::shared_ptr<random_config const> const& config)
    : config_(config), stream_(std::make_unique<stream>())
{
    random_settings const& settings = checked_settings(config_);
    random_type const      type     = config_->main_generator_type();
    bool const             quasi    = random::generate_upfront_onley(type);
    if (!quasi && !draws_per_step(type))
        details::check_fail("random_manager", source, __LINE__,
                            make_check_message("random type ", static_cast<int>(type),
                                               " can neither draw a batch up front nor draw per step"));

    size_t const P = settings.number_of_paths_per_batch(), B = settings.number_of_brownians();
    size_t const D = settings.number_of_simulation_dates();
    if (P == 0 || B == 0 || D == 0)
        details::check_fail("random_manager", source, __LINE__,
                            make_check_message("a batch needs at least one path, one Brownian motion and one date, "
                                               "not ", P, " paths, ", B, " Brownian motions and ", D, " dates"));
    // Example: P = 1000, B = 3 and D = 50 give block = 3000 and batch = 150000. Batch index 2 then
    // starts at draw 300000 and owns [300000, 450000).
    size_t const block = product(B, P, "Brownian motions x paths");
    size_t const batch = product(D, block, "dates x Brownian motions x paths");
    size_t const index = settings.batch_index();
    batch_start_       = product(index, batch, "batch index x draws per batch");
    // The batch's end, batch_start_ + batch, must also fit in size_t, not just its start.
    if (batch_start_ > std::numeric_limits<size_t>::max() - batch)
        details::check_fail("random_manager", source, __LINE__,
                            make_check_message("batch ", index, " of ", batch, " draws ends beyond 2^64 draws"));

    // Plain Sobol without orthogonalisation is quasi-random but still draws per step.
    upfront_ = quasi && (type == SOBOL_BROWNIAN_BRIDGE || settings.orthogonalization());
    // Centring keeps a row orthogonal to the earlier, already centred rows, so the D·B rows lie in
    // a space of dimension P - 1. With D·B >= P, some row would reduce to zero and its scale would
    // divide by zero.
    if (upfront_ && settings.orthogonalization() && D * B >= P)
        details::check_fail("random_manager", source, __LINE__,
                            make_check_message("orthogonalisation needs more paths than rows: ", D * B,
                                               " rows (dates x brownians) of ", P, " paths"));

    stream_->generator = random::random_generator_factory(type, config_->settings());
    // In the per-step case the buffer holds two blocks: draws go in the first half and correlated
    // output in the second. Example: B·P = 3000 gives size_ = 6000 and half_size_ = 3000.
    size_              = upfront_ ? batch : product(2, block, "two blocks of Brownian motions x paths");
    half_size_         = size_ / 2;
    // The allocation size is itself overflow-checked before anything is allocated.
    buffer_ = static_cast<double*>(cpu_allocator::allocate_or_throw(product(size_, sizeof(double), "buffer bytes")));
    if (upfront_)
    {
        // The generator starts at position 0, so skipping batch_start_ lands it on this batch's
        // first draw. Position then records where the stream stands for any later draw_step.
        stream_->generator->gaussians(buffer_, size_, batch_start_);
        stream_->position = batch_start_ + size_;
        if (settings.orthogonalization())
            orthogonalize();
    }
}

// Frees the one buffer. Copying is deleted, so no other manager frees the same buffer.
random_manager::~random_manager()
{
    cpu_allocator::free(buffer_);
}

size_t random_manager::number_of_paths() const
{
    return config_->settings()->number_of_paths_per_batch();
}

// Works over rows = size_ / P = D·B rows of P values, each row in turn. Every earlier row y
// already has mean 0 and dot(y, y) = P when it is projected out.
void random_manager::orthogonalize() const
{
    size_t const P    = number_of_paths();
    size_t const rows = size_ / P;
    for (size_t r = 0; r < rows; ++r)
    {
        double* x = buffer_ + r * P;
        for (size_t j = 0; j < r; ++j)
        {
            double const* y = buffer_ + j * P;
            // Projection coefficient of x on y; subtracting c·y leaves x orthogonal to y.
            double const  c = dot(x, y, P) / dot(y, y, P);
            for (size_t p = 0; p < P; ++p)
                x[p] -= c * y[p];
        }
        double sum = 0.0;
        for (size_t p = 0; p < P; ++p)
            sum += x[p];
        double const mean = sum / static_cast<double>(P);
        for (size_t p = 0; p < P; ++p)
            x[p] -= mean;
        // Scales so that the sum of x² divided by P equals 1, which is the population variance of
        // the centred row.
        double const scale = 1.0 / std::sqrt(dot(x, x, P) / static_cast<double>(P));
        for (size_t p = 0; p < P; ++p)
            x[p] *= scale;
    }
}

// Block `step` of the batch for Sobol (where the up-front batch holds it), block `step - 1` for the
// pseudo-random types (the draws their batches have always begun with), into the first half.
void random_manager::draw_step(size_t step) const
{
    random_type const type   = config_->main_generator_type();
    // Example with half_size_ = 3000: Sobol step 3 targets batch_start_ + 9000, and a
    // pseudo-random step 3 targets batch_start_ + 6000.
    size_t const      target = batch_start_ + (random::generate_upfront_onley(type) ? step : step - 1) * half_size_;
    // A generator can only skip forward, so reaching an earlier draw needs a fresh generator at
    // position 0.
    if (target < stream_->position)
    {
        stream_->generator = random::random_generator_factory(type, config_->settings());
        stream_->position  = 0;
    }
    size_t const skip = target - stream_->position;
    // Unknown should the draw fail: the next step then starts from a new generator.
    stream_->position = std::numeric_limits<size_t>::max();
    stream_->generator->gaussians(buffer_, half_size_, skip);
    // The position is restored only after gaussians returns, so a throw leaves the max value and
    // forces a rebuild on the next step.
    stream_->position = target + half_size_;
}

matrix<double> random_manager::correlate(size_t step, matrix<double> const& cholesky) const
{
    random_settings const& settings = *config_->settings();
    size_t const           P = settings.number_of_paths_per_batch(), B = settings.number_of_brownians();
    size_t const           D = settings.number_of_simulation_dates();
    if (cholesky.rows() != B || cholesky.columns() != B)
        details::check_fail("correlate", source, __LINE__,
                            make_check_message("the factor is ", cholesky.rows(), " x ", cholesky.columns(),
                                               " for ", B, " brownians"));
    check_finite(cholesky, "correlate", source, __LINE__, "the factor's entry");
    // Step 0 is the first date, which has no increment to draw, so valid steps run from 1 to D -
    // 1.
    if (step < 1 || step >= D)
        details::check_fail("correlate", source, __LINE__,
                            make_check_message("step ", step, " is outside 1 .. ", D, " - 1 of the drawn dates"));
    size_t const block = B * P;
    double*      draws = buffer_;
    double*      out   = buffer_;
    // Up front, the step's block already sits in the batch and output goes to block 0. Block 0 is
    // never read as draws, because step is at least 1.
    if (upfront_)
        draws = buffer_ + step * block;
    else
    {
        draw_step(step);
        out = buffer_ + half_size_;
    }
    // Uncorrelated factors need no product: the draws themselves are the result.
    if (is_identity(cholesky.data(), B))
        return matrix<double>(draws, B, P);
    // The output is a view into the buffer, so the next correlate call overwrites it.
    multiply_rows(cholesky.data(), B, draws, out, P);
    return matrix<double>(out, B, P);
}
}  // namespace quvira
