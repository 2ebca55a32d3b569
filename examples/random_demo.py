"""Draws Gaussians through quviramodules.Random: one batch of a Sobol Brownian bridge and of a Mersenne Twister.

Run after building the package (cmake --build build/release --target quviramodules):
    build/release/python/run-python examples/random_demo.py
"""
import time

from quviramodules.Random import random, random_type, randomSettings

PATHS, DATES, BROWNIANS = 1024, 4, 2

# seed, paths per batch, simulation dates, Brownian motions; the rest keep their defaults
settings = randomSettings(42, PATHS, DATES, BROWNIANS)
print("settings:", settings)

for kind in (random_type.SOBOL_BROWNIAN_BRIDGE, random_type.MERSENNE_TWISTER):
    generator = random.random_generator_factory(kind, settings)
    draws = [0.0] * (PATHS * DATES * BROWNIANS)
    generator.gaussians(draws, len(draws), 0)  # fills the list in place
    mean = sum(draws) / len(draws)
    variance = sum((x - mean) ** 2 for x in draws) / (len(draws) - 1)
    name = next(n for n in dir(random_type) if getattr(random_type, n) is kind)
    print(f"{name:>22}: upfront={random.generate_upfront_onley(kind)!s:5}  mean={mean:+.5f}  "
          f"variance={variance:.5f}  first={[round(x, 4) for x in draws[:3]]}")

# Skips of any length jump ahead (milliseconds), without holding the interpreter: other threads run on.

generator = random.random_generator_factory(random_type.MERSENNE_TWISTER, settings)
start = time.perf_counter()
generator.discard(10 ** 12)
print(f"discard(10**12) on MERSENNE_TWISTER: {1e3 * (time.perf_counter() - start):.1f} ms")
