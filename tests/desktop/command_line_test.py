#!/usr/bin/env python3
"""The program's command line where no window is wanted: --help and --version
print and exit 0, an unknown option prints the usage on standard error and
exits 2. Run without any display, so that a program that tried to open a
window would fail instead.

    command_line_test.py PROGRAM"""

import subprocess
import sys

ROWS = [
    # name, arguments, exit code, text expected on stdout, on stderr
    ("help", ["--help"], 0, "用法：plumora [選項] [檔案]", None),
    ("short help", ["-h"], 0, "--version", None),
    ("help before a file", ["post.txt", "--help"], 0, "用法：", None),
    ("version", ["--version"], 0, "Plumora 3.0\n", None),
    ("unknown option", ["--frobnicate"], 2, None, "frobnicate"),
    ("unknown option gets the usage", ["-q", "post.txt"], 2, None, "用法："),
]


def main():
    program = sys.argv[1]
    failures = 0
    for name, args, code, out, err in ROWS:
        r = subprocess.run([program] + args, capture_output=True, timeout=30)
        stdout, stderr = r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")
        problems = []
        if r.returncode != code:
            problems.append(f"exit code {r.returncode}, expected {code}")
        if out is not None and out not in stdout:
            problems.append(f"standard output lacks {out!r}")
        if err is not None and err not in stderr:
            problems.append(f"standard error lacks {err!r}")
        if code == 0 and stderr:
            problems.append("something on standard error")
        if code != 0 and stdout:
            problems.append("something on standard output")
        if problems:
            failures += 1
            print(f"FAIL {name}: {'; '.join(problems)}\n  stdout: {stdout!r}\n  stderr: {stderr!r}")
        else:
            print(f"PASS {name}")
    print(f"{len(ROWS) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
