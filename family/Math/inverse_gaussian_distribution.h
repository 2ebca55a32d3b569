#pragma once

namespace quvira
{
// The inverse-Gaussian law of mean 1 and shape lambda: the first time that a Brownian motion with drift lambda (unit
// volatility) reaches the level 1, scaled by lambda. So cdf(y m, m) is the probability that a Brownian motion with
// drift m reaches 1 by time y, for any real m (a negative drift reaches it with probability e^{2m} < 1 in the end).
class inverse_gaussian_distribution
{
public:
    // P(X <= x), X ~ IG(1, lambda): N((x - 1) sqrt(lambda / x)) + e^{2 lambda} N(-(x + 1) sqrt(lambda / x)), for x and
    // lambda of one sign. The second term is taken through the scaled complementary error function, so that it
    // neither overflows nor loses its digits for large lambda. 0 for x <= 0 with lambda > 0; NaN for lambda = 0 (the
    // law is then undefined: use first_passage_cdf) or arguments of opposite signs.
    static double cdf(double x, double lambda);

    // P(the Brownian motion with drift m and unit volatility reaches 1 by time y): cdf(y m, m) for m != 0, and
    // 2 N(-1 / sqrt(y)) for m = 0. 0 for y <= 0.
    static double first_passage_cdf(double y, double m);
};
}  // namespace quvira
