import json
import os
import tempfile
import unittest

from quviramodules import Core
from quviramodules.Random import random, random_type, randomSettings


class ConstructionTest(unittest.TestCase):
    def test_defaults_of_the_optional_arguments(self):
        full = randomSettings(1, 1000, 12, 1, 0, False, random_type.WELL_19937, True, Core.device_type.CPU, False)
        self.assertEqual(str(randomSettings(1, 1000, 12)), str(full))

    def test_text_is_the_json_record(self):
        s = randomSettings(42, 1000, 12, 3, 7, True, random_type.SOBOL, False, Core.device_type.GPU, True)
        self.assertEqual(str(s), randomSettings.json_to_string(s))
        record = json.loads(str(s))
        self.assertEqual(list(record.items()), [
            ("Class", "quvira::random_settings"), ("seed", 42), ("number_of_paths_per_batch", 1000),
            ("number_of_simulation_dates", 12), ("number_of_brownians", 3), ("batch_index", 7), ("full_skip", True),
            ("generator_type", 0), ("use_shift", False), ("type", 1), ("orthogonalization", True)])

    def test_copy_is_an_independent_record(self):
        s = randomSettings(5, 10, 2)
        copy = randomSettings(s)
        self.assertIsInstance(copy, randomSettings)
        self.assertEqual(str(copy), str(s))
        self.assertNotEqual(repr(copy).split("holding")[1], repr(s).split("holding")[1])

    def test_positional_only(self):
        for call in (lambda: randomSettings(seed=1), lambda: randomSettings(1, 2, seed=3),
                     lambda: randomSettings(1, 2, 3, number_of_brownians=1)):
            with self.assertRaisesRegex(TypeError, "^this function takes no keyword arguments$"):
                call()

    def test_argument_counts_and_types(self):
        cases = [
            (TypeError, ()), (TypeError, (1, 2)), (TypeError, (1, 2, 3, 1, 0, False, 2, True, 0, False, 0)),
            (ValueError, (-1, 2, 3)), (TypeError, (1.5, 2, 3)), (TypeError, (1, 2, 3, 1, 0, 1)),
            (TypeError, (1, 2, 3, 1, 0, False, Core.device_type.CPU)), (ValueError, (1, 2, 3, 1, 0, False, 9)),
            (TypeError, (1, 2, 3, 1, 0, False, 2, True, random_type.SOBOL)),
        ]
        for error, arguments in cases:
            with self.subTest(arguments=arguments):
                self.assertRaises(error, randomSettings, *arguments)
        with self.assertRaisesRegex(TypeError, r"^method requires a randomSettings, a int was provided\.$"):
            randomSettings(5)
        self.assertEqual(json.loads(str(randomSettings(1, 2, 3, 1, 0, False, 4)))["generator_type"], 4)

    def test_unhashable(self):
        with self.assertRaises(TypeError):
            hash(randomSettings(1, 1, 1))


class PersistenceTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.settings = randomSettings(42, 1000, 12, 3, 7, True, random_type.SOBOL, False, Core.device_type.CPU, True)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def write_text(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)

    def test_json_and_binary_round_trips(self):
        for write, read, name in ((randomSettings.write_to_json, randomSettings.read_from_json, "s.json"),
                                  (randomSettings.write_to_binary, randomSettings.read_from_binary, "s.bin")):
            with self.subTest(file=name):
                self.assertIsNone(write(self.path(name), self.settings))
                back = read(self.path(name))
                self.assertIsInstance(back, randomSettings)
                self.assertEqual(str(back), str(self.settings))
        with open(self.path("s.json")) as f:
            self.assertEqual(json.load(f), {"root": json.loads(str(self.settings))})

    def test_file_and_content_errors(self):
        with self.assertRaises(OSError):
            randomSettings.read_from_json(self.path("missing.json"))
        with self.assertRaises(OSError):
            randomSettings.read_from_binary(self.path("missing.bin"))
        with open(self.path("bare.json"), "w") as f:
            f.write(str(self.settings))
        with self.assertRaisesRegex(ValueError, '"root"'):
            randomSettings.read_from_json(self.path("bare.json"))
        # Content that is not JSON, or a record of the wrong shape: ValueError naming the file.
        record = json.loads(str(self.settings))
        record["seed"] = "many"
        for name, text in (("broken.json", '{"root": {'), ("typed.json", json.dumps({"root": record}))):
            with self.subTest(name=name):
                with open(self.path(name), "w") as f:
                    f.write(text)
                with self.assertRaisesRegex(ValueError, name):
                    randomSettings.read_from_json(self.path(name))
        with open(self.path("short.bin"), "wb") as f:
            f.write(b"\x01\x02")
        with self.assertRaises(ValueError):
            randomSettings.read_from_binary(self.path("short.bin"))

    def test_refused_files_and_records(self):
        # What is not a bounded regular file is refused before it is read (a device or a pipe would never
        # end), a NUL would cut the name short; a record read must name the field and the file it fails at.
        os.mkfifo(self.path("pipe"))
        with open(self.path("large.bin"), "wb") as f:
            f.truncate((256 << 20) + 1)  # sparse
        record = json.loads(str(self.settings))
        del record["seed"]
        self.write_text("no_seed.json", json.dumps({"root": record}))
        record = json.loads(str(self.settings))
        record["generator_type"] = 7
        self.write_text("type7.json", json.dumps({"root": record}))
        # The generator type's byte is where the records of SOBOL (0) and MERSENNE_TWISTER (4) differ.
        images = []
        for kind in (random_type.SOBOL, random_type.MERSENNE_TWISTER):
            randomSettings.write_to_binary(self.path("type7.bin"), randomSettings(1, 2, 3, 1, 0, False, kind))
            with open(self.path("type7.bin"), "rb") as f:
                images.append(bytearray(f.read()))
        at = next(i for i, (a, b) in enumerate(zip(*images)) if a != b)
        images[0][at] = 7
        with open(self.path("type7.bin"), "wb") as f:
            f.write(images[0])
        read_json, read_binary = randomSettings.read_from_json, randomSettings.read_from_binary
        cases = [
            (read_json, "/dev/zero", OSError, "read_json: not a regular file: /dev/zero$"),
            (read_binary, "/dev/zero", OSError, "read_binary: not a regular file: /dev/zero$"),
            (read_json, self.path("pipe"), OSError, "not a regular file: .*pipe"),
            (read_binary, self.path("large.bin"), OSError, "268435457 bytes exceeds the limit of 256 MiB"),
            (read_json, self.path("s.json") + "\0x", ValueError, "embedded null character in file_name"),
            (lambda p: randomSettings.write_to_binary(p, self.settings), self.path("s.bin") + "\0x", ValueError,
             "embedded null character in file_name"),
            (read_json, self.path("no_seed.json"), ValueError, 'field "seed": the key is missing .file ".*no_seed'),
            (read_json, self.path("type7.json"), ValueError, '"generator_type" holds 7, which names no .*type7'),
            (read_binary, self.path("type7.bin"), ValueError, '"generator_type" holds 7, which names no .*type7'),
        ]
        for call, path, error, message in cases:
            with self.subTest(path=path):
                with self.assertRaisesRegex(error, message):
                    call(path)
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["large.bin", "no_seed.json", "pipe", "type7.bin",
                                                                "type7.json"])

    def test_statics_check_their_arguments(self):
        g = random.random_generator_factory(random_type.SOBOL, self.settings)
        with self.assertRaisesRegex(TypeError, r"^method requires a randomSettings, a random was provided\.$"):
            randomSettings.write_to_json(self.path("x.json"), g)
        with self.assertRaisesRegex(TypeError, r"^method requires a randomSettings, a str was provided\.$"):
            randomSettings.json_to_string("x")
        for call in (lambda: randomSettings.write_to_binary(self.path("x.bin")),
                     lambda: randomSettings.read_from_json(),
                     lambda: randomSettings.json_to_string(self.settings, 1)):
            self.assertRaises(TypeError, call)
        with self.assertRaises(TypeError):
            randomSettings.read_from_json(3)


if __name__ == "__main__":
    unittest.main()
