#!/usr/bin/env python3
"""Runs end-to-end cases against the real program.

Each case is a file cases/<name>.py with a function run(session) (see
harness.Session) and optionally TRAY = True (start a tray host) and
TIMEOUT = seconds, and ARGUMENTS (the program's command line: a list, or a
function of the private home folder that returns one) and ACCESSIBILITY =
True (a private session bus with the accessibility bus) and SESSION_MANAGER =
True (a desktop session manager that the program joins, harness.SessionManager). Every run of a case gets its own X server.

    run_e2e.py --program build/bin/plumora --artifacts build/e2e-artifacts [--repeat N] [case ...]

Without case names all cases run. On a failure the screenshot and logs are
kept in the artifacts folder and their paths printed. Exit code 0 when every
run passed, 1 otherwise.
"""

import argparse
import importlib.util
import os
import sys
import time
import traceback

# Keep the source folder free of bytecode caches.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402

CASES_DIR = os.path.join(HERE, "cases")


def all_cases():
    return sorted(f[:-3] for f in os.listdir(CASES_DIR) if f.endswith(".py") and not f.startswith("_"))


def load_case(name):
    path = os.path.join(CASES_DIR, name + ".py")
    if not os.path.exists(path):
        raise SystemExit(f"no such case: {name} (known: {', '.join(all_cases())})")
    case_spec = importlib.util.spec_from_file_location(f"e2e_case_{name}", path)
    module = importlib.util.module_from_spec(case_spec)
    case_spec.loader.exec_module(module)
    return module


def run_one(module, name, args):
    session = harness.Session(args.program, args.artifacts, name, tray=getattr(module, "TRAY", False),
                              timeout=getattr(module, "TIMEOUT", args.timeout),
                              arguments=getattr(module, "ARGUMENTS", None),
                              accessibility=getattr(module, "ACCESSIBILITY", False),
                              session_manager=getattr(module, "SESSION_MANAGER", False))
    with session:
        module.run(session)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="the plumora executable")
    parser.add_argument("--artifacts", required=True, help="folder for failure screenshots and logs")
    parser.add_argument("--repeat", type=int, default=1, help="run every case this many times")
    parser.add_argument("--timeout", type=float, default=120.0, help="seconds allowed for one run of a case")
    parser.add_argument("cases", nargs="*", help="case names (default: all)")
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK):
        raise SystemExit(f"not an executable: {args.program}")

    names = args.cases or all_cases()
    failures = 0
    started = time.monotonic()
    for name in names:
        module = load_case(name)
        for attempt in range(1, args.repeat + 1):
            label = name if args.repeat == 1 else f"{name} #{attempt}"
            t0 = time.monotonic()
            try:
                run_one(module, name, args)
            except harness.E2EFailure as e:
                failures += 1
                print(f"FAIL {label} ({time.monotonic() - t0:.1f} s): {e}", flush=True)
            except Exception:
                failures += 1
                print(f"FAIL {label} ({time.monotonic() - t0:.1f} s): harness error", flush=True)
                traceback.print_exc()
            else:
                print(f"PASS {label} ({time.monotonic() - t0:.1f} s)", flush=True)
    runs = len(names) * args.repeat
    print(f"{runs - failures}/{runs} runs passed in {time.monotonic() - started:.1f} s", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
