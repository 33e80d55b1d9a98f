"""zep writing and reading split archives: both naming schemes, every
method, missing and damaged volumes, comments and service records."""

import os
import random
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "installer"))
import harness  # noqa: E402

ZEP = None
VOLUME = 64 * 1024


class Volumes(unittest.TestCase):
    def setUp(self):
        self.work = harness.scratch(self)
        self.tools = harness.Tools(ZEP, None)
        rng = random.Random(5)
        self.src = os.path.join(self.work, "src")
        harness.write(os.path.join(self.src, "noise.bin"), bytes(rng.getrandbits(8) for _ in range(300_000)))
        harness.write(os.path.join(self.src, "text.txt"), "".join("line %d of the text\n" % i for i in range(40_000)))
        harness.write(os.path.join(self.src, "sub", "small.txt"), "small\n")
        harness.write(os.path.join(self.src, "sub", "empty.txt"), "")
        harness.write(os.path.join(self.work, "pw.txt"), "secret\n")

    def zep(self, *args):
        return self.tools.run_zep(*args, cwd=self.work)

    def create(self, name, *options):
        r = self.zep("create", "-q", "--volume-size", "64k", *options, name, "-C", "src", ".")
        self.assertEqual(r.returncode, 0, r.stderr)

    def volumes(self, prefix):
        return sorted(n for n in os.listdir(self.work) if n.startswith(prefix))

    def extract(self, first, *options, out="out"):
        r = self.zep("extract", "-q", *options, "-o", out, first)
        return r, harness.snapshot(os.path.join(self.work, out))

    def test_every_method_and_both_schemes_round_trip(self):
        methods = [["-m0"], ["-m3"], ["-m5", "--solid"], ["-m3", "--solid", "--password-file", "pw.txt"],
                   ["-m1", "--encrypt-headers", "--password-file", "pw.txt"]]
        schemes = [([], "set.zep", "set.part1.zep", "set.part2.zep"),
                   (["--old-volume-names"], "set.zep", "set.zep", "set.z00")]
        expected = harness.snapshot(self.src)
        for method in methods:
            for scheme, name, first, second in schemes:
                with self.subTest(method=method, scheme=scheme):
                    for old in self.volumes("set."):
                        os.remove(os.path.join(self.work, old))
                    self.create(name, *method, *scheme)
                    names = self.volumes("set.")
                    self.assertIn(first, names)
                    self.assertIn(second, names)
                    self.assertGreater(len(names), 2)
                    for n in names:
                        self.assertLessEqual(os.path.getsize(os.path.join(self.work, n)), VOLUME)
                    password = method[-2:] if "--password-file" in method else []
                    r, tree = self.extract(first, *password, "-y", out="out")
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(harness.differences(expected, tree), [])
                    r = self.zep("test", "-q", *password, first)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    r = self.zep("list", *password, first)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(r.stdout.count("noise.bin"), 1)
                    self.assertIn("4 files, 1 folders, ", r.stdout)
                    self.assertIn(", %d volumes" % len(names), r.stdout)

    def test_a_missing_damaged_or_foreign_volume_leaves_no_file_as_whole(self):
        self.create("set.zep", "-m0")
        data = bytearray(open(os.path.join(self.work, "set.part2.zep"), "rb").read())
        cases = [
            ("missing", None, 3, "the next volume set.part2.zep is missing"),
            ("damaged", lambda d: d.__setitem__(len(d) // 2, d[len(d) // 2] ^ 1), 3, "packed data CRC failed in noise.bin"),
            ("not an archive", lambda d: d.__setitem__(slice(0, 7), b"garbage"), 2,
             "the archive is either in unknown format or damaged"),
        ]
        for what, change, code, message in cases:
            with self.subTest(what):
                path = os.path.join(self.work, "set.part2.zep")
                if change is None:
                    os.remove(path)
                else:
                    changed = bytearray(data)
                    change(changed)
                    harness.write(path, bytes(changed))
                r, tree = self.extract("set.part1.zep", out=what)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertNotIn("noise.bin", tree)
                r = self.zep("test", "-q", "set.part1.zep")
                self.assertEqual(r.returncode, code, r.stderr)

    def test_installer_is_the_first_volume(self):
        # A stand-in for a stub built for this host, which zep sfx takes as it is.
        harness.write(os.path.join(self.work, "stub.bin"), b"\x7fELF" + bytes(20_000))
        harness.write(os.path.join(self.work, "script.txt"), "Title=Split\n")
        for scheme, first, second in (([], "setup.part1.exe", "setup.part2.zep"),
                                      (["--old-volume-names"], "setup.exe", "setup.z00")):
            with self.subTest(scheme=scheme):
                r = self.zep("sfx", "-q", "--stub", "stub.bin", "--script", "script.txt", "--volume-size", "100k",
                             *scheme, "-o", "setup.exe", "-C", "src", ".")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(os.path.exists(os.path.join(self.work, second)))
                self.assertEqual(os.path.getsize(os.path.join(self.work, first)), 100 * 1024)
                r = self.zep("list", first)
                self.assertIn("Installer script:\nTitle=Split", r.stdout)
                r, tree = self.extract(first, out="out" + first)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(harness.differences(harness.snapshot(self.src), tree), [])

    def test_comments_of_any_size(self):
        script = "".join("Shortcut=D, \"prog%d.exe\", , \"Program %d\"\n" % (i, i) for i in range(5000))
        harness.write(os.path.join(self.work, "big.txt"), script)
        rng = random.Random(3)
        noise = bytes(rng.getrandbits(8) for _ in range(100_000))
        harness.write(os.path.join(self.work, "noise.txt"), noise)
        self.assertGreater(len(script), 200_000)
        for level in ("-m0", "-m3"):
            with self.subTest(level=level):
                r = self.zep("create", "-q", "-y", level, "--comment", "big.txt", "c.zep", "-C", "src", ".")
                self.assertEqual(r.returncode, 0, r.stderr)
                r = self.zep("list", "c.zep")
                self.assertIn("Comment:\n" + script, r.stdout)
        # A comment stays whole in the first volume, so it must fit there.
        r = self.zep("create", "-q", "--volume-size", "64k", "--comment", "noise.txt", "n.zep", "-C", "src", ".")
        self.assertEqual(r.returncode, 2)
        self.assertIn("cannot hold", r.stderr)
        self.assertEqual(self.volumes("n."), [])

    def test_streams_and_security_records(self):
        harness.write(os.path.join(self.work, "info.bin"), b"stream contents")
        harness.write(os.path.join(self.work, "sd.bin"), bytes(range(20, 60)))
        harness.write(os.path.join(self.work, "short.bin"), bytes(8))
        create = ["create", "-q", "-y", "r.zep", "-C", "src", "."]
        cases = [
            (["--stream", "text.txt:info=info.bin", "--acl", "sub=sd.bin"], 0, ""),
            (["--stream", "text.txt:..\\x=info.bin"], 2, "no separator in it"),
            (["--stream", "text.txt=info.bin"], 2, "--stream takes PATH:NAME=FILE"),
            (["--stream", "none.txt:info=info.bin"], 2, "no packed entry none.txt"),
            (["--acl", "text.txt=short.bin"], 2, "no self-relative security descriptor"),
            (["--acl", "text.txt=missing.bin"], 2, "cannot read missing.bin"),
        ]
        for options, code, message in cases:
            with self.subTest(options=options):
                r = self.zep(*create[:1], *options, *create[1:])
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertIn(message, r.stderr)
        r = self.zep("create", "-q", "-y", "--stream", "text.txt:info=info.bin", "--acl", "sub=sd.bin", "r.zep",
                     "-C", "src", ".")
        listing = self.zep("list", "r.zep").stdout
        self.assertIn("+ stream :info, 15 bytes", listing)
        self.assertIn("+ security descriptor, 40 bytes", listing)
        # Where files carry no such records, extraction passes them by.
        r, tree = self.extract("r.zep", out="plain")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(harness.differences(harness.snapshot(self.src), tree), [])


if __name__ == "__main__":
    ZEP = sys.argv.pop(1)
    unittest.main(verbosity=2)
