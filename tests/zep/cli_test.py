"""zep's command line: commands, their output and exit codes, side by side."""

import os
import random
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "installer"))
import harness  # noqa: E402

ZEP = None


class Case:
    def __init__(self, args, code, stdout="", stderr="", env=None):
        self.args, self.code, self.stdout, self.stderr, self.env = args, code, stdout, stderr, env


class Cli(unittest.TestCase):
    def setUp(self):
        self.work = harness.scratch(self)
        self.tools = harness.Tools(ZEP, None)
        harness.write(os.path.join(self.work, "src", "a.txt"), "alpha\n")
        harness.write(os.path.join(self.work, "src", "sub", "b.txt"), "beta\n")
        harness.write(os.path.join(self.work, "comment.txt"), "Title=Test\n")
        harness.write(os.path.join(self.work, "pw.txt"), "secret\n")
        # Past the archive search of every build, sanitizer builds' wider one included; a
        # host program (ELF) as zep sfx takes the natively built stub.
        harness.write(os.path.join(self.work, "big.bin"), b"\x7fELF" + bytes(5_000_000))
        result = self.tools.run_zep("create", "-q", "--comment", "comment.txt", "made.zep", "-C", "src", ".",
                                    cwd=self.work)
        self.assertEqual(result.returncode, 0, result.stderr)

    def check(self, cases):
        for c in cases:
            with self.subTest(args=c.args):
                env = dict(os.environ, **(c.env or {}))
                r = self.tools.run_zep(*c.args, cwd=self.work, env=env)
                self.assertEqual(r.returncode, c.code, r.stdout + r.stderr)
                self.assertIn(c.stdout, r.stdout)
                self.assertIn(c.stderr, r.stderr)

    def test_usage(self):
        self.check([
            Case([], 2, stderr="usage: zep COMMAND"),
            Case(["--help"], 0, stdout="exit codes:"),
            Case(["frobnicate"], 2, stderr="unknown command frobnicate"),
            Case(["create", "-m9", "x.zep", "src"], 2, stderr="the level must be 0 (store) to 5 (best)"),
            Case(["create", "--bogus", "x.zep", "src"], 2, stderr="unknown option --bogus"),
            Case(["create", "--threads", "0", "x.zep", "src"], 2, stderr="the threads must be 1 to 64"),
            Case(["create", "--threads=2x", "x.zep", "src"], 2, stderr="the threads must be 1 to 64"),
            Case(["extract", "--password=secret", "made.zep"], 2, stderr="not taken from the command line"),
            Case(["create", "x.zep"], 2, stderr="usage: zep create"),
            Case(["sfx", "--stub", "missing.exe", "-o", "x.exe", "src"], 6, stderr="cannot read the stub"),
            Case(["sfx", "--stub", "big.bin", "-o", "x.exe", "src"], 2, stderr="is too large"),
            Case(["extract", "--password-env", "ZEP_UNSET_VARIABLE", "made.zep"], 2, stderr="is not set"),
            Case(["extract", "--password-file", "missing.txt", "made.zep"], 2, stderr="cannot read the password"),
        ])

    def test_sfx_checks_the_script_and_list_shows_it(self):
        harness.write(os.path.join(self.work, "stub.bin"), b"\x7fELF" + bytes(4092))
        harness.write(os.path.join(self.work, "good.txt"),
                      'Title=Demo\r\nPath=Demo App\r\nShortcut=D, "app.exe", , "App"\r\nText\r\n{\r\nHi=there\r\n}\r\n')
        harness.write(os.path.join(self.work, "bad.txt"), "Pth=C:\\x\nPath = C:\\y\nPath=C:\\a|b\nShortcut=D\n"
                      "Shortcut=1,2,3,4,5,6,7\nOverwrite=yes\nSetup=\nLicense\n{\nnever closed\n")
        sfx = ["sfx", "-q", "-y", "--stub", "stub.bin", "-o"]
        self.check([
            Case(sfx + ["good.exe", "--script", "good.txt", "-C", "src", "."], 0),
            Case(["list", "good.exe"], 0, stdout="Installer script:\nTitle=Demo"),
            Case(["list", "made.zep"], 0, stdout="Comment:\nTitle=Test"),
        ] + [Case(sfx + ["bad.exe", "--script", "bad.txt", "-C", "src", "."], 1, stderr="warning: bad.txt:" + text)
             for text in ("1: unknown command 'Pth'", "2: 'Path ' is not 'Path'", "3: Path=C:\\a|b can never be",
                          "4: Shortcut takes 2 to 6 fields", "5: Shortcut takes 2 to 6 fields",
                          "6: Overwrite=yes changes nothing", "7: Setup needs a value",
                          "8: the text block has no closing '}'")] + [
            Case(sfx + ["strict.exe", "--strict", "--script", "bad.txt", "-C", "src", "."], 2,
                 stderr="error: bad.txt:1: unknown command 'Pth'"),
        ])
        self.assertTrue(os.path.exists(os.path.join(self.work, "bad.exe")))
        self.assertFalse(os.path.exists(os.path.join(self.work, "strict.exe")))

    def test_create_refuses_to_clobber_and_bad_inputs(self):
        self.check([
            Case(["create", "made.zep", "src"], 9, stderr="made.zep exists; use -y"),
            Case(["create", "y.zep", "../outside"], 2, stderr="refusing a path that leaves its folder"),
            Case(["create", "y.zep", os.path.join(self.work, "src", "a.txt")], 2, stderr="refusing an absolute path"),
            Case(["create", "y.zep", "no-such-file"], 6, stderr="cannot find no-such-file"),
        ])
        self.assertFalse(os.path.exists(os.path.join(self.work, "y.zep")))

    def test_the_archive_does_not_depend_on_the_thread_count(self):
        # Words in a skewed mix: a file of two parse blocks, then small ones in the same solid stream.
        rng = random.Random(7)
        words = "the archive window match table code solid file of to and a bits length".split()
        text = " ".join(rng.choices(words, weights=range(len(words), 0, -1), k=300_000)).encode()
        harness.write(os.path.join(self.work, "many", "large.txt"), text[:1_500_000])
        for i in range(3):
            harness.write(os.path.join(self.work, "many", f"small{i}.bin"), rng.randbytes(2000) + text[i::7][:90_000])
        archives = {}
        for threads in ("1", "2", "3"):
            name = f"t{threads}.zep"
            self.check([Case(["create", "-q", "-m5", "--solid", "--method", "lz", "--threads", threads, name,
                              "-C", "many", "."], 0)])
            with open(os.path.join(self.work, name), "rb") as f:
                archives[threads] = f.read()
        self.assertEqual(archives["2"], archives["1"])
        self.assertEqual(archives["3"], archives["1"])
        self.check([Case(["test", "t1.zep"], 0, stdout="4 entries tested\n")])

    def test_list_shows_comment_entries_and_totals(self):
        self.check([
            Case(["list", "made.zep"], 0, stdout="Comment:\nTitle=Test"),
            Case(["list", "made.zep"], 0, stdout="sub/b.txt"),
            Case(["list", "made.zep"], 0, stdout="2 files, 1 folders, 11 bytes"),
            Case(["list", "comment.txt"], 1, stderr="unknown format or damaged"),
        ])

    def test_extract_and_test(self):
        self.check([
            Case(["test", "made.zep"], 0, stdout="3 entries tested"),
            Case(["extract", "-v", "-o", "out", "made.zep"], 0, stdout="Extracting sub/b.txt"),
            Case(["extract", "-q", "-o", "out", "made.zep"], 0),
            Case(["extract", "-v", "-o", "only", "made.zep", "*.txt"], 0, stdout="Extracting a.txt"),
            Case(["extract", "-o", "none", "made.zep", "*.none"], 1, stderr="nothing extracted"),
            Case(["extract", "missing.zep"], 6, stderr="cannot open missing.zep"),
        ])
        self.assertEqual(harness.read_text(os.path.join(self.work, "out", "sub", "b.txt")), "beta\n")

    def test_existing_files_are_kept_unless_replacing_is_asked(self):
        target = os.path.join(self.work, "out", "a.txt")
        harness.write(target, "mine")
        self.check([Case(["extract", "-v", "-o", "out", "made.zep"], 0, stdout="Extracting a.txt")])
        self.assertEqual(harness.read_text(target), "mine")  # no terminal: never replaced without consent
        self.check([Case(["extract", "-n", "-o", "out", "made.zep"], 0)])
        self.assertEqual(harness.read_text(target), "mine")
        self.check([Case(["extract", "-y", "-o", "out", "made.zep"], 0)])
        self.assertEqual(harness.read_text(target), "alpha\n")

    def test_list_and_extract_agree_on_damaged_encrypted_headers(self):
        self.check([Case(["create", "-q", "--encrypt-headers", "--password-file", "pw.txt", "locked.zep", "-C", "src",
                          "."], 0)])
        harness.write(os.path.join(self.work, "wrong.txt"), "wrong\n")
        with open(os.path.join(self.work, "locked.zep"), "rb") as f:
            data = f.read()
        first = 7 + int.from_bytes(data[12:14], "little")  # the first header's salt follows the archive header

        def flipped(at):
            damaged = bytearray(data)
            damaged[at] ^= 0xFF
            return bytes(damaged)

        cases = [
            ("wrong password", data, "wrong.txt", 3, "CRC failed in the encrypted file"),
            ("flipped header byte", flipped(first + 8 + 2), "pw.txt", 3, "CRC failed in the encrypted file"),
            ("cut inside a salt", data[:first + 4], "pw.txt", 3, "unexpected end of archive"),
            ("cut after a salt", data[:first + 8], "pw.txt", 3, "CRC failed in the encrypted file"),
            ("cut at a block boundary", data[:first], "pw.txt", 1, "unexpected end of archive"),
        ]
        for label, archive, password, code, message in cases:
            harness.write(os.path.join(self.work, "damaged.zep"), archive)
            self.check([Case([command, "--password-file", password, *options, "damaged.zep"], code, stderr=message)
                        for command, options in (("list", []), ("extract", ["-o", "out-" + label]))])

    def test_links_in_the_destination_are_never_followed(self):
        # Without a terminal nothing is replaced; -y replaces the link itself, never its target.
        cases = [
            ("sub", "outside", [], 9, "cannot create out/sub/b.txt", None),
            ("sub", "outside", ["-y"], 0, "", ("sub", "b.txt", "beta\n")),
            ("a.txt", os.path.join("outside", "t.txt"), [], 0, "", None),
            ("a.txt", os.path.join("outside", "t.txt"), ["-y"], 0, "", ("a.txt", "alpha\n")),
            ("a.txt", os.path.join("outside", "none.txt"), ["-y"], 0, "", ("a.txt", "alpha\n")),
        ]
        for number, (link, target, options, code, stderr, result) in enumerate(cases):
            with self.subTest(link=link, target=target, options=options):
                place = os.path.join(self.work, "case%d" % number)
                outside = os.path.join(place, "outside")
                harness.write(os.path.join(outside, "t.txt"), "theirs")
                os.chmod(os.path.join(outside, "t.txt"), 0o444)
                os.utime(os.path.join(outside, "t.txt"), (1000000000, 1000000000))
                os.makedirs(os.path.join(place, "out"))
                os.symlink(os.path.join(place, target), os.path.join(place, "out", link))
                before = harness.snapshot(outside)
                r = self.tools.run_zep("extract", *options, "-o", "out", os.path.join(self.work, "made.zep"),
                                       cwd=place)
                self.assertEqual(r.returncode, code, r.stdout + r.stderr)
                self.assertIn(stderr, r.stderr)
                self.assertEqual(harness.differences(before, harness.snapshot(outside)), [])
                self.assertEqual(os.path.islink(os.path.join(place, "out", link)), result is None)
                if result:
                    self.assertEqual(harness.read_text(os.path.join(place, "out", *result[:-1])), result[-1])


if __name__ == "__main__":
    ZEP = sys.argv.pop(1)
    unittest.main(verbosity=2)
