"""The installer's dialogs under Wine on a virtual display: each scenario
builds an installer with zep sfx, drives its windows through the cross-built
window driver as a user would, and checks what the user saw (titles,
controls, texts, the log) and what the run left behind (files, exit code)."""

import collections
import getpass
import os
import random
import shutil
import subprocess
import sys
import unittest
import zlib

import harness

TOOLS = None
TITLE = "Dialog test"
SCRIPT = "Title=%s\nText=Welcome to <b>the product</b>\n" % TITLE
NEW = {"a.txt": "new a\n", "docs/b.txt": "new b\n"}
EXIT_CRC, EXIT_BREAK = 3, 255


def translation_key(kind, context, text):
    return "%08x" % zlib.crc32((kind + context + text).encode())


def controls(log):
    """The controls of each dump in the driver's log: a list of {id: (class, text, enabled, visible)}."""
    dumps = []
    for line in log.splitlines():
        if line.startswith("window "):
            dumps.append({})
        elif line.startswith("control ") and dumps:
            kind, ident, rest = line[len("control "):].split("|", 2)
            text, enabled, visible = rest.rsplit("|", 2)
            dumps[-1][int(ident)] = (kind, text, enabled == "1", visible == "1")
    return dumps


def texts_read(log, ident):
    """What the driver's "text" steps read from control ident, in order."""
    prefix = "text %d=" % ident
    return [line[len(prefix):] for line in log.splitlines() if line.startswith(prefix)]


Box = collections.namedtuple("Box", "ident kind style left top right bottom text_width text_height visible")
SS_TYPE, SS_ETCHEDHORZ, SS_ELLIPSES = 0x1F, 0x10, 0xC000
TEXT_STATICS = (0x0, 0x1, 0x2, 0xC)  # left, centred, right, left without wrapping
BS_TYPE, BS_GROUPBOX = 0xF, 0x7


def geometries(log):
    """What each "geometry" step measured: (client width, client height, DPI, {id: Box})."""
    found = []
    for line in log.splitlines():
        if line.startswith("client "):
            found.append(tuple(int(v) for v in line[len("client "):].split("|")) + ({},))
        elif line.startswith("box ") and found:
            ident, kind, style, *numbers = line[len("box "):].split("|")
            box = Box(int(ident), kind, int(style, 16), *(int(v) for v in numbers[:6]), numbers[6] == "1")
            found[-1][3][box.ident if box.ident > 0 else -len(found[-1][3]) - 1] = box
    return found


def is_frame(box):
    """A group box or an etched line: drawn around or across other controls."""
    return (box.kind == "Button" and box.style & BS_TYPE == BS_GROUPBOX) or \
        (box.kind == "Static" and box.style & SS_TYPE == SS_ETCHEDHORZ)


def layout_faults(width, height, boxes):
    """Controls outside the client area, overlapping, or too small for their text."""
    faults = []
    shown = [b for b in boxes.values() if b.visible and not is_frame(b)]
    for b in shown:
        if b.left < 0 or b.top < 0 or b.right > width or b.bottom > height:
            faults.append("outside: %s" % (b,))
        room_w, room_h = b.right - b.left, b.bottom - b.top
        if b.kind == "Static" and b.style & SS_TYPE in TEXT_STATICS and not b.style & SS_ELLIPSES:
            lines = max(1, room_h // max(1, b.text_height))
            if b.text_width > room_w * lines or b.text_height > room_h:
                faults.append("text cut: %s" % (b,))
        elif b.kind == "Button" and (b.text_width + 4 > room_w or b.text_height > room_h):
            faults.append("text cut: %s" % (b,))
    # Controls that touch in the template may share a pixel once rounded.
    for i, a in enumerate(shown):
        for b in shown[i + 1:]:
            if a.left + 1 < b.right and b.left + 1 < a.right and a.top + 1 < b.bottom and b.top + 1 < a.bottom:
                faults.append("overlap: %s and %s" % (a, b))
    return faults


def window_sizes(log):
    return [tuple(int(v) for v in line.rsplit("|", 2)[1:]) for line in log.splitlines() if line.startswith("window ")]


class Dialogs(unittest.TestCase):
    def setUp(self):
        if not TOOLS.wine_stub:
            self.skipTest("no cross-built stub")
        self.work = harness.scratch(self)
        self.dest = os.path.join(self.work, "out")

    def installer(self, script=SCRIPT, files=NEW, stub=None, options=(), damage=None):
        source = os.path.join(self.work, "src")
        shutil.rmtree(source, ignore_errors=True)
        for name, data in files.items():
            harness.write(os.path.join(source, name), data)
        extra = list(options)
        if script is not None:
            extra += ["--script", self.script_file(script)]
        installer = TOOLS.make_installer(os.path.join(self.work, "setup.exe"), source, stub or TOOLS.wine_stub,
                                         "-m0", *extra)
        if damage:
            with open(installer, "rb") as f:
                data = bytearray(f.read())
            block = next(b for b in harness.blocks(data) if b.name == damage.encode())
            data[block.data_offset + 2] ^= 0x55
            with open(installer, "wb") as f:
                f.write(data)
        return installer

    def script_file(self, script):
        path = os.path.join(self.work, "script.txt")
        harness.write(path, script)
        return path

    def run_steps(self, installer, steps, *args):
        return TOOLS.run_installer(installer, self.dest, True, *args, steps=steps)

    def content(self, name):
        path = os.path.join(self.dest, name)
        return harness.read_text(path) if os.path.exists(path) else None

    def test_interactive_install_shows_the_script_and_extracts(self):
        installer = self.installer(SCRIPT + "Path=.\\target\n")
        code, log = self.run_steps(installer, ["wait " + TITLE, "dump", "press 1", "gone"])
        self.assertEqual(code, 0, log)
        shown = controls(log)[0]
        self.assertIn("Welcome to the product", shown[103][1], log)
        # Without an HTML engine the text is the pane's own, and nothing covers it.
        self.assertTrue(shown[103][3], log)
        self.assertNotIn("ZepHtmlClassName", log)
        self.assertEqual(shown[101][1], "target")
        self.assertEqual((shown[1][1], shown[2][1]), ("Install", "Cancel"))
        self.assertEqual(harness.read_text(os.path.join(self.dest, "target", "docs", "b.txt")), "new b\n")

    def test_default_text_without_a_script(self):
        code, log = self.run_steps(self.installer(script=None),
                                   ["wait Zepora self-extracting archive", "dump", "press 1", "gone"])
        self.assertEqual(code, 0, log)
        self.assertIn("Press Install button to start extraction.", controls(log)[0][103][1])
        self.assertEqual(self.content("a.txt"), "new a\n")

    def test_cancel_before_install_extracts_nothing(self):
        code, log = self.run_steps(self.installer(), ["wait " + TITLE, "press 2", "gone"])
        self.assertEqual(code, EXIT_BREAK, log)
        self.assertEqual(os.listdir(self.dest), [])

    def test_cancel_during_extraction_stops_it(self):
        # Cancel queued right behind Install reaches the dialog from inside the
        # extraction, at its first message pump: the run stops before the
        # first file, and a run that extracted nothing ends with the warning.
        installer = self.installer(files={"big.bin": bytes(range(256)) * 4096, "z.txt": "last\n"})
        code, log = self.run_steps(installer, ["wait " + TITLE, "press 1", "press 2", "gone"])
        self.assertEqual(code, 1, log)
        self.assertEqual(os.listdir(self.dest), [], log)

    def test_license_decline_and_accept(self):
        script = SCRIPT + "License=Terms of use\n{\nYou agree to  everything.\n}\n"
        for answer, code, extracted in ((2, EXIT_BREAK, False), (1, 0, True)):
            with self.subTest(answer=answer):
                shutil.rmtree(self.dest, ignore_errors=True)
                steps = ["wait Terms of use", "dump", "press %d" % answer]
                if answer == 1:
                    steps += ["wait " + TITLE, "press 1", "gone"]
                got, log = self.run_steps(self.installer(script), steps)
                self.assertEqual(got, code, log)
                self.assertIn("You agree to everything.", controls(log)[0][101][1])
                self.assertNotIn("ZepHtmlClassName", log)
                self.assertEqual(self.content("a.txt") is not None, extracted, log)

    def test_password_prompt(self):
        secret = os.path.join(self.work, "password.txt")
        harness.write(secret, "right\n")
        installer = self.installer(options=["--password-file", secret])
        ask = ["wait " + TITLE, "press 1", "wait Enter password", "dump"]
        with self.subTest("wrong"):
            code, log = self.run_steps(installer, ask + [
                "set 101 wrong", "press 1", "wait Error", "press 1", "wait " + TITLE, "waittext 1 Close", "text 103",
                "press 1"])
            self.assertEqual(code, EXIT_CRC, log)
            self.assertIn("CRC failed in the encrypted file a.txt (wrong password ?)", log)
            self.assertEqual(controls(log)[0][101][0], "Edit")
        with self.subTest("right"):
            shutil.rmtree(self.dest)
            code, log = self.run_steps(installer, ask + ["set 101 right", "press 1", "gone"])
            self.assertEqual(code, 0, log)
            self.assertEqual(self.content("docs/b.txt"), "new b\n")
            self.assertNotIn("right", log.replace("set 101 right", ""))
        with self.subTest("cancel"):
            shutil.rmtree(self.dest)
            code, log = self.run_steps(installer, ask + ["press 2", "auto"])
            self.assertIn(code, (1, EXIT_BREAK), log)
            self.assertEqual(os.listdir(self.dest), [])

    def test_replace_prompt_answers(self):
        cases = [
            ("yes", ["press 108"], 0, {"a.txt": "new a\n"}),
            ("no", ["press 109"], 0, {"a.txt": "old a\n"}),
            ("yes to all", ["press 111"], 0, {"a.txt": "new a\n", "docs/b.txt": "new b\n"}),
            ("no to all", ["press 112"], 0, {"a.txt": "old a\n", "docs/b.txt": "old b\n"}),
            ("rename", ["press 110", "wait Rename", "set 102 renamed.txt", "press 1"], 0,
             {"a.txt": "old a\n", "renamed.txt": "new a\n"}),
            ("rename into a folder", ["press 110", "wait Rename", "set 102 sub\\moved.txt", "press 1"], 0,
             {"a.txt": "old a\n", "sub/moved.txt": "new a\n"}),
            ("rename cancelled asks again", ["press 110", "wait Rename", "press 2", "wait Confirm file replace",
                                             "press 109"], 0, {"a.txt": "old a\n"}),
            ("cancel", ["press 113"], EXIT_BREAK, {"a.txt": "old a\n"}),
        ]
        installer = self.installer(files={"a.txt": "new a\n", "docs/b.txt": "new b\n"})
        for name, answer, code, expected in cases:
            with self.subTest(name):
                shutil.rmtree(self.dest, ignore_errors=True)
                existing = ["a.txt", "docs/b.txt"] if "all" in name else ["a.txt"]
                for old in existing:
                    harness.write(os.path.join(self.dest, old), "old " + old[-5] + "\n")
                got, log = self.run_steps(installer, ["wait " + TITLE, "press 1", "wait Confirm file replace",
                                                      "dump"] + answer + ["auto"])
                self.assertEqual(got, code, log)
                self.assertIn("bytes", controls(log)[0][104][1])
                for file, text in expected.items():
                    self.assertEqual(self.content(file), text, (file, log))
                if name == "cancel":
                    self.assertEqual(sorted(os.listdir(self.dest)), ["a.txt"], log)

    def split_installer(self):
        """A two-volume installer whose second volume was moved away and renamed:
        (the first volume, the name it expects, where the second one is, the source)."""
        source = os.path.join(self.work, "split")
        harness.write(os.path.join(source, "data", "noise.bin"), random.Random(5).randbytes(300_000))
        harness.write(os.path.join(source, "readme.txt"), "".join("line %d\r\n" % i for i in range(3000)))
        folder = os.path.join(self.work, "volumes")
        os.makedirs(folder)
        r = TOOLS.run_zep("sfx", "-q", "--stub", TOOLS.wine_stub, "--script", self.script_file(SCRIPT), "-m0",
                          "--volume-size", str(os.path.getsize(TOOLS.wine_stub) + 200_000),
                          "-o", os.path.join(folder, "setup.exe"), "-C", source, ".")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(folder)), ["setup.part1.exe", "setup.part2.zep"])
        moved = os.path.join(self.work, "disk 2", "renamed.bin")
        os.makedirs(os.path.dirname(moved))
        os.rename(os.path.join(folder, "setup.part2.zep"), moved)
        return os.path.join(folder, "setup.part1.exe"), os.path.join(folder, "setup.part2.zep"), moved, source

    def test_next_volume_prompt(self):
        # The second of two volumes is not where the first expects it: the user
        # types its new name, finds it through Browse, or cancels.
        first, expected, moved, source = self.split_installer()
        prompt = ["wait " + TITLE, "press 1", "wait Next volume is required", "dump"]
        cases = [
            ("typed", ["set 101 " + harness.wine_path(moved), "press 1", "wait " + TITLE, "gone"], 0),
            ("browsed", ["press 102", "wait Next volume", "set 1148 " + harness.wine_path(moved), "press 1", "gone",
                         "wait Next volume is required", "waittext 101 " + harness.wine_path(moved), "press 1",
                         "wait " + TITLE, "gone"], 0),
            # A user break: the dialog shows the log until Close, the cut file is gone.
            ("cancelled", ["press 2", "wait " + TITLE, "waittext 1 Close", "press 1"], EXIT_BREAK),
        ]
        for name, answer, code in cases:
            with self.subTest(name):
                shutil.rmtree(self.dest, ignore_errors=True)
                got, log = self.run_steps(first, prompt + answer)
                self.assertEqual(got, code, log)
                self.assertEqual(controls(log)[0][101][1], harness.wine_path(expected), log)
                if code == 0:
                    self.assertEqual(harness.differences(harness.snapshot(source), harness.snapshot(self.dest),
                                                         False), [])
                else:
                    self.assertEqual([f for _, _, files in os.walk(self.dest) for f in files], [], log)

    def test_browse_for_the_destination(self):
        # The folder browser starts on the Desktop; a folder chosen below it
        # becomes the destination, and Install extracts there.
        desktop = harness.wine_desktop(TOOLS.wine_run)
        name = "zep browse %d" % os.getpid()
        os.makedirs(os.path.join(desktop, name))
        self.addCleanup(harness.remove_tree, os.path.join(desktop, name))
        desktop_path = "C:\\users\\%s\\Desktop" % getpass.getuser()
        browse = ["wait " + TITLE, "press 102", "wait Browse for Folder", "dump"]
        back = ["gone", "wait " + TITLE, "text 101"]
        cases = [
            ("cancel", ["press 2"] + back + ["press 2"], EXIT_BREAK, harness.wine_path(self.dest)),
            ("the pre-selected folder", ["press 1"] + back + ["press 2"], EXIT_BREAK, desktop_path),
            ("a folder chosen", ["choose 14145 " + name, "press 1"] + back + ["press 1", "gone"], 0,
             desktop_path + "\\" + name),
        ]
        installer = self.installer()
        for case, steps, code, destination in cases:
            with self.subTest(case):
                got, log = self.run_steps(installer, browse + steps)
                self.assertEqual(got, code, log)
                self.assertIn("Select destination folder", controls(log)[0][14146][1], log)
                self.assertEqual(texts_read(log, 101), [destination], log)
                self.assertEqual(os.listdir(self.dest), [], log)
        self.assertEqual(harness.read_text(os.path.join(desktop, name, "docs", "b.txt")), "new b\n")

    def test_layout_at_every_scale(self):
        # Its own prefix, whose DPI the test changes: 100, 150 and 200 %.
        os.environ["ZEP_WINEPREFIX"] = harness.wine_prefix(TOOLS.wine_run) + "-dpi"
        self.addCleanup(os.environ.pop, "ZEP_WINEPREFIX", None)
        script = SCRIPT + "License=Terms of use\n{\nYou agree.\n}\n"
        secret = os.path.join(self.work, "password.txt")
        harness.write(secret, "right\n")
        installer = self.installer(script, options=["--password-file", secret])
        steps = ["wait Terms of use", "geometry", "press 1", "wait " + TITLE, "geometry", "press 1",
                 "wait Enter password", "geometry", "set 101 right", "press 1",
                 "wait Confirm file replace", "geometry", "press 110", "wait Rename", "geometry", "press 2",
                 "wait Confirm file replace", "press 109"]
        first, _, moved, _ = self.split_installer()
        volume_steps = ["wait " + TITLE, "press 1", "wait Next volume is required", "geometry",
                        "set 101 " + harness.wine_path(moved), "press 1"]
        # The side picture fills the column beside the text: (picture, the controls that span that height).
        columns = [(102, 101, 101), (105, 103, 104), None, None, None]
        for dpi in (96, 144, 192):
            with self.subTest(dpi=dpi):
                set_dpi = [TOOLS.wine_run, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                           "REG_DWORD", "/d", str(dpi), "/f"]
                self.assertEqual(subprocess.run(set_dpi, capture_output=True, timeout=300).returncode, 0)
                shutil.rmtree(self.dest, ignore_errors=True)
                harness.write(os.path.join(self.dest, "a.txt"), "old a\n")
                code, log = self.run_steps(installer, steps)
                self.assertEqual(code, 0, log)
                shutil.rmtree(self.dest)
                code, volume_log = self.run_steps(first, volume_steps)
                self.assertEqual(code, 0, volume_log)
                measured = geometries(log) + geometries(volume_log)
                self.assertEqual([m[2] for m in measured], [dpi] * (len(columns) + 1), log + volume_log)
                for (width, height, _, boxes), column in zip(measured, columns + [None]):
                    self.assertEqual(layout_faults(width, height, boxes), [], log + volume_log)
                    if column:
                        picture, top, bottom = (boxes[i] for i in column)
                        self.assertLessEqual(abs(picture.top - top.top), 2, log)
                        self.assertLessEqual(abs(picture.bottom - bottom.bottom), 3, log)

    def test_damaged_file_leaves_the_log_open_in_the_close_state(self):
        installer = self.installer(files={"a.txt": "new a\n" * 1000, "docs/b.txt": "new b\n"}, damage="a.txt")
        code, log = self.run_steps(installer, ["wait " + TITLE, "press 1", "wait Error", "dump", "press 1",
                                               "wait " + TITLE, "waittext 1 Close", "dump", "progress 104",
                                               "press 1"])
        self.assertEqual(code, EXIT_CRC, log)
        box, start = controls(log)
        self.assertTrue(any("Some installation files are corrupt." in text for _, text, _, _ in box.values()), log)
        self.assertIn("CRC failed in a.txt", start[103][1])
        self.assertIn("Extracting docs\\b.txt", start[103][1])
        self.assertGreater(int(log.split("progress ")[1].split()[0]), 0, log)

    def test_silent_modes(self):
        with self.subTest("1, clean: no window at all"):
            code, log = self.run_steps(self.installer(), ["watch"], "-s")
            self.assertEqual(code, 0, log)
            self.assertNotIn("seen ", log)
            self.assertEqual(self.content("a.txt"), "new a\n")
        with self.subTest("1, damaged: the summary, then the log"):
            shutil.rmtree(self.dest)
            code, log = self.run_steps(self.installer(damage="a.txt"), [
                "wait Error", "press 1", "wait " + TITLE, "waittext 1 Close", "press 1"], "-s")
            self.assertEqual(code, EXIT_CRC, log)
        with self.subTest("2: the dialog shows with the destination fixed"):
            shutil.rmtree(self.dest)
            code, log = self.run_steps(self.installer(SCRIPT + "Silent=2\n", damage="a.txt"), [
                "wait Error", "press 1", "wait " + TITLE, "dump", "press 1"])
            self.assertEqual(code, EXIT_CRC, log)
            shown = controls(log)[-1]
            self.assertFalse(shown[101][2], log)  # the destination, never pressed Install

    def translated_stub(self, lines):
        with open(TOOLS.wine_stub, "rb") as f:
            stub = f.read()
        block = ("**" + "*messages**\n" + "".join('%s="%s"\n' % line for line in lines)).encode() + b"\0"
        path = os.path.join(self.work, "translated.exe")
        with open(path, "wb") as f:
            f.write(stub + block)
        return path

    def test_translation_block(self):
        steps = ["wait " + TITLE, "press 1", "wait Error", "press 1", "wait " + TITLE, "waittext 1 %s", "dump",
                 "press 1"]
        code, log = self.run_steps(self.installer(damage="a.txt"), [s % "Close" if "%" in s else s for s in steps])
        self.assertEqual(code, EXIT_CRC, log)
        width, height = window_sizes(log)[-1]
        stub = self.translated_stub([
            (translation_key("s", "", "Close"), "Schliessen"),
            (translation_key("$", "STARTDLG", ""), "120*100"),
            (translation_key("$", "STARTDLG", "Cancel"), "Abbrechen"),
            (translation_key("$", "LTR", "LTR"), "RTL"),
        ])
        self.assertEqual(translation_key("s", "", "Close"), "28968711")
        shutil.rmtree(self.dest)
        code, log = self.run_steps(self.installer(stub=stub, damage="a.txt"),
                                   [s % "Schliessen" if "%" in s else s for s in steps])
        self.assertEqual(code, EXIT_CRC, log)
        shown = controls(log)[-1]
        self.assertEqual((shown[1][1], shown[2][1]), ("Schliessen", "Abbrechen"))
        wider, same_height = window_sizes(log)[-1]
        self.assertGreater(wider, width * 1.15, log)
        self.assertLess(wider, width * 1.25, log)
        self.assertEqual(same_height, height, log)
        self.assertIn("layout rtl", log)

    def test_planted_rich_edit_library_is_never_loaded(self):
        # Wine prefers its own copies of system libraries wherever a program
        # looks: here it takes a library of that name from where it is found,
        # as Windows does.
        os.environ["ZEP_EXTRA_DLL_OVERRIDES"] = "riched20,riched32=n,b"
        self.addCleanup(os.environ.pop, "ZEP_EXTRA_DLL_OVERRIDES", None)
        planted = os.path.join(os.path.dirname(TOOLS.ui_driver()), "riched20.dll")
        installer = self.installer()
        os.makedirs(self.dest)
        for folder in (self.work, self.dest):
            for name in ("riched20.dll", "riched32.dll"):
                shutil.copy(planted, os.path.join(folder, name))
        code, log = self.run_steps(installer, ["wait " + TITLE, "dump", "press 1", "gone"])
        self.assertEqual(code, 0, log)
        self.assertEqual(controls(log)[0][103][0].lower(), "richedit", log)
        for folder in (self.work, self.dest):
            self.assertNotIn("planted-dll-loaded", os.listdir(folder))
        # The planted library does leave its marker when it is loaded.
        control = os.path.join(self.work, "control")
        os.makedirs(control)
        shutil.copy(planted, os.path.join(control, "riched20.dll"))
        subprocess.run([TOOLS.wine_run, "rundll32", harness.wine_path(os.path.join(control, "riched20.dll")) + ",x"],
                       cwd=control, capture_output=True, timeout=120)
        self.assertIn("planted-dll-loaded", os.listdir(control))


def main():
    global TOOLS
    TOOLS, argv = harness.tools_from_arguments(sys.argv)
    os.environ["TZ"] = "UTC"
    unittest.main(argv=argv, verbosity=2)


if __name__ == "__main__":
    main()
