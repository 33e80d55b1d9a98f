"""End-to-end tests: archives and installers made by zep, extracted by zep,
by the installer stub built natively, and by the Windows stub under Wine."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import fixture_media
import fixture_tree
import harness

TOOLS = None
class Runner:
    """One way of extracting an archive: zep, the native stub, or the stub under Wine."""

    def __init__(self, kind):
        self.kind = kind

    def extract(self, test, archive, dest):
        """Extracts an archive made by zep create; installers are the stub with the archive behind it."""
        if self.kind == "zep":
            result = TOOLS.run_zep("extract", "-q", "-o", dest, archive)
            return result.returncode, result.stderr
        stub = TOOLS.native_stub if self.kind == "native" else TOOLS.wine_stub
        installer = os.path.join(harness.scratch(test), "setup.exe")
        with open(installer, "wb") as out:
            for part in (stub, archive):
                with open(part, "rb") as f:
                    shutil.copyfileobj(f, out)
        return TOOLS.run_installer(installer, dest, self.kind == "wine")


def runners():
    kinds = ["zep", "native"] + (["wine"] if TOOLS.wine_stub else [])
    return [Runner(k) for k in kinds]


class RoundTrip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="zep-tree-")
        cls.tree = os.path.join(cls.work, "tree")
        os.makedirs(cls.tree)
        fixture_tree.build_tree(cls.tree)
        cls.expected = harness.snapshot(cls.tree)

    @classmethod
    def tearDownClass(cls):
        harness.remove_tree(cls.work)

    def test_payload_tree_extracts_byte_for_byte(self):
        self.assertGreater(len(self.expected), 2000)
        # -m3 and -m5 pick PPMd for the text files and LZ for the rest; the
        # solid PPMd stream restarts its 1 MB model several times.
        for options in (["-m0"], ["-m1"], ["-m3", "--solid"], ["-m5"],
                        ["-m5", "--solid", "--method", "ppmd", "--ppm-order", "16", "--ppm-memory", "1"]):
            archive = os.path.join(harness.scratch(self), "tree.zep")
            result = TOOLS.run_zep("create", "-q", *options, archive, "-C", self.tree, ".")
            self.assertEqual(result.returncode, 0, result.stderr)
            for runner in runners():
                with self.subTest(options=options, runner=runner.kind):
                    dest = os.path.join(harness.scratch(self), "out")
                    code, log = runner.extract(self, archive, dest)
                    self.assertEqual(code, 0, log[-2000:])
                    self.assertEqual(harness.differences(self.expected, harness.snapshot(dest)), [])


class FilteredPayload(unittest.TestCase):
    """PE, image, sound and table files go through their filters and come
    back byte for byte, in plain and solid archives."""

    def test_filtered_files_extract_byte_for_byte(self):
        import random
        rng = random.Random(10)
        source = os.path.join(harness.scratch(self), "media")
        for name, data in [("app.exe", fixture_media.pe_image(rng, 400000)),
                           ("code.bin", fixture_media.pe_image(rng, 100000)[0x400:]),
                           ("picture.bmp", fixture_media.bmp_image(rng, 301, 200)),
                           ("sound.wav", fixture_media.wav_sound(rng, 60000)),
                           ("table.dat", fixture_media.table_records(rng, 20000))]:
            harness.write(os.path.join(source, name), data)
        expected = harness.snapshot(source)
        for options in (["-m5"], ["-m3", "--solid"]):
            archive = os.path.join(harness.scratch(self), "media.zep")
            plain = os.path.join(harness.scratch(self), "plain.zep")
            for out, extra in ((archive, []), (plain, ["--no-filters"])):
                result = TOOLS.run_zep("create", "-q", *options, *extra, out, "-C", source, ".")
                self.assertEqual(result.returncode, 0, result.stderr)
            self.assertLess(os.path.getsize(archive), os.path.getsize(plain) * 0.92)
            for runner in runners():
                with self.subTest(options=options, runner=runner.kind):
                    dest = os.path.join(harness.scratch(self), "out")
                    code, log = runner.extract(self, archive, dest)
                    self.assertEqual(code, 0, log[-2000:])
                    self.assertEqual(harness.differences(expected, harness.snapshot(dest)), [])


def damage_cases():
    """Each case: name, how to damage the archive bytes, expected exit code,
    expected message (native runs), files that must exist afterwards, files that must not."""

    def flip_data_of_b(data):
        block = next(b for b in harness.blocks(data) if b.name == b"b.txt")
        data[block.data_offset + 3] ^= 0x55

    def cut_inside_last_data(data):
        block = [b for b in harness.blocks(data) if b.is_file][-1]
        del data[block.data_offset + 5:]

    def announce_more_than_file_holds(data):
        # The last block before the end, a folder, claims data the file does not hold.
        found = harness.blocks(data)
        folder = found[-2]
        assert folder.flags & 0x00E0 == 0x00E0
        del data[found[-1].offset:]
        data[folder.offset + 7:folder.offset + 11] = (1000).to_bytes(4, "little")
        harness.fix_header_crc(data, folder)

    def break_header_of_b(data):
        block = next(b for b in harness.blocks(data) if b.name == b"b.txt")
        data[block.name_offset + len(block.name) - 1] ^= 0x01  # b.txt becomes b.txu, the CRC no longer fits

    def unknown_type_for_b(data):
        block = next(b for b in harness.blocks(data) if b.name == b"b.txt")
        data[block.offset + 2] ^= 0xFF  # a file header no more, and its CRC no longer fits

    def cut_before_c(data):
        block = next(b for b in harness.blocks(data) if b.name == b"c.txt")
        del data[block.offset:]

    def b_declares_more(data):
        block = next(b for b in harness.blocks(data) if b.name == b"b.txt")
        size = int.from_bytes(data[block.offset + 11:block.offset + 15], "little")
        data[block.offset + 11:block.offset + 15] = (size * 100).to_bytes(4, "little")
        harness.fix_header_crc(data, block)

    return [
        ("flipped data byte", flip_data_of_b, 3, "CRC failed in b.txt", ["a.txt", "c.txt"], ["b.txt"]),
        ("flipped block type", unknown_type_for_b, 3, 'The file "???" header is corrupt', ["a.txt", "c.txt"],
         ["b.txt"]),
        ("cut at a block boundary", cut_before_c, 1, "Unexpected end of archive", ["a.txt", "b.txt"], ["c.txt"]),
        ("declared size beyond the data", b_declares_more, 3, "CRC failed in b.txt", ["a.txt", "c.txt"], ["b.txt"]),
        ("data cut short", cut_inside_last_data, 3, "CRC failed in c.txt", ["a.txt", "b.txt"], ["c.txt"]),
        ("last block announces more", announce_more_than_file_holds, 1, "Unexpected end of archive",
         ["a.txt", "b.txt", "c.txt"], []),
        ("damaged file header", break_header_of_b, 3, 'The file "b.txu" header is corrupt',
         ["a.txt", "c.txt", "b.txu"], ["b.txt"]),
    ]


class Damage(unittest.TestCase):
    def make_source(self):
        source = os.path.join(harness.scratch(self), "src")
        for name, text in [("a.txt", "first file\n" * 50), ("b.txt", "second file\n" * 80),
                           ("c.txt", "third file\n" * 60)]:
            harness.write(os.path.join(source, name), text)
        os.makedirs(os.path.join(source, "z-folder"))
        return source

    def damaged_copy(self, path, damage):
        with open(path, "rb") as f:
            data = bytearray(f.read())
        damage(data)
        damaged = path + ".damaged" + os.path.splitext(path)[1]
        with open(damaged, "wb") as f:
            f.write(data)
        os.chmod(damaged, 0o755)
        return damaged

    def check(self, dest, present, absent):
        for name in present:
            self.assertTrue(os.path.isfile(os.path.join(dest, name)), name + " should be there")
        for name in absent:
            self.assertFalse(os.path.exists(os.path.join(dest, name)), name + " should be gone")

    def test_damaged_archives_report_and_keep_the_rest(self):
        source = self.make_source()
        for name, damage, code, message, present, absent in damage_cases():
            for runner in runners():
                with self.subTest(case=name, runner=runner.kind):
                    work = harness.scratch(self)
                    dest = os.path.join(work, "out")
                    if runner.kind == "zep":
                        archive = os.path.join(work, "data.zep")
                        result = TOOLS.run_zep("create", "-q", "-m0", archive, "-C", source, ".")
                        self.assertEqual(result.returncode, 0, result.stderr)
                        result = TOOLS.run_zep("extract", "-q", "-o", dest, self.damaged_copy(archive, damage))
                        got, log = result.returncode, result.stderr
                    else:
                        stub = TOOLS.native_stub if runner.kind == "native" else TOOLS.wine_stub
                        installer = TOOLS.make_installer(os.path.join(work, "setup.exe"), source, stub, "-m0")
                        got, log = TOOLS.run_installer(self.damaged_copy(installer, damage), dest,
                                                       runner.kind == "wine")
                    self.assertEqual(got, code, log)
                    if runner.kind != "wine":  # the Windows stub logs to the debugger only
                        # zep starts the installer's messages in lower case
                        self.assertIn(message.lower() if runner.kind == "zep" else message,
                                      log.lower() if runner.kind == "zep" else log)
                    self.check(dest, present, absent)

    def test_stubs_carry_no_copy_of_the_signature(self):
        for stub in filter(None, [TOOLS.native_stub, TOOLS.wine_stub]):
            with open(stub, "rb") as f:
                self.assertEqual(f.read().find(harness.SIGNATURE[:6]), -1, stub)

    def test_not_an_archive(self):
        work = harness.scratch(self)
        fake = os.path.join(work, "fake.zep")
        harness.write(fake, b"MZ" + bytes(5000))
        result = TOOLS.run_zep("extract", "-o", os.path.join(work, "out"), fake)
        self.assertEqual(result.returncode, 1, result.stderr)
        for runner in runners():
            if runner.kind == "zep":
                continue
            with self.subTest(runner=runner.kind):
                stub = TOOLS.native_stub if runner.kind == "native" else TOOLS.wine_stub
                bare = os.path.join(work, "bare-%s.exe" % runner.kind)
                shutil.copy(stub, bare)
                code, log = TOOLS.run_installer(bare, os.path.join(work, runner.kind), runner.kind == "wine")
                self.assertEqual(code, 1, log)

    def test_no_window_system_is_never_a_success(self):
        # A display that is not there: the dialog cannot be made, nothing is
        # extracted, and the exit code must say so.
        if not TOOLS.wine_run:
            self.skipTest("no Wine")
        work = harness.scratch(self)
        harness.write(os.path.join(work, "src", "a.txt"), "payload\n")
        installer = os.path.join(work, "setup.exe")
        r = TOOLS.run_zep("sfx", "-q", "--stub", TOOLS.wine_stub, "-o", installer, "-C", os.path.join(work, "src"), ".")
        self.assertEqual(r.returncode, 0, r.stderr)
        dest = os.path.join(work, "dest")
        os.makedirs(dest)
        env = dict(os.environ, DISPLAY=":7999")
        r = subprocess.run([TOOLS.wine_run, installer, "-s"], cwd=dest, env=env, capture_output=True, timeout=600)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertEqual(os.listdir(dest), [])


class Encryption(unittest.TestCase):
    PASSWORDS = ["secret", "p\u00e4ssw\u00f6rd \u00fcn\u00efc\u00f6d\u00e9 \u65e5\u672c",
                 "a long password of forty characters!!!!", "x" * 60]

    def make_source(self):
        source = os.path.join(harness.scratch(self), "src")
        harness.write(os.path.join(source, "a.txt"), "first file\n" * 300)
        harness.write(os.path.join(source, "docs", "r\u00e9sum\u00e9.txt"), "second file\n" * 7)
        harness.write(os.path.join(source, "empty.txt"), "")
        return source

    def pack(self, work, source, password, *options, name="secret.zep"):
        secret = os.path.join(work, "password.txt")
        harness.write(secret, password + "\n")
        archive = os.path.join(work, name)
        result = TOOLS.run_zep("create", "-q", "-y", "--password-file", secret, *options, archive, "-C", source, ".")
        self.assertEqual(result.returncode, 0, result.stderr)
        return archive

    def extract(self, work, archive, password):
        secret = os.path.join(work, "given.txt")
        harness.write(secret, password + "\n")
        dest = os.path.join(work, "out-" + os.path.basename(archive))
        result = TOOLS.run_zep("extract", "-q", "--password-file", secret, "-o", dest, archive)
        return result, dest

    def test_round_trips(self):
        source = self.make_source()
        expected = harness.snapshot(source)
        layouts = [["-m0"], ["-m3"], ["-m0", "--legacy-key-derivation"], ["-m3", "--encrypt-headers"],
                   ["-m0", "--encrypt-headers", "--legacy-key-derivation"], ["-m2", "--solid", "--encrypt-headers"]]
        for password in self.PASSWORDS:
            for options in layouts:
                with self.subTest(password=password, options=options):
                    work = harness.scratch(self)
                    archive = self.pack(work, source, password, *options)
                    with open(archive, "rb") as f:
                        self.assertNotIn(b"first file", f.read())
                    result, dest = self.extract(work, archive, password)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(harness.differences(expected, harness.snapshot(dest)), [])

    def test_wrong_password(self):
        source = self.make_source()
        work = harness.scratch(self)
        data_only = self.pack(work, source, "right", "-m0", name="data.zep")
        headers = self.pack(work, source, "right", "-m0", "--encrypt-headers", name="headers.zep")
        result, dest = self.extract(work, data_only, "wrong")
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertIn("CRC failed in the encrypted file a.txt (wrong password ?)", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(dest, "a.txt")))
        result, dest = self.extract(work, headers, "wrong")
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertIn("CRC failed in the encrypted file %s (wrong password ?)" % headers, result.stderr)
        self.assertEqual(os.listdir(dest) if os.path.isdir(dest) else [], [])

    def test_installer_without_a_password_extracts_nothing(self):
        source = self.make_source()
        cases = [(["--password-file"], 1), (["--password-file", "--encrypt-headers"], 255)]
        for runner in runners():
            if runner.kind == "zep":
                continue
            stub = TOOLS.native_stub if runner.kind == "native" else TOOLS.wine_stub
            for options, code in cases:
                with self.subTest(runner=runner.kind, options=options):
                    work = harness.scratch(self)
                    secret = os.path.join(work, "password.txt")
                    harness.write(secret, "right\n")
                    installer = TOOLS.make_installer(os.path.join(work, "setup.exe"), source, stub,
                                                     options[0], secret, *options[1:])
                    dest = os.path.join(work, "out")
                    got, log = TOOLS.run_installer(installer, dest, runner.kind == "wine")
                    self.assertEqual(got, code, log)
                    self.assertEqual(os.listdir(dest), [])


def stub_runners():
    return [r for r in runners() if r.kind != "zep"]


class HostileFileSystem(unittest.TestCase):
    def make_source(self):
        source = os.path.join(harness.scratch(self), "src")
        harness.write(os.path.join(source, "a.txt"), "first file\n")
        harness.write(os.path.join(source, "docs", "b.txt"), "second file\n")
        return source

    def test_folder_link_in_the_destination_is_never_gone_through(self):
        source = self.make_source()
        for runner in stub_runners():
            with self.subTest(runner=runner.kind):
                work = harness.scratch(self)
                stub = TOOLS.native_stub if runner.kind == "native" else TOOLS.wine_stub
                installer = TOOLS.make_installer(os.path.join(work, "setup.exe"), source, stub)
                dest, outside = os.path.join(work, "out"), os.path.join(work, "outside")
                os.makedirs(dest)
                os.makedirs(outside)
                os.symlink(outside, os.path.join(dest, "docs"))
                code, log = TOOLS.run_installer(installer, dest, runner.kind == "wine", "-s")
                self.assertEqual(code, 9, log)
                if runner.kind != "wine":  # the Windows stub logs to the debugger only
                    self.assertIn("Cannot create docs\\b.txt", log)
                self.assertEqual(os.listdir(outside), [])
                self.assertTrue(os.path.islink(os.path.join(dest, "docs")))
                self.assertEqual(harness.read_text(os.path.join(dest, "a.txt")), "first file\n")

    def test_installer_in_a_folder_outside_the_ansi_code_page_opens_itself(self):
        source = self.make_source()
        expected = harness.snapshot(source)
        for runner in stub_runners():
            with self.subTest(runner=runner.kind):
                work = harness.scratch(self)
                folder = os.path.join(work, "\u65e5\u672c\u8a9e \u30d5\u30a9\u30eb\u30c0")
                os.makedirs(folder)
                stub = TOOLS.native_stub if runner.kind == "native" else TOOLS.wine_stub
                installer = TOOLS.make_installer(
                    os.path.join(folder, "\u30bb\u30c3\u30c8\u30a2\u30c3\u30d7.exe"), source, stub)
                dest = os.path.join(work, "out")
                code, log = TOOLS.run_installer(installer, dest, runner.kind == "wine", "-s")
                self.assertEqual(code, 0, log)
                self.assertEqual(harness.differences(expected, harness.snapshot(dest)), [])


def main():
    global TOOLS
    TOOLS, argv = harness.tools_from_arguments(sys.argv)
    os.environ["TZ"] = "UTC"
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
