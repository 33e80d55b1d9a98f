"""zep behaves as command-line tools are expected to: per-command options and
help from one table, short options combined and attached, - for stdin and
stdout, -C like tar, / in paths and masks, one message style, one exit code
per condition, progress only on a terminal, counts of what failed, a JSON
listing, and a warning for every name Windows cannot hold."""

import fcntl
import json
import os
import pty
import random
import re
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "installer"))
import harness  # noqa: E402

ZEP = None
README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")


class Case:
    """A command, its exit code, fragments its output must hold and must not hold."""

    def __init__(self, args, code, stdout=(), stderr=(), not_stdout=(), not_stderr=(), stdin=None):
        self.args, self.code, self.stdin = args, code, stdin
        self.stdout, self.stderr = as_tuple(stdout), as_tuple(stderr)
        self.not_stdout, self.not_stderr = as_tuple(not_stdout), as_tuple(not_stderr)


def as_tuple(fragments):
    return (fragments,) if isinstance(fragments, (str, bytes)) else tuple(fragments)


class Conventions(unittest.TestCase):
    def setUp(self):
        self.work = harness.scratch(self)
        for name, text in {"src/a.txt": "alpha\n", "src/sub/b.txt": "beta\n", "src/-dash.txt": "dash\n",
                           "other/x.txt": "x\n", "pw.txt": "secret\n", "wrong.txt": "wrong\n",
                           "comment.txt": "Title=Test\n"}.items():
            harness.write(os.path.join(self.work, *name.split("/")), text)
        self.run_ok("create", "-q", "--comment", "comment.txt", "made.zep", "-C", "src", ".")
        self.run_ok("create", "-q", "--password-file", "pw.txt", "e1.zep", "-C", "src", ".")
        self.run_ok("create", "-q", "--encrypt-headers", "--password-file", "pw.txt", "e2.zep", "-C", "src", ".")

    def zep(self, *args, stdin=None):
        return subprocess.run([ZEP, *args], cwd=self.work, capture_output=True, timeout=120,
                              stdin=stdin if stdin is not None else subprocess.DEVNULL)

    def run_ok(self, *args):
        r = self.zep(*args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.decode()

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def check(self, cases):
        for c in cases:
            with self.subTest(args=c.args):
                stdin = open(self.path(c.stdin), "rb") if c.stdin else None
                try:
                    r = self.zep(*c.args, stdin=stdin)
                finally:
                    if stdin:
                        stdin.close()
                out, err = r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")
                self.assertEqual(r.returncode, c.code, out + err)
                for fragment in c.stdout:
                    self.assertIn(fragment, out)
                for fragment in c.stderr:
                    self.assertIn(fragment, err)
                for fragment in c.not_stdout:
                    self.assertNotIn(fragment, out)
                for fragment in c.not_stderr:
                    self.assertNotIn(fragment, err)

    def test_help_version_and_options_of_each_command(self):
        self.check([
            Case(["--version"], 0, stdout="zep "),
            Case(["help", "create"], 0, stdout=["usage: zep create", "--directory DIR", "-m, --level N"],
                 not_stdout=["--script", "--overwrite", "--json"]),
            Case(["create", "--help"], 0, stdout="usage: zep create", not_stdout="--script"),
            Case(["--help", "sfx"], 0, stdout=["usage: zep sfx", "--script FILE"], not_stdout="--comment FILE"),
            Case(["extract", "--help"], 0, stdout=["--overwrite WHEN", "-C, --directory", "-o, --output", "-y"],
                 not_stdout=["--level", "--stub"]),
            Case(["list", "--help"], 0, stdout="--json", not_stdout="--directory"),
            Case(["--help"], 0, stdout=["help COMMAND", "exit codes:", "255"]),
            Case(["create", "--output", "x.zep", "made2.zep", "src"], 2,
                 stderr="zep: error: option --output does not apply to zep create"),
            Case(["list", "-y", "made.zep"], 2, stderr="option -y does not apply to zep list"),
            Case(["test", "-C", "out", "made.zep"], 2, stderr="option -C does not apply to zep test"),
            Case(["creat", "x.zep", "src"], 2, stderr="unknown command creat; did you mean create?"),
            Case(["create", "--solld", "x.zep", "src"], 2, stderr="unknown option --solld; did you mean --solid?"),
            Case(["extract", "--overwrite=sometimes", "made.zep"], 2, stderr="--overwrite takes ask, always or never"),
            Case(["create", "--solid=yes", "x.zep", "src"], 2, stderr="option --solid takes no value"),
        ])
        self.assertTrue(re.fullmatch(rb"zep \d+\.\d+\.\d+\n", self.zep("--version").stdout))

    def test_man_page_and_completion_hold_every_option_of_the_help(self):
        man = self.run_ok("--man")
        completion = self.run_ok("--bash-completion")
        self.assertTrue(man.startswith(".\\\""), man[:80])
        for command in ("create", "sfx", "list", "test", "extract"):
            options = re.findall(r"^  ((?:-\w, )?--?[\w-]+)", self.run_ok(command, "--help"), re.M)
            self.assertGreater(len(options), 3, command)
            for option in options:
                for form in option.split(", "):
                    with self.subTest(command=command, option=form):
                        self.assertIn(form.replace("-", "\\-"), man)
                        self.assertIn(" " + form, completion)
        harness.write(self.path("zep.bash"), completion)
        for words, expected in ((["zep", "cre"], "create"), (["zep", "extract", "--overwrite", "a"], "ask always"),
                                (["zep", "list", "--js"], "--json")):
            script = 'source zep.bash; COMP_WORDS=(%s); COMP_CWORD=%d; _zep; echo "${COMPREPLY[*]}"' % (
                " ".join(words), len(words) - 1)
            r = subprocess.run(["bash", "-c", script], cwd=self.work, capture_output=True, text=True)
            self.assertEqual(r.stdout.strip(), expected, r.stderr)

    def test_short_options_stdin_stdout_and_directories(self):
        with open(self.path("piped.zep"), "wb") as out:
            r = subprocess.run([ZEP, "create", "-q", "-", "-C", "src", "."], cwd=self.work, stdout=out,
                               stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.check([
            Case(["extract", "-yq", "-o", "combined", "made.zep"], 0, not_stdout="entries"),
            Case(["create", "-Csrc", "attached.zep", "a.txt"], 0),
            Case(["list", "attached.zep"], 0, stdout=" a.txt\n"),
            Case(["extract", "-oattached-out", "made.zep"], 0),
            Case(["extract", "--directory=eq-out", "made.zep"], 0),
            Case(["list", "-"], 0, stdout="sub/b.txt", stdin="piped.zep"),
            Case(["extract", "-C", "from-stdin", "-"], 0, stdin="piped.zep"),
            Case(["extract", "-C", "dest", "made.zep"], 0),
            Case(["create", "two.zep", "-C", "src", ".", "-C", "other", "x.txt"], 0),
            Case(["list", "two.zep"], 0, stdout=[" x.txt\n", " sub/b.txt\n"]),
            Case(["create", "-Csrc", "dash.zep", "--", "-dash.txt"], 0),
            Case(["list", "dash.zep"], 0, stdout=" -dash.txt\n"),
            Case(["create", "slash.zep", "src/"], 0),
            Case(["list", "slash.zep"], 0, stdout=" src/sub/b.txt\n"),
            Case(["extract", "-C", "masked", "made.zep", "sub/*"], 0),
            Case(["create", "-v", "verbose.zep", "-C", "src", "."], 0, stdout="Adding sub/b.txt"),
            Case(["create", "-C", "missing", "none.zep", "."], 2, stderr="zep: error: cannot change to missing"),
            Case(["create", "-", "src"], 2, stderr="refusing to write an archive to a terminal")
            if os.isatty(1) else Case(["create", "--volume-size", "1k", "-", "src"], 2, stderr="volumes need names"),
        ])
        for folder in ("combined", "attached-out", "eq-out", "from-stdin", "dest"):
            self.assertEqual(harness.read_text(self.path(folder, "sub", "b.txt")), "beta\n", folder)
        self.assertTrue(os.path.exists(self.path("masked", "sub", "b.txt")))
        self.assertFalse(os.path.exists(self.path("masked", "a.txt")))
        self.assertFalse(os.path.exists(self.path("none.zep")))

    def test_exit_codes_and_messages_agree_across_commands(self):
        self.check([Case([command, "missing.zep"], 6, stderr="zep: error: cannot open missing.zep",
                         not_stderr="Cannot") for command in ("list", "test", "extract")] + [
            Case(["create", "abs.zep", self.path("src", "a.txt")], 2, stderr="zep: error: refusing an absolute path"),
            Case(["create", "up.zep", "../x"], 2, stderr="zep: error: refusing a path that leaves its folder"),
            Case(["test", "e1.zep"], 255, stderr="txt is encrypted: give the password with -p"),
            Case(["list", "e2.zep"], 255, stderr="zep: error: e2.zep is encrypted: give the password with -p"),
            Case(["extract", "-C", "e1-out", "e1.zep"], 255, stderr="is encrypted"),
            Case(["test", "--password-file", "wrong.txt", "e1.zep"], 3,
                 stdout="4 entries tested, 3 failed", stderr="zep: error: CRC failed in the encrypted file a.txt"),
            Case(["test", "-v", "made.zep"], 0, stdout=["Testing sub/b.txt", "4 entries tested"],
                 not_stdout="Extracting"),
            Case(["extract", "-C", "plain", "made.zep"], 0, stdout="4 entries extracted", not_stdout="Extracting"),
            Case(["extract", "-q", "-C", "quiet", "made.zep"], 0, not_stdout="entries"),
        ])
        self.assertFalse(os.path.exists(self.path("abs.zep")))

    def test_readme_and_help_show_the_same_exit_codes(self):
        with open(README, encoding="utf-8") as f:
            readme = f.read()
        section = readme.split("## Exit codes", 1)[1].split("\n## ", 1)[0]
        documented = re.findall(r"^\| (\d+) \|", section, re.M)
        help_text = self.run_ok("--help").split("exit codes:", 1)[1]
        self.assertEqual(documented, re.findall(r"^  (\d+) ", help_text, re.M))

    def test_list_json(self):
        harness.write(self.path("big", "data.bin"), random.Random(1).randbytes(3000))
        self.run_ok("create", "-q", "--password-file", "pw.txt", "--volume-size", "2k", "--solid", "set.zep",
                    "-C", "big", ".")
        listing = json.loads(self.run_ok("list", "--json", "made.zep"))
        self.assertEqual(listing["comment"], "Title=Test\n")
        self.assertFalse(listing["installer"])
        names = {e["name"]: e for e in listing["entries"]}
        self.assertEqual(sorted(names), ["-dash.txt", "a.txt", "sub", "sub/b.txt"])
        self.assertEqual((names["sub/b.txt"]["size"], names["sub/b.txt"]["crc32"]), (5, "E6E3A775"))
        self.assertTrue(names["sub"]["folder"])
        self.assertEqual(listing["totals"], {"files": 3, "folders": 1, "size": 16, "packed_size": 16})
        for key in ("packed_size", "modified", "attributes", "method", "encrypted", "solid", "first_volume",
                    "records"):
            self.assertIn(key, names["a.txt"])
        split = json.loads(self.run_ok("list", "--json", "--password-file", "pw.txt", "set.part1.zep"))
        entry = split["entries"][0]
        self.assertEqual((entry["encrypted"], entry["first_volume"], entry["last_volume"]), (True, 1, split["volumes"]))
        self.assertGreater(split["volumes"], 1)
        self.assertIsNone(json.loads(self.run_ok("list", "--json", "e1.zep"))["comment"])
        # A comment in a single-byte code page still makes valid JSON.
        harness.write(self.path("latin.txt"), b'Caf\xe9 "\xc3\xa9"\n')
        self.run_ok("create", "-q", "--comment", "latin.txt", "latin.zep", "-C", "src", "a.txt")
        self.assertEqual(json.loads(self.run_ok("list", "--json", "latin.zep"))["comment"], 'Caf\xe9 "\xe9"\n')

    def test_names_windows_cannot_hold(self):
        long_folder = "d" * 200
        names = {"CON.txt": "a reserved device name", "aux": "a reserved device name",
                 "lpt9.tar.gz": "a reserved device name", "what?.txt": "the character ?",
                 "pipe|d": "the character |", "dot.": "a trailing dot or space", "space ": "a trailing dot or space",
                 "Readme.txt": "differs from README.txt only in case",
                 long_folder + "/" + "e" * 60: "longer than the 259 characters"}
        for name in list(names) + ["README.txt", "com0.txt", "fine.txt", "back\\slash.txt"]:
            harness.write(self.path("odd", *name.split("/")), "x")
        r = self.zep("create", "odd.zep", "-C", "odd", ".")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertTrue(os.path.exists(self.path("odd.zep")))
        err = r.stderr.decode()
        for name, why in names.items():
            with self.subTest(name=name):
                self.assertIn("zep: warning: %s: %s" % (name, why), err)
        # The archive cannot hold a backslash inside a name: skipped, said, the rest packed.
        self.assertIn("zep: warning: skipping odd/back\\slash.txt: a backslash in its name", err)
        self.assertIn("fine.txt", self.zep("list", "odd.zep").stdout.decode())
        for fine in ("com0.txt", "fine.txt", long_folder + ":"):
            self.assertNotIn(fine + ":", err)
        r = self.zep("create", "--strict", "strict.zep", "-C", "odd", ".")
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("zep: error: CON.txt: a reserved device name", r.stderr.decode())
        self.assertFalse(os.path.exists(self.path("strict.zep")))


class Terminal(unittest.TestCase):
    """Runs zep on a pseudo-terminal of its own, as a user at a terminal does."""

    def setUp(self):
        self.work = harness.scratch(self)
        harness.write(os.path.join(self.work, "src", "a.txt"), "alpha\n")
        harness.write(os.path.join(self.work, "pw.txt"), "secret\n")
        r = subprocess.run([ZEP, "create", "-q", "--password-file", "pw.txt", "e1.zep", "-C", "src", "."],
                           cwd=self.work, capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr)

    def start(self, *args):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, b"\x18\x00\x50\x00\x00\x00\x00\x00")  # 24 rows, 80 columns

        def take_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        process = subprocess.Popen([ZEP, *args], cwd=self.work, stdin=slave, stdout=slave, stderr=slave,
                                   preexec_fn=take_terminal)
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        return process, master, slave

    def read_until(self, master, process, needle=None, limit=120):
        seen, deadline = b"", time.monotonic() + limit
        while time.monotonic() < deadline and (needle is None or needle not in seen):
            ready, _, _ = select.select([master], [], [], 0.2)
            if ready:
                try:
                    seen += os.read(master, 4096)
                except OSError:
                    break
            elif process.poll() is not None and needle is None:
                break
        return seen

    def test_ctrl_c_at_the_password_prompt_ends_with_255_and_echo_back_on(self):
        process, master, slave = self.start("extract", "-p", "-C", "out", "e1.zep")
        self.assertIn(b"Enter password", self.read_until(master, process, b"Enter password"))
        deadline = time.monotonic() + 30
        while termios.tcgetattr(slave)[3] & termios.ECHO and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(termios.tcgetattr(slave)[3] & termios.ECHO)  # the prompt hides what is typed
        os.write(master, b"\x03")
        self.assertEqual(process.wait(timeout=30), 255)
        self.assertTrue(termios.tcgetattr(slave)[3] & termios.ECHO)
        self.assertFalse(os.path.exists(os.path.join(self.work, "out", "a.txt")))

    def write_text(self):
        """4 MB of text that -m5 packs with PPMd, slow enough to show progress and to be interrupted."""
        words = [("%x" % random.Random(n).getrandbits(24)) for n in range(3000)]
        rng = random.Random(2)
        harness.write(os.path.join(self.work, "text", "t.txt"), " ".join(rng.choice(words) for _ in range(600000)))

    def test_ctrl_c_while_extracting_ends_with_255_and_removes_the_partial_file(self):
        self.write_text()
        r = subprocess.run([ZEP, "create", "-q", "-m5", "t.zep", "-C", "text", "."], cwd=self.work,
                           capture_output=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        partial = os.path.join(self.work, "out", "t.txt")
        process = subprocess.Popen([ZEP, "extract", "-C", "out", "t.zep"], cwd=self.work, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        deadline = time.monotonic() + 60
        while not os.path.exists(partial) and process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(timeout=60), 255, process.stderr.read())
        self.assertFalse(os.path.exists(partial))

    def test_progress_line_on_a_terminal_only_and_cleared_before_the_summary(self):
        self.write_text()
        process, master, _ = self.start("create", "-m5", "t.zep", "-C", "text", ".")
        seen = self.read_until(master, process)
        self.assertEqual(process.wait(timeout=120), 0, seen)
        self.assertIn(b"Packing [", seen)
        self.assertRegex(seen, rb"\d+% [\d.]+ [KMG]?B/s")
        # The summary starts a line of its own: the bar was cleared first.
        self.assertRegex(seen, rb"(\r\x1b\[K|\n)1 entry, ")
        longest = max(len(line) for line in re.split(rb"\r|\n|\x1b\[K", seen))
        self.assertLess(longest, 80)
        process, master, _ = self.start("test", "t.zep")
        seen = self.read_until(master, process)
        self.assertEqual(process.wait(timeout=120), 0, seen)
        self.assertIn(b"Testing [", seen)
        self.assertNotIn(b"Extracting", seen)
        self.assertRegex(seen, rb"(\r\x1b\[K|\n)1 entry tested\r\n")
        for args in (["create", "-y", "-m5", "t.zep", "-C", "text", "."], ["test", "t.zep"]):
            r = subprocess.run([ZEP, *args], cwd=self.work, capture_output=True, timeout=120)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertNotIn(b"[", r.stdout + r.stderr)


if __name__ == "__main__":
    ZEP = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
