#include "Random/linear_jump.h"

#include "Random/gf2_modulus.h"
#include "Random/mersenne_twister.h"
#include "Random/well_engine.h"

namespace quvira::random_detail
{
namespace
{
// The characteristic polynomial of each generator is found once, from the outputs of its reference state.
template <class Window>
void jump(Window& window, uint64_t k)
{
    static gf2_modulus const phi(characteristic_polynomial(Window::reference(), Window::degree));
    window = polynomial_of_state(phi.power_of_x(k), window);
}
}  // namespace

void jump_window(mersenne_twister::window& window, uint64_t k) { jump(window, k); }
void jump_window(well19937a& window, uint64_t k) { jump(window, k); }
void jump_window(well44497a& window, uint64_t k) { jump(window, k); }
}  // namespace quvira::random_detail
