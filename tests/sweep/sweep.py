#!/usr/bin/env python3
"""Corruption sweep: damages small archives and installers made by our zep,
one flipped byte or one cut at a time, extracts every damaged copy with
`zep extract` and with the native installer stub (`-s`, in a fresh folder),
and checks that each run ends with a documented exit code, without a crash
or a hang, writes nothing outside its folder, leaves only files holding
their archived bytes, and never exits 0 when an entry is missing or wrong.

  sweep.py --zep ZEP [--stub ZEPSFX] [--sample N]

Without --sample every variant is run; with it, a fixed sample: the cuts and
flips at block boundaries and N more drawn per fixture with a fixed seed.
Prints the figures; exits 1 when any run failed a check.
"""

import argparse
import collections
import concurrent.futures
import os
import sys
import tempfile

import fixtures
import outcome
import variants

EXAMPLES_SHOWN = 20


class Tools:
    def __init__(self, zep, stub):
        self.zep, self.stub = zep, stub


def runs_of(fixture_list, sample, seed):
    for fixture in fixture_list:
        chosen = variants.sample(fixture, sample, seed) if sample is not None else variants.every_variant(fixture)
        for variant in chosen:
            yield variant, "zep"
            if fixture.installer:
                yield variant, "stub"


def save(result, folder):
    os.makedirs(folder, exist_ok=True)
    name = str(result.variant).replace(" ", "_") + (".exe" if result.variant.fixture.installer else ".zep")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(result.variant.bytes())


def print_figures(fixture_list, variant_count, codes, failed, runners):
    print("fixtures: " + ", ".join("%s (%d bytes)" % (f.name, len(f.data) - f.archive_start) for f in fixture_list))
    print("variants: %d" % variant_count)
    print("runs: %d (%s)" % (sum(runners.values()), ", ".join("%s %d" % item for item in sorted(runners.items()))))
    print("outcomes by exit code: " + ", ".join(
        "%s: %d" % ("hang" if code is None else code, n) for code, n in sorted(codes.items(), key=lambda i: (
            i[0] is None, i[0] if i[0] is not None else 0))))
    for kind in outcome.FAILURES:
        print("%s: %d" % (kind, len(failed[kind])))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--zep", required=True)
    parser.add_argument("--stub", help="the native zepsfx, to build and run installers")
    parser.add_argument("--sample", type=int, help="run a fixed sample with N drawn variants per fixture")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=30, help="seconds before a run counts as hung")
    parser.add_argument("--save", help="copy failing variants into this folder")
    args = parser.parse_args()

    tools = Tools(os.path.abspath(args.zep), args.stub and os.path.abspath(args.stub))
    work = tempfile.mkdtemp(prefix="zep-sweep-fixtures-")
    try:
        fixture_list = fixtures.build(work, tools.zep, tools.stub)
        expected = fixtures.expected_tree()
        codes, runners = collections.Counter(), collections.Counter()
        failed = {kind: [] for kind in outcome.FAILURES}
        seen_variants = set()
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            pending = [pool.submit(outcome.extract, variant, runner, tools, expected, args.timeout)
                       for variant, runner in runs_of(fixture_list, args.sample, args.seed)]
            for future in concurrent.futures.as_completed(pending):
                result = future.result()
                seen_variants.add(str(result.variant))
                runners[result.runner] += 1
                codes[result.code] += 1
                for kind in result.failures:
                    failed[kind].append(result)
                if result.failures and args.save:
                    save(result, args.save)
    finally:
        outcome.remove_sandbox(work)

    print_figures(fixture_list, len(seen_variants), codes, failed, runners)
    shown = sorted({id(r): r for kind in failed for r in failed[kind]}.values(), key=lambda r: str(r.variant))
    for result in shown[:EXAMPLES_SHOWN]:
        last_lines = " | ".join(result.log.strip().splitlines()[-3:])
        print("FAIL %s [%s, exit %s]: %s; %s" % (result.variant, result.runner, result.code,
                                                "; ".join(result.notes), last_lines))
    if len(shown) > EXAMPLES_SHOWN:
        print("... and %d more failing runs" % (len(shown) - EXAMPLES_SHOWN))
    return 1 if shown else 0


if __name__ == "__main__":
    sys.exit(main())
