"""The Debian package: built with CPack, unpacked into a scratch root as a
fresh machine would install it, zep runs from there and, when the package
carries the stub, builds an installer with the stub it finds by default."""

import argparse
import glob
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "installer"))
import harness  # noqa: E402

ARGS = None


class Package(unittest.TestCase):
    def test_package_installs_and_runs(self):
        work = harness.scratch(self)
        r = subprocess.run([ARGS.cpack, "-G", "DEB", "-B", os.path.join(work, "out"), "--config", ARGS.config],
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        debs = glob.glob(os.path.join(work, "out", "*.deb"))
        self.assertEqual(len(debs), 1)
        root = os.path.join(work, "root")
        subprocess.run(["dpkg", "-x", debs[0], root], check=True)
        fields = subprocess.run(["dpkg-deb", "-f", debs[0], "Package", "Depends"], capture_output=True, text=True)
        self.assertIn("Package: zepora", fields.stdout)
        self.assertIn("libc6", fields.stdout)

        zep = os.path.join(root, "usr", "bin", "zep")
        r = subprocess.run([zep, "--version"], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertRegex(r.stdout, r"^zep \d+\.\d+\.\d+")
        man = os.path.join(root, "usr", "share", "man", "man1", "zep.1")
        self.assertIn(".TH ZEP 1", open(man).read().upper())
        completion = os.path.join(root, "usr", "share", "bash-completion", "completions", "zep")
        self.assertEqual(subprocess.run(["bash", "-n", completion]).returncode, 0)

        stub = os.path.join(root, "usr", "lib", "zepora", "zepsfx.exe")
        if not os.path.exists(stub):
            self.skipTest("built without the cross-built stub: the package carries none")
        harness.write(os.path.join(work, "src", "app.txt"), "the application\n")
        env = {k: v for k, v in os.environ.items() if k != "ZEP_STUB"}
        r = subprocess.run([zep, "sfx", "-v", "-q", "-o", "setup.exe", "-C", "src", "."], cwd=work, env=env,
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("installed with zep", r.stderr)
        r = subprocess.run([zep, "test", "-q", "setup.exe"], cwd=work, capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--config", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
