"""The sweep's verdicts on made-up runs: a judge that passes everything would
make the whole sweep say nothing."""

import unittest

import outcome

EXPECTED = {"a.txt": b"alpha", "empty.txt": b"", "sub": None, "sub/b.bin": b"\x01\x02"}


class Judge(unittest.TestCase):
    def test_verdicts(self):
        whole = dict(EXPECTED)
        without_b = {k: v for k, v in EXPECTED.items() if k != "sub/b.bin"}
        renamed = dict(without_b, **{"sub/b.bim": b"\x01\x02"})
        cases = [
            # label, exit code, hung, left in the destination, written outside, failures
            ("all there", 0, False, whole, set(), []),
            ("missing and reported", 3, False, without_b, set(), []),
            ("missing with a warning", 1, False, without_b, set(), []),
            ("missing, exit 0", 0, False, without_b, set(), [outcome.SILENT]),
            ("renamed whole, reported", 3, False, renamed, set(), []),
            ("renamed whole, exit 0", 0, False, renamed, set(), [outcome.SILENT]),
            ("folder in place of a file, exit 0", 0, False, dict(whole, **{"a.txt": None}), set(),
             [outcome.SILENT]),
            ("wrong bytes, reported", 3, False, dict(whole, **{"a.txt": b"alphx"}), set(), [outcome.CORRUPT]),
            ("bytes never archived", 3, False, dict(whole, **{"junk": b"zzz"}), set(), [outcome.CORRUPT]),
            ("escape", 3, False, without_b, {"evil.txt"}, [outcome.ESCAPE]),
            ("signal", -11, False, {}, set(), [outcome.CRASH]),
            ("undocumented code", 4, False, whole, set(), [outcome.UNDOCUMENTED]),
            ("hang", None, True, {}, set(), [outcome.HANG]),
        ]
        for label, code, hung, left, outside, failures in cases:
            with self.subTest(label):
                got, _ = outcome.judge(code, hung, left, outside, EXPECTED)
                self.assertEqual(got, failures)


if __name__ == "__main__":
    unittest.main(verbosity=2)
