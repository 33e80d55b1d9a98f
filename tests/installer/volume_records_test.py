"""Installers split into volumes, and NTFS streams and security records, run
by the native stub and by the Windows stub under Wine."""

import os
import random
import sys
import unittest

import harness

TOOLS = None


def stubs():
    kinds = [("native", TOOLS.native_stub)]
    if TOOLS.wine_stub:
        kinds.append(("wine", TOOLS.wine_stub))
    return kinds


def make_tree(root):
    rng = random.Random(11)
    harness.write(os.path.join(root, "data", "noise.bin"), bytes(rng.getrandbits(8) for _ in range(400_000)))
    harness.write(os.path.join(root, "readme.txt"), "".join("line %d\r\n" % i for i in range(30_000)))
    harness.write(os.path.join(root, "data", "small.txt"), "small\r\n")


# A self-relative security descriptor: revision 1, owner and group Everyone
# (S-1-1-0), no DACL.
EVERYONE = bytes([1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0])
DESCRIPTOR = bytes([1, 0, 0x00, 0x80]) + (20).to_bytes(4, "little") + (32).to_bytes(4, "little") + bytes(8) + \
    EVERYONE + EVERYONE


class SplitInstaller(unittest.TestCase):
    def setUp(self):
        self.work = harness.scratch(self)
        self.src = os.path.join(self.work, "src")
        make_tree(self.src)
        self.expected = harness.snapshot(self.src)

    def installer(self, stub, *options):
        """A three-volume installer in its own folder: the first volume's path and all names."""
        folder = harness.scratch(self)
        r = TOOLS.run_zep("sfx", "-q", "--stub", stub, "--volume-size", str(os.path.getsize(stub) + 200_000),
                          *options, "-o", os.path.join(folder, "setup.exe"), "-C", self.src, ".")
        self.assertEqual(r.returncode, 0, r.stderr)
        return folder, sorted(os.listdir(folder))

    def test_three_volumes_extract_identically(self):
        layouts = [(["-m0"], "setup.part1.exe"), (["-m0", "--old-volume-names"], "setup.exe"),
                   (["-m3", "--solid"], "setup.part1.exe")]
        for kind, stub in stubs():
            for options, first in layouts:
                with self.subTest(stub=kind, options=options):
                    folder, names = self.installer(stub, *options)
                    self.assertGreaterEqual(len(names), 2 if "--solid" in options else 3, names)
                    dest = os.path.join(harness.scratch(self), "out")
                    code, log = TOOLS.run_installer(os.path.join(folder, first), dest, kind == "wine")
                    self.assertEqual(code, 0, log[-2000:])
                    self.assertEqual(harness.differences(self.expected, harness.snapshot(dest), False), [])

    def test_a_missing_second_volume_leaves_no_file_as_whole(self):
        for kind, stub in stubs():
            with self.subTest(stub=kind):
                folder, names = self.installer(stub, "-m0")
                os.rename(os.path.join(folder, "setup.part2.zep"), os.path.join(folder, "elsewhere.zep"))
                dest = os.path.join(harness.scratch(self), "out")
                code, log = TOOLS.run_installer(os.path.join(folder, "setup.part1.exe"), dest, kind == "wine")
                # The native stub cannot ask: the cut file fails its CRC. Under
                # Wine the driver cancels the prompt, which is the user's stop.
                self.assertEqual(code, 3 if kind == "native" else 255, log[-2000:])
                if kind == "native":
                    self.assertIn("The required volume is absent", log)
                self.assertFalse(os.path.exists(os.path.join(dest, "data", "noise.bin")))


class NtfsRecords(unittest.TestCase):
    """Streams and security need NTFS: natively they are passed by. Wine keeps
    a stream as a file named after it beside its file, and takes security
    descriptors without keeping them; what fails gives the documented codes."""

    def run_with(self, kind, stub, options, prepare=None):
        work = harness.scratch(self)
        src = os.path.join(work, "src")
        harness.write(os.path.join(src, "a.txt"), "alpha\r\n")
        harness.write(os.path.join(work, "stream.bin"), b"stream contents")
        harness.write(os.path.join(work, "sd.bin"), DESCRIPTOR)
        harness.write(os.path.join(work, "bad.bin"), bytes(range(1, 41)))
        installer = os.path.join(work, "setup.exe")
        r = TOOLS.run_zep("sfx", "-q", "--stub", stub, *options, "-o", installer, "-C", src, ".", cwd=work)
        self.assertEqual(r.returncode, 0, r.stderr)
        dest = os.path.join(work, "out")
        os.makedirs(dest)
        if prepare:
            prepare(dest)
        code, log = TOOLS.run_installer(installer, dest, kind == "wine")
        with open(os.path.join(dest, "a.txt"), "rb") as f:
            self.assertEqual(f.read(), b"alpha\r\n")
        return code, log, dest

    def test_streams_and_security(self):
        def stream_place_taken(dest):
            os.makedirs(os.path.join(dest, "a.txt:info"))

        stream = ["--stream", "a.txt:info=stream.bin"]
        cases = [
            # options, preparation, exit code under Wine, stream contents expected there
            (stream, None, 0, b"stream contents"),
            (stream, stream_place_taken, 9, None),
            (["--acl", "a.txt=sd.bin"], None, 0, None),
            (["--acl", "a.txt=bad.bin"], None, 1, None),
        ]
        for kind, stub in stubs():
            for options, prepare, wine_code, contents in cases:
                with self.subTest(stub=kind, options=options, prepared=prepare is not None):
                    code, log, dest = self.run_with(kind, stub, options, prepare)
                    self.assertEqual(code, 0 if kind == "native" else wine_code, log[-2000:])
                    if kind == "wine" and contents:
                        with open(os.path.join(dest, "a.txt:info"), "rb") as f:
                            self.assertEqual(f.read(), contents)
                    if kind == "native":
                        self.assertEqual(sorted(os.listdir(dest)), ["a.txt"] if not prepare else ["a.txt", "a.txt:info"])


def main():
    global TOOLS
    TOOLS, argv = harness.tools_from_arguments(sys.argv)
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
