#include "Random/sobol_random.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <boost/random/sobol.hpp>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Random/brownian_bridge.h"
#include "Random/normal_distribution.h"
#include "Random/open_unit.h"
#include "Random/seeding.h"

namespace quvira::random_detail
{
namespace
{
using sobol_engine = boost::random::sobol;

constexpr char const* source = "Random/sobol_random";

size_t checked_dimension(random_settings const& settings)
{
    size_t const dates = settings.number_of_simulation_dates(), brownians = settings.number_of_brownians();
    size_t const limit = boost::random::default_sobol_table::max_dimension;
    if (dates == 0 || brownians == 0 || settings.number_of_paths_per_batch() == 0)
        details::check_fail("random_generator_factory", source, __LINE__,
                            "Sobol draws need at least one simulation date, one Brownian motion and one path");
    if (dates > limit / brownians)
        details::check_fail("random_generator_factory", source, __LINE__,
                            make_check_message("Sobol dimension ", dates, " x ", brownians,
                                               " exceeds the direction-number table's ", limit));
    if (settings.number_of_paths_per_batch() > std::numeric_limits<size_t>::max() / (dates * brownians))
        details::check_fail("random_generator_factory", source, __LINE__, "Sobol batch size overflows");
    return dates * brownians;
}

// Direction numbers v[r] of every coordinate, coordinate-major: point N (from 1) is the xor of v[r] over the
// bits r of its Gray code N ^ (N >> 1). Taken from Boost's engine, whose point 2^(r+1) - 2 (from 0) has
// the Gray code 2^r.
std::vector<uint64_t> direction_numbers(size_t dimension)
{
    std::vector<uint64_t> directions(dimension * 64);
    sobol_engine          engine(dimension);
    for (size_t r = 0; r < 64; ++r)
    {
        engine.seed(static_cast<sobol_engine::result_type>((uint64_t{2} << r) - 2));
        for (size_t c = 0; c < dimension; ++c)
            directions[c * 64 + r] = engine();
    }
    return directions;
}

// Points are counted from 1 by a 64-bit Gray code: the last point is 2^64 - 1.
constexpr uint64_t last_point = ~uint64_t{0};

class sobol_random final : public random
{
public:
    sobol_random(random_settings const& settings, bool with_bridge)
        : dates_(settings.number_of_simulation_dates()),
          brownians_(settings.number_of_brownians()),
          paths_(settings.number_of_paths_per_batch()),
          dimension_(checked_dimension(settings)),
          batch_size_(dimension_ * paths_),
          directions_(direction_numbers(dimension_)),
          shift_(dimension_, 0)
    {
        if (settings.use_shift())
        {
            splitmix64 words(settings.seed());
            for (auto& word : shift_)
                word = words();
        }
        if (with_bridge)
        {
            bridge_.emplace(dates_);
            path_.resize(dates_ * paths_);
        }
    }

    void uniforms(double* output, size_t size, size_t discard_count) override
    {
        check_output(output, size, "uniforms");
        draw(output, size, discard_count, false);
    }

    void discard(size_t discard_count) override
    {
        size_t const position = advanced(position_, discard_count, "discard");
        checked_point(position, "discard");
        position_ = position;
    }

    void gaussians(double* output, size_t size, size_t discard_count) override
    {
        check_output(output, size, "gaussians");
        draw(output, size, discard_count, true);
    }

private:
    static size_t advanced(size_t position, size_t count, char const* function)
    {
        if (count > std::numeric_limits<size_t>::max() - position)
            details::check_fail(function, source, __LINE__, "draw position beyond the end of the Sobol sequence");
        return position + count;
    }

    // Raises unless the values before `position` lie on points the sequence holds (with the bridge, the
    // whole batch of the last one).
    void checked_point(size_t position, char const* function) const
    {
        if (position == 0)
            return;
        size_t const last = position - 1, batch = last / batch_size_, path = bridge_ ? paths_ - 1 : last % paths_;
        if (batch > (last_point - 1 - path) / paths_)
            details::check_fail(function, source, __LINE__,
                                make_check_message("draw position ", position, " beyond the last of the Sobol "
                                                   "sequence's 2^64 - 1 points"));
    }

    void draw(double* output, size_t size, size_t discard_count, bool gaussian)
    {
        char const* function = gaussian ? "gaussians" : "uniforms";
        size_t      position = advanced(position_, discard_count, function);
        checked_point(advanced(position, size, function), function);
        while (size > 0)
        {
            size_t const begin = position % batch_size_;
            size_t const end   = std::min(batch_size_, begin + size);
            size_t const batch = position / batch_size_;
            if (bridge_)
                write_bridged(batch, begin, end, output, gaussian);
            else
            {
                write_points(batch, begin, end, output);
                if (gaussian)
                    inverse_normal_cdf(output, end - begin);
            }
            output += end - begin;
            size -= end - begin;
            position += end - begin;
        }
        position_ = position;
    }

    // Values [begin, end) of a batch in its layout, coordinate by coordinate, each coordinate's paths
    // being consecutive points.
    void write_points(size_t batch, size_t begin, size_t end, double* output) const
    {
        size_t const first = begin / paths_, last = (end - 1) / paths_;
        for (size_t c = first; c <= last; ++c)
            write_row(batch, c, c == first ? begin % paths_ : 0, c == last ? (end - 1) % paths_ + 1 : paths_,
                      output + c * paths_ - begin);
    }

    // Paths [from, to) of coordinate c; `out` is where path 0 would go. Points are taken eight at a time
    // from a multiple of 8: the Gray code of 8m + r is that of 8m xor that of r, so the eight values are
    // the one of point 8m xored with a table of eight, a loop that vectorises.
    void write_row(size_t batch, size_t c, size_t from, size_t to, double* out) const
    {
        uint64_t const* v     = directions_.data() + c * 64;
        auto            gray  = [](uint64_t point) { return point ^ (point >> 1); };
        auto            xor_of = [v](uint64_t bits) {
            uint64_t x = 0;
            for (; bits != 0; bits &= bits - 1)
                x ^= v[std::countr_zero(bits)];
            return x;
        };
        uint64_t offsets[8];
        for (uint64_t r = 0; r < 8; ++r)
            offsets[r] = xor_of(gray(r)) ^ shift_[c];
        uint64_t point = static_cast<uint64_t>(batch) * paths_ + from + 1;  // counted from 1
        uint64_t block = point & ~uint64_t{7};
        uint64_t x     = xor_of(gray(block));
        for (size_t p = from; p < to;)
        {
            size_t const first = static_cast<size_t>(point - block), count = std::min<size_t>(8 - first, to - p);
            double*      o     = out + p - first;
            if (count == 8)
                for (size_t r = 0; r < 8; ++r)
                    o[r] = open_unit_from_53(x ^ offsets[r]);
            else
                for (size_t r = first; r < first + count; ++r)
                    o[r] = open_unit_from_53(x ^ offsets[r]);
            p += count;
            point += count;
            if (p < to)
            {
                x ^= xor_of(gray(block) ^ gray(block + 8));
                block += 8;
            }
        }
    }

    // The bridge needs every date of a path, so the whole batch is built: its plain points, their normals and
    // each Brownian's bridge, in place. A call asking for a whole batch has it built in its own buffer. A
    // part of a batch is served from a kept copy, so that a batch drawn in pieces is built once: the batch
    // depends on its index alone, so skips and draws of either kind read the copy while they stay inside it.
    void write_bridged(size_t batch, size_t begin, size_t end, double* output, bool gaussian)
    {
        size_t const  size       = end - begin;
        double const* increments = output;
        if (built_batch_ != batch && size == batch_size_)
            build_bridged(batch, output);
        else
        {
            if (built_batch_ != batch)
            {
                kept_.resize(batch_size_);
                build_bridged(batch, kept_.data());
                built_batch_ = batch;
            }
            increments = kept_.data() + begin;
            if (gaussian)
                std::copy(increments, increments + size, output);
        }
        if (!gaussian)
            for (size_t i = 0; i < size; ++i)
                output[i] = normal_cdf_open(increments[i]);
    }

    void build_bridged(size_t batch, double* values)
    {
        write_points(batch, 0, batch_size_, values);
        inverse_normal_cdf(values, batch_size_);
        size_t const stride = brownians_ * paths_;
        for (size_t b = 0; b < brownians_; ++b)
            bridge_->increments(values + b * paths_, values + b * paths_, stride, paths_, path_.data());
    }

    size_t                         dates_, brownians_, paths_, dimension_, batch_size_;
    std::vector<uint64_t>          directions_;
    std::vector<uint64_t>          shift_;
    size_t                         position_ = 0;
    std::optional<brownian_bridge> bridge_;
    std::vector<double>            path_;         // the bridge's scratch
    std::vector<double>            kept_;         // the batch last built for a part of it, from the first such call
    std::optional<size_t>          built_batch_;  // its index
};
}  // namespace

std::shared_ptr<random> make_sobol_random(random_settings const& settings, bool brownian_bridge)
{
    return std::make_shared<sobol_random>(settings, brownian_bridge);
}
}  // namespace quvira::random_detail
