#include "Random/linear_jump.h"

#include "Random/characteristic_polynomials.h"
#include "Random/gf2_modulus.h"
#include "Random/mersenne_twister.h"
#include "Random/well_engine.h"

namespace quvira::random_detail
{
namespace
{
template <class Window>
void jump(Window& window, uint64_t k, gf2_modulus const& phi)
{
    window = polynomial_of_state(phi.power_of_x(k), window);
}
}  // namespace

void jump_window(mersenne_twister::window& window, uint64_t k)
{
    static gf2_modulus const phi(mersenne_twister_characteristic());
    jump(window, k, phi);
}

void jump_window(well19937a& window, uint64_t k)
{
    static gf2_modulus const phi(well19937a_characteristic());
    jump(window, k, phi);
}

void jump_window(well44497a& window, uint64_t k)
{
    static gf2_modulus const phi(well44497a_characteristic());
    jump(window, k, phi);
}
}  // namespace quvira::random_detail
