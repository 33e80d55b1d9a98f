#!/usr/bin/env python3
"""Checks that the core's #include lines run one way, down the layers.

Each folder of src/ is a layer; a file may include its own layer and the
layers below it, never one above. The encoder (pack/) stands beside the core
and uses only the layers it needs to share the format; nothing in the core
includes it. `_WIN32` appears only in platform/ and ui/, the two places that
differ between Windows and other hosts.

Prints the include graph between layers; exits 1 on any violation.
Usage: check_layers.py [ROOT]    (ROOT holds src/ and tools/)
       check_layers.py --self-test
"""
import os
import re
import sys
import tempfile

# Lowest first: the ground (platform, with the reporting interface) up to the
# user interface.
LAYERS = ["platform", "crypt", "archive", "unpack", "extract", "script", "driver", "ui"]
BESIDE = {"pack": {"platform", "crypt", "archive", "unpack", "pack"}}
# Programs sit above every library of the core.
PROGRAMS = {"src/driver/sfx_main.cpp"}
WIN32_ALLOWED = {"platform", "ui"}

WIN32_MACRO = re.compile(r"\b_WIN32\b")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def allowed(layer):
    if layer in BESIDE:
        return BESIDE[layer]
    return set(LAYERS[: LAYERS.index(layer) + 1])


def sources(root, folder):
    for base, _, files in os.walk(os.path.join(root, folder)):
        for name in sorted(files):
            if name.endswith((".h", ".cpp", ".inc", ".rc")):
                path = os.path.join(base, name)
                yield os.path.relpath(path, root).replace(os.sep, "/"), path


def check(root):
    problems = []
    graph = {}
    for layer in LAYERS + sorted(BESIDE):
        for relative, path in sources(root, os.path.join("src", layer)):
            text = open(path, encoding="utf-8", errors="replace").read()
            if WIN32_MACRO.search(text) and layer not in WIN32_ALLOWED:
                problems.append(f"{relative}: _WIN32 outside platform/ and ui/")
            if relative in PROGRAMS:
                continue
            for target in INCLUDE.findall(text):
                if target not in LAYERS and target not in BESIDE:
                    continue
                graph.setdefault(layer, set()).add(target)
                if target not in allowed(layer):
                    problems.append(f"{relative}: includes {target}/, above {layer}/")
    for relative, path in sources(root, "tools"):
        if WIN32_MACRO.search(open(path, encoding="utf-8", errors="replace").read()):
            problems.append(f"{relative}: _WIN32 outside platform/ and ui/")
    return graph, problems


def report(graph, problems):
    for layer in LAYERS + sorted(BESIDE):
        order = LAYERS + sorted(BESIDE)
        below = sorted(graph.get(layer, set()) - {layer}, key=order.index)
        print(f"{layer:9} -> {', '.join(below) if below else '(nothing)'}")
    for problem in problems:
        print("error:", problem)
    print(f"{len(problems)} layer violations")


def self_test():
    """The check must catch a back edge and a stray _WIN32, and pass a clean tree."""
    def tree(files):
        root = tempfile.mkdtemp()
        for relative, text in files.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "w").write(text)
        return root

    clean = {"src/extract/a.cpp": '#include "archive/b.h"\n', "src/archive/b.h": '#include "platform/c.h"\n'}
    cases = [
        (clean, 0),
        ({**clean, "src/platform/d.cpp": '#include "ui/messages.h"\n'}, 1),
        ({**clean, "src/unpack/e.cpp": '#include "extract/data_pipeline.h"\n'}, 1),
        ({**clean, "src/archive/f.cpp": "#ifdef _WIN32\n#endif\n"}, 1),
        ({**clean, "src/unpack/g.cpp": '#include "pack/h.h"\n'}, 1),
        ({**clean, "src/driver/sfx_main.cpp": '#include "ui/messages.h"\n'}, 0),
    ]
    failures = 0
    for files, expected in cases:
        _, problems = check(tree(files))
        if len(problems) != expected:
            failures += 1
            print(f"self-test failed for {sorted(files)}: {problems}")
    print(f"{len(cases) - failures} passed, {failures} failed")
    return failures == 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return 0 if self_test() else 1
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    graph, problems = check(root)
    report(graph, problems)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
