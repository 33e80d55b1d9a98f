"""The same tree gives byte-identical archives and installers on any
checkout: --mtime sets every stored time, SOURCE_DATE_EPOCH caps them, and
folders are packed in name order whatever order the disk lists them in."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "installer"))
import harness  # noqa: E402

TOOLS = None
EPOCH = 1_700_000_000  # 2023-11-14 22:13:20 UTC
NAMES = ["b.txt", "C.txt", "sub/z.bin", "sub/deeper/c.txt", "a.txt"]


class Reproducible(unittest.TestCase):
    def setUp(self):
        self.work = harness.scratch(self)
        contents = {name: ("text of %s\n" % name * 300).encode() for name in NAMES}
        contents["sub/z.bin"] = bytes(range(256)) * 200
        # Two checkouts: files made in opposite orders, with different times.
        for copy, order, when in (("one", NAMES, EPOCH + 1000), ("two", NAMES[::-1], EPOCH + 99_999)):
            for i, name in enumerate(order):
                path = os.path.join(self.work, copy, name)
                harness.write(path, contents[name])
                os.utime(path, (when + i, when + i))
            for folder, _, _ in os.walk(os.path.join(self.work, copy)):
                os.utime(folder, (when, when))
        old = os.path.join(self.work, "two", "a.txt")
        os.utime(old, (EPOCH - 50_000, EPOCH - 50_000))

    def build(self, copy, command, options, env_epoch):
        # Times are stored as local time: the same bytes need the same zone.
        env = dict(os.environ, TZ="UTC")
        env.pop("SOURCE_DATE_EPOCH", None)
        if env_epoch:
            env["SOURCE_DATE_EPOCH"] = str(env_epoch)
        out = os.path.join(self.work, copy + (".exe" if command == "sfx" else ".zep"))
        args = ["sfx", "--stub", TOOLS.native_stub, "-o", out] if command == "sfx" else ["create", out]
        r = TOOLS.run_zep(*args[:1], "-q", "-y", *options, *args[1:], "-C", os.path.join(self.work, copy), ".",
                          env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            return f.read()

    def listed_times(self, archive):
        r = TOOLS.run_zep("list", archive, env=dict(os.environ, TZ="UTC"))
        return sorted({line.split()[-4] + " " + line.split()[-3] for line in r.stdout.splitlines()[1:-1]})

    def test_same_tree_same_bytes(self):
        # (options, SOURCE_DATE_EPOCH, identical): capping needs every time past
        # the epoch, and one file of "two" is older, so only --mtime evens it out.
        cases = [(["--mtime", "2024-05-31T12:00:00"], None, True),
                 (["--mtime", "@%d" % EPOCH, "-m5", "--solid"], None, True),
                 (["--mtime", "%d" % EPOCH, "--ctime", "--atime"], None, True),
                 ([], EPOCH + 500, False), ([], None, False)]
        for command in ("create", "sfx"):
            for options, epoch, identical in cases:
                with self.subTest(command=command, options=options, epoch=epoch):
                    one = self.build("one", command, options, epoch)
                    two = self.build("two", command, options, epoch)
                    self.assertEqual(one == two, identical)

    def test_source_date_epoch_caps_only_later_times(self):
        os.utime(os.path.join(self.work, "two", "a.txt"), (EPOCH + 600, EPOCH + 600))
        one = self.build("one", "create", [], EPOCH + 500)
        two = self.build("two", "create", [], EPOCH + 500)
        self.assertEqual(one, two, "every time past the epoch is capped")
        os.utime(os.path.join(self.work, "one", "C.txt"), (EPOCH - 7200, EPOCH - 7200))
        self.build("one", "create", [], EPOCH)
        self.assertEqual(self.listed_times(os.path.join(self.work, "one.zep")),
                         ["2023-11-14 20:13:20", "2023-11-14 22:13:20"])

    def test_bad_dates_are_refused(self):
        for options, epoch in [(["--mtime", "yesterday"], None), (["--mtime", "2024-13-01"], None),
                               (["--mtime", "2024-05-31T25:00"], None),
                               (["--mtime", "2023-02-29"], None), ([], "soon")]:
            with self.subTest(options=options, epoch=epoch):
                env = dict(os.environ, SOURCE_DATE_EPOCH=epoch) if epoch else None
                r = TOOLS.run_zep("create", "-q", *options, "x.zep", "one", cwd=self.work, env=env)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.work, "x.zep")))


if __name__ == "__main__":
    TOOLS, unittest_argv = harness.tools_from_arguments(sys.argv)
    unittest.main(argv=unittest_argv, verbosity=2)
