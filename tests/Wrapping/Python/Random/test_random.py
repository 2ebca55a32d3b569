import faulthandler
import math
import signal
import sys
import threading
import time
import unittest
import weakref

from helpers import ALL_TYPES, generator, settings
from quviramodules import Core
from quviramodules.Random import random, random_type, randomSettings


class RandomTypeTest(unittest.TestCase):
    def test_members_are_ints_of_the_enumeration(self):
        expected = {"SOBOL": 0, "SOBOL_BROWNIAN_BRIDGE": 1, "WELL_19937": 2, "WELL_44497": 3, "MERSENNE_TWISTER": 4}
        for name, value in expected.items():
            member = getattr(random_type, name)
            self.assertIs(type(member), random_type)
            self.assertEqual(member, value)
        self.assertEqual(random_type.__name__, "random_type")

    def test_cannot_be_instantiated(self):
        with self.assertRaises(TypeError):
            random_type(2)


class DrawTest(unittest.TestCase):
    def test_draws_fill_the_callers_list_in_place_reproducibly(self):
        for kind in ALL_TYPES:
            with self.subTest(kind=int(kind)):
                uniforms = [0.0] * 30
                self.assertIsNone(generator(kind).uniforms(uniforms, 30, 0))
                self.assertTrue(all(0.0 < u < 1.0 for u in uniforms))
                again = [0.0] * 30
                generator(kind).uniforms(again, 30, 0)
                self.assertEqual(again, uniforms)
                self.assertNotEqual(uniforms, self.draw(random.random_generator_factory(kind, settings(seed=4))))

                gaussians = [0.0] * 30
                generator(kind).gaussians(gaussians, 30, 0)
                self.assertEqual(gaussians, self.draw(generator(kind), "gaussians"))
                self.assertTrue(all(abs(g) < 10.0 for g in gaussians))

                # A smaller size fills the head; the rest of the list keeps its values.
                head = [7.0] * 5
                generator(kind).uniforms(head, 3, 0)
                self.assertEqual(head, uniforms[:3] + [7.0, 7.0])

    def test_discard_counts_skip_draws_from_the_current_position(self):
        for kind in ALL_TYPES:
            with self.subTest(kind=int(kind)):
                whole = self.draw(generator(kind), size=30)
                self.assertEqual(self.draw(generator(kind), size=10, discard_count=5), whole[5:15])
                g = generator(kind)
                g.discard(5)
                self.assertEqual(self.draw(g, size=10), whole[5:15])
                self.assertEqual(self.draw(g, size=10, discard_count=3), whole[18:28])

    def test_call_through_the_class(self):
        g = generator(random_type.MERSENNE_TWISTER)
        out = [0.0] * 4
        random.uniforms(g, out, 4, 0)
        self.assertEqual(out, self.draw(generator(random_type.MERSENNE_TWISTER), size=4))
        with self.assertRaises(TypeError):
            random.uniforms(settings(), out, 4, 0)

    def test_unchanged_list_is_not_written_back(self):
        values = [0.25, 0.5]
        items = list(values)
        generator(random_type.WELL_44497).uniforms(values, 0, 0)
        self.assertTrue(all(a is b for a, b in zip(items, values)))

    def test_upfront_for_the_sobol_types_only(self):
        for kind in ALL_TYPES:
            self.assertIs(random.generate_upfront_onley(kind), int(kind) in (0, 1))

    @staticmethod
    def draw(g, method="uniforms", size=30, discard_count=0):
        out = [0.0] * size
        getattr(g, method)(out, size, discard_count)
        return out


class SobolTest(unittest.TestCase):
    @staticmethod
    def sobol(kind, paths, dates, use_shift=True, seed=5):
        shape = randomSettings(seed, paths, dates, 1, 0, False, kind, use_shift, Core.device_type.CPU, False)
        return random.random_generator_factory(kind, shape)

    def test_top_cell_gives_a_uniform_below_one_and_a_finite_gaussian(self):
        # Point 0x15555555555555's Gray code is 2^53 - 1: its coordinate lies in the last of 2^53 cells.
        for kind in (random_type.SOBOL, random_type.SOBOL_BROWNIAN_BRIDGE):
            with self.subTest(kind=int(kind)):
                uniforms = DrawTest.draw(self.sobol(kind, 1, 1, use_shift=False), size=3,
                                         discard_count=0x15555555555555 - 2)
                gaussians = DrawTest.draw(self.sobol(kind, 1, 1, use_shift=False), "gaussians", size=3,
                                          discard_count=0x15555555555555 - 2)
                self.assertTrue(all(0.0 < u < 1.0 for u in uniforms), uniforms)
                self.assertTrue(all(math.isfinite(g) for g in gaussians), gaussians)
                self.assertGreater(gaussians[1], 8.0)

    def test_bridged_batch_in_pieces_gives_the_bits_of_one_call(self):
        # A batch of 300 x 1024 draws: one call of two batches goes to the generator in pieces of 2^18, and
        # the calls below in pieces of odd sizes; each batch drawn by a generator of its own is the reference.
        for kind in (random_type.SOBOL, random_type.SOBOL_BROWNIAN_BRIDGE):
            with self.subTest(kind=int(kind)):
                batch = 300 * 1024
                by_batch = [value for b in range(2)
                            for value in DrawTest.draw(self.sobol(kind, 1024, 300), "gaussians", batch, b * batch)]
                self.assertTrue(DrawTest.draw(self.sobol(kind, 1024, 300), "gaussians", 2 * batch) == by_batch)
                g, pieces = self.sobol(kind, 1024, 300), []
                while len(pieces) < 2 * batch:
                    pieces += DrawTest.draw(g, "gaussians", min(99991, 2 * batch - len(pieces)))
                self.assertTrue(pieces == by_batch)


class LongCallTest(unittest.TestCase):
    """Skips of any length are jumps; draws and skips leave the interpreter to other threads and to signals."""

    LONGEST_SKIP = 2 ** 64 - 1

    def test_discard_lets_other_threads_run(self):
        # With the interpreter never asking a running thread to yield, this thread gets the lock back after
        # its sleeps only because the worker lets go of it inside discard; were it held there, the
        # watchdog would end the process.
        g = generator(random_type.MERSENNE_TWISTER)
        stop, skips = threading.Event(), []

        def skip():
            while not stop.is_set():
                g.discard(self.LONGEST_SKIP)
                skips.append(1)

        interval = sys.getswitchinterval()
        sys.setswitchinterval(1000.0)
        faulthandler.dump_traceback_later(60, exit=True)
        worker = threading.Thread(target=skip)
        try:
            worker.start()
            while len(skips) < 5:
                time.sleep(0.001)
        finally:
            stop.set()
            worker.join()
            faulthandler.cancel_dump_traceback_later()
            sys.setswitchinterval(interval)
        self.assertGreaterEqual(len(skips), 5)

    def test_a_call_on_a_shared_generator_draws_one_run(self):
        # A long call goes in pieces, yet its values follow on from one another: while one thread draws
        # four pieces, another drawing single values from the same generator gets none in between. (Were
        # the generator let go between pieces, the singles would slip in at some of the rounds.)
        size = 4 << 18
        for round in range(3):
            g = generator(random_type.MERSENNE_TWISTER)
            long_run, singles, done = [0.0] * size, [], threading.Event()

            def draw_long():
                g.uniforms(long_run, size, 0)
                done.set()

            def draw_singles():
                while not done.is_set():
                    one = [0.0]
                    g.uniforms(one, 1, 0)
                    singles.append(one[0])

            threads = [threading.Thread(target=draw_singles), threading.Thread(target=draw_long)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            sequence = [0.0] * (size + len(singles))
            generator(random_type.MERSENNE_TWISTER).uniforms(sequence, len(sequence), 0)
            start = sequence.index(long_run[0])
            # Compared as booleans: a failed comparison of million-element lists would print them.
            self.assertTrue(sequence[start:start + size] == long_run, f"round {round}")
            self.assertTrue(sequence[:start] + sequence[start + size:] == singles, f"round {round}")

    def test_signal_interrupts_draws_and_skips(self):
        def interrupt(signum, frame):
            raise KeyboardInterrupt

        previous = signal.signal(signal.SIGALRM, interrupt)
        try:
            # The timer starts inside the context, so the signal cannot come before it is entered.
            values = [0.0] * (1 << 21)
            with self.assertRaises(KeyboardInterrupt):
                signal.setitimer(signal.ITIMER_REAL, 1e-4)
                generator(random_type.MERSENNE_TWISTER).gaussians(values, len(values), 0)
            # Interrupted inside the call: nothing was written back.
            self.assertEqual(values.count(0.0), len(values))
            with self.assertRaises(KeyboardInterrupt):
                signal.setitimer(signal.ITIMER_REAL, 1e-4)
                generator(random_type.WELL_44497).discard(self.LONGEST_SKIP)
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, previous)


class ErrorTest(unittest.TestCase):
    def test_random_cannot_be_instantiated_or_hashed(self):
        with self.assertRaisesRegex(TypeError, "^this class cannot be instantiated$"):
            random()
        with self.assertRaises(TypeError):
            hash(generator(random_type.SOBOL))

    def test_factory_wants_a_settings_object(self):
        g = generator(random_type.SOBOL)
        self.assertIsInstance(g, random)
        with self.assertRaisesRegex(TypeError, r"^method requires a randomSettings, a random was provided\.$"):
            random.random_generator_factory(random_type.SOBOL, g)
        with self.assertRaisesRegex(TypeError, r"^method requires a randomSettings, a int was provided\.$"):
            random.random_generator_factory(random_type.SOBOL, 5)

    def test_unknown_types_and_devices_are_value_errors(self):
        with self.assertRaises(ValueError):
            random.random_generator_factory(7, settings())
        with self.assertRaises(ValueError):
            random.random_generator_factory(random_type.SOBOL, settings(device=Core.device_type.GPU))
        with self.assertRaises(ValueError):  # more Sobol dimensions than the table holds
            random.random_generator_factory(random_type.SOBOL, settings(dates=3668, brownians=1))
        with self.assertRaises(TypeError):
            random.random_generator_factory(Core.device_type.CPU, settings())
        self.assertIsInstance(random.random_generator_factory(4, settings()), random)

    def test_argument_counts_and_types(self):
        g = generator(random_type.WELL_19937)
        cases = [
            (TypeError, lambda: g.uniforms([0.0], 1)),
            (TypeError, lambda: g.gaussians([0.0], 1, 0, 0)),
            (TypeError, lambda: g.discard()),
            (TypeError, lambda: random.random_generator_factory(random_type.SOBOL)),
            (TypeError, lambda: random.generate_upfront_onley()),
            (TypeError, lambda: g.uniforms((0.0, 0.0), 2, 0)),
            (TypeError, lambda: g.uniforms([0.0, "x"], 2, 0)),
            (TypeError, lambda: g.uniforms([0.0], 1.0, 0)),
            (ValueError, lambda: g.uniforms([0.0], -1, 0)),
            (ValueError, lambda: g.discard(2 ** 64)),
        ]
        for error, call in cases:
            with self.subTest(error=error):
                self.assertRaises(error, call)

    def test_argument_count_is_checked_before_the_list_is_read(self):
        with self.assertRaisesRegex(TypeError, r"^uniforms\(\) takes exactly 3 arguments \(1 given\)$"):
            generator(random_type.SOBOL).uniforms(5)

    def test_size_beyond_the_list_is_refused(self):
        for kind in ALL_TYPES:
            values = [0.0] * 4
            with self.assertRaises(ValueError):
                generator(kind).uniforms(values, 5, 0)
            with self.assertRaises(ValueError):
                generator(kind).gaussians(values, 1000, 0)
            self.assertEqual(values, [0.0] * 4)

    def test_list_that_shrinks_or_overstates_its_length(self):
        class Shrinking:
            def __float__(self):
                values.clear()
                return 0.5

        values = [Shrinking(), 0.0, 0.0]
        with self.assertRaises(ValueError):
            generator(random_type.MERSENNE_TWISTER).uniforms(values, 3, 0)

        class Overstated(list):
            def __len__(self):
                return 2 ** 40

        values = Overstated([0.0] * 4)
        generator(random_type.MERSENNE_TWISTER).uniforms(values, 4, 0)
        self.assertEqual(values[:], DrawTest.draw(generator(random_type.MERSENNE_TWISTER), size=4))

    def test_weak_reference_outlives_its_instance(self):
        for make in (lambda: generator(random_type.SOBOL), settings):
            instance = make()
            called = []
            ref = weakref.ref(instance, called.append)
            self.assertIs(ref(), instance)
            del instance
            self.assertIsNone(ref())
            self.assertEqual(len(called), 1)


class DocumentationTest(unittest.TestCase):
    def test_signatures(self):
        expected = {
            random.uniforms: "uniforms(self, output:[float, ...], size:int, discard_count:int)\n    -> None\n",
            random.discard: "discard(self, discard_count:int) -> None\n",
            random.gaussians: "gaussians(self, output:[float, ...], size:int, discard_count:int)\n-> None\n",
            random.random_generator_factory:
                "random_generator_factory(generator_type:randomType,\n    config:randomSettings) -> random\n",
            random.generate_upfront_onley: "generate_upfront_onley(type:randomType) -> bool\n",
            randomSettings.write_to_json: "write_to_json(file_name:str, rhs:randomSettings) -> None\n",
            randomSettings.read_from_json: "read_from_json(file_name:str) -> randomSettings\n",
            randomSettings.write_to_binary: "write_to_binary(file_name:str, rhs:randomSettings) -> None\n",
            randomSettings.read_from_binary: "read_from_binary(file_name:str) -> randomSettings\n",
            randomSettings.json_to_string: "json_to_string(rhs:randomSettings) -> str\n",
        }
        for method, start in expected.items():
            with self.subTest(method=method.__name__):
                self.assertTrue(method.__doc__.startswith(start))
                self.assertTrue(method.__doc__.endswith("\n\n"))
        self.assertEqual(random.__doc__, "random - no description provided.\n\n")
        self.assertTrue(randomSettings.__doc__.startswith(
            "random_settings(seed:int, number_of_paths_per_batch:int,\n"
            "    number_of_simulation_dates:int, number_of_brownians:int=1,\n"
            "    batch_index:int=0, full_skip:bool=False,\n"
            "    generator_type:randomType=..., use_shift:bool=True,\n"
            "    type:deviceType=..., orthogonalization:bool=False)\n"
            "    -> random_settings\n"))
        self.assertIn("random_settings(__a:randomSettings) -> random_settings\n", randomSettings.__doc__)
        self.assertTrue(randomSettings.__doc__.endswith("\nrandom_settings - no description provided.\n\n"))


if __name__ == "__main__":
    unittest.main()
