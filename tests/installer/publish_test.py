"""What a publisher does after packing: zep sfx checks the stub it is given
or finds by itself, makes the installer's icon, side picture and version
texts its own, and the installer is signed afterwards. Read back natively
with zep and, under Wine, with Windows' own calls and by installing."""

import os
import shutil
import struct
import subprocess
import sys
import unittest

import harness

TOOLS = None
EXIT_USAGE = 2


def icon_file(sizes):
    """An .ico of 32-bit images; the larger ones outgrow the stub's resource section."""
    images = []
    for n in sizes:
        header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
        images.append(header + bytes([0x20, 0x40, 0x80, 0xFF]) * (n * n) + bytes(((n + 31) // 32) * 4 * n))
    out, offset = struct.pack("<HHH", 0, 1, len(images)), 6 + 16 * len(images)
    for n, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def bmp_file(width, height):
    row = (width * 3 + 3) // 4 * 4
    pixels = bytes(row * height)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 54) + info + pixels


def pe_checksum(data):
    """The checksum of a PE file's optional header, over the whole file, and where it is kept."""
    at = struct.unpack_from("<I", data, 0x3C)[0] + 24 + 64
    padded = data[:at] + bytes(4) + data[at + 4:] + bytes(len(data) % 2)
    total = 0
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return (total & 0xFFFF) + (total >> 16) + len(data), at


class Publishing(unittest.TestCase):
    def setUp(self):
        self.work = harness.scratch(self)
        self.src = os.path.join(self.work, "src")
        harness.write(os.path.join(self.src, "app", "app.exe"), os.urandom(70_000))
        harness.write(os.path.join(self.src, "readme.txt"), "read me\n" * 500)
        self.expected = harness.snapshot(self.src)

    def zep(self, *args, env=None):
        return TOOLS.run_zep(*args, cwd=self.work, env=env)

    def sfx(self, out, *options, env=None):
        return self.zep("sfx", "-q", "-y", "-o", out, *options, "-C", "src", ".", env=env)

    def need_windows_stub(self):
        if not TOOLS.wine_stub:
            self.skipTest("no cross-built stub")

    def path(self, name):
        return os.path.join(self.work, name)

    def test_stubs_that_are_not_ours_or_not_fresh_are_refused(self):
        self.need_windows_stub()
        with open(TOOLS.wine_stub, "rb") as f:
            stub = f.read()
        ours = "Zepora SFX".encode("utf-16-le")
        self.assertIn(ours, stub)
        harness.write(self.path("text.txt"), "setup\n")
        harness.write(self.path("foreign.exe"), stub.replace(ours, "Other Prog".encode("utf-16-le")))
        harness.write(self.path("appended.exe"), stub + b"\0" * 100)
        pe = struct.unpack_from("<I", stub, 0x3C)[0]
        console = bytearray(stub)
        struct.pack_into("<H", console, pe + 24 + 68, 3)
        harness.write(self.path("console.exe"), bytes(console))
        self.assertEqual(self.sfx("installer.exe", "--stub", TOOLS.wine_stub).returncode, 0)
        translated = self.path("translated.exe")
        harness.write(translated, stub + b"***messages**\n28968711=\"Zu\"\n\0")
        self.assertEqual(self.sfx("translated-setup.exe", "--stub", translated).returncode, 0)
        key, cert = self.certificate()
        signed = self.path("signed-stub.exe")
        self.sign(TOOLS.wine_stub, signed, key, cert)
        cases = [("text.txt", "not a Windows program"), ("foreign.exe", "not a Zepora installer stub"),
                 ("appended.exe", "data appended"), ("console.exe", "not a Windows GUI program"),
                 ("installer.exe", "already holds an archive"), ("signed-stub.exe", "is signed")]
        for name, message in cases:
            with self.subTest(stub=name):
                r = self.sfx("out.exe", "--stub", self.path(name))
                self.assertEqual(r.returncode, EXIT_USAGE, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(self.path("out.exe")))

    def test_stub_is_found_beside_zep_installed_or_in_the_build_tree(self):
        self.need_windows_stub()
        env = {k: v for k, v in os.environ.items() if k != "ZEP_STUB"}
        beside = self.path("beside")
        installed = self.path("prefix")
        os.makedirs(beside)
        os.makedirs(os.path.join(installed, "bin"))
        os.makedirs(os.path.join(installed, "lib", "zepora"))
        shutil.copy(TOOLS.zep, beside)
        shutil.copy(TOOLS.wine_stub, os.path.join(beside, "zepsfx.exe"))
        shutil.copy(TOOLS.zep, os.path.join(installed, "bin"))
        shutil.copy(TOOLS.wine_stub, os.path.join(installed, "lib", "zepora", "zepsfx.exe"))
        cases = [(os.path.join(beside, "zep"), "beside zep"),
                 (os.path.join(installed, "bin", "zep"), "installed with zep")]
        for zep, where in cases:
            with self.subTest(where=where):
                r = subprocess.run([zep, "sfx", "-v", "-q", "-y", "-o", "setup.exe", "-C", "src", "."], cwd=self.work,
                                   env=env, capture_output=True, text=True, timeout=600)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(where, r.stderr)
        r = self.zep("sfx", "-v", "-q", "-y", "-o", "setup.exe", "-C", "src", ".", env=env)
        if r.returncode == 0:
            self.assertIn("in the build tree", r.stderr)
        else:
            self.assertEqual(r.returncode, EXIT_USAGE)
            self.assertIn("--stub", r.stderr)

    def test_bad_resource_options_are_refused(self):
        self.need_windows_stub()
        harness.write(self.path("bad.ico"), b"not an icon")
        harness.write(self.path("bad.bmp"), b"GIF89a" + bytes(60))
        cases = [(["--icon", "bad.ico"], "not an icon file"), (["--picture", "bad.bmp"], "not a BMP picture"),
                 (["--icon", "missing.ico"], "cannot read"), (["--version-info", "Colour=blue"], "KEY=VALUE"),
                 (["--version-info", "FileVersion=beta"], "four numbers"),
                 (["--stub", TOOLS.native_stub, "--version-info", "ProductName=x"], "need a Windows stub")]
        for options, message in cases:
            with self.subTest(options=options):
                stub = [] if "--stub" in options else ["--stub", TOOLS.wine_stub]
                r = self.sfx("out.exe", *stub, *options)
                self.assertEqual(r.returncode, EXIT_USAGE, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(self.path("out.exe")))

    def test_installer_checksum_covers_the_whole_file(self):
        self.need_windows_stub()
        cases = [("plain.exe", []), ("named.exe", ["--version-info", "ProductName=Example App"]),
                 ("split.exe", ["--volume-size", "300k", "-m0"])]
        for name, options in cases:
            with self.subTest(options=options):
                r = self.sfx(name, "--stub", TOOLS.wine_stub, *options)
                self.assertEqual(r.returncode, 0, r.stderr)
                first = name.replace(".exe", ".part1.exe") if "--volume-size" in options else name
                with open(self.path(first), "rb") as f:
                    data = f.read()
                self.assertGreater(len(data), os.path.getsize(TOOLS.wine_stub))
                expected, at = pe_checksum(data)
                self.assertEqual(struct.unpack_from("<I", data, at)[0], expected)

    def probe(self, program):
        probe = os.path.join(os.path.dirname(TOOLS.wine_stub), "..", "..", "tests", "installer", "resource_probe.exe")
        r = subprocess.run([TOOLS.wine_run, probe, harness.wine_path(program)], capture_output=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.decode("utf-8", "replace")

    def install(self, installer):
        dest = self.path("installed-" + os.path.basename(installer))
        code, log = TOOLS.run_installer(installer, dest, True, "-s")
        self.assertEqual(code, 0, log[-2000:])
        self.assertEqual(harness.differences(self.expected, harness.snapshot(dest)), [])

    def test_icon_picture_and_version_reach_windows_and_the_installer_still_installs(self):
        if not TOOLS.wine_run:
            self.skipTest("no Wine")
        harness.write(self.path("app.ico"), icon_file([16, 48, 128]))
        harness.write(self.path("side.bmp"), bmp_file(92, 300))
        r = self.sfx("setup.exe", "--stub", TOOLS.wine_stub, "--icon", "app.ico", "--picture", "side.bmp",
                     "--version-info", "ProductName=Example App", "--version-info", "FileVersion=3.4.5 beta",
                     "--version-info", "CompanyName=Example Ltd")
        self.assertEqual(r.returncode, 0, r.stderr)
        report = self.probe(self.path("setup.exe"))
        for line in ["ProductName=Example App", "FileVersion=3.4.5 beta", "CompanyName=Example Ltd",
                     "fixed=3.4.5.0", "loaded=1", "picture=92x300"]:
            self.assertIn(line, report)
        # Windows' 32x32 pick is one of the given images: 40-byte header, pixels and mask.
        picked = [int(w.split("=")[1]) for w in report.split() if w.startswith("bytes=")]
        self.assertEqual(len(picked), 1, report)
        self.assertIn(picked[0], [40 + n * n * 4 + (n + 31) // 32 * 4 * n for n in (16, 48, 128)])
        self.assertEqual(self.zep("test", "-q", "setup.exe").returncode, 0)
        self.install(self.path("setup.exe"))

    def certificate(self):
        key, cert = self.path("key.pem"), self.path("cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=Zepora test publisher"], check=True, capture_output=True)
        return key, cert

    def sign(self, program, signed, key, cert):
        r = subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-n", "Example App",
                            "-in", program, "-out", signed], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_signed_installer_verifies_and_installs(self):
        if not TOOLS.wine_run:
            self.skipTest("no Wine")
        r = self.sfx("setup.exe", "--stub", TOOLS.wine_stub, "--version-info", "ProductName=Example App")
        self.assertEqual(r.returncode, 0, r.stderr)
        key, cert = self.certificate()
        signed = self.path("signed.exe")
        self.sign(self.path("setup.exe"), signed, key, cert)
        r = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", signed], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("Signature verification: ok", r.stdout)
        self.assertEqual(self.zep("test", "-q", "signed.exe").returncode, 0)
        self.install(signed)


if __name__ == "__main__":
    TOOLS, unittest_argv = harness.tools_from_arguments(sys.argv)
    unittest.main(argv=unittest_argv, verbosity=2)
