#!/usr/bin/env python3
"""Builds the .deb with CPack, has lintian check it (no error, no warning),
checks its dependencies and files, installs it
into a scratch root, validates what it puts there for the desktop, and runs
the installed program under its own Xvfb: it starts with a file, opens it
and shows its preview, the engine plugin loaded from the installed tree.

    package_test.py --build BUILD_DIR --artifacts FOLDER

As root it also asks dpkg whether the package would install on this machine."""

import argparse
import glob
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e"))
sys.dont_write_bytecode = True

import harness  # noqa: E402
from harness import check, wait_for  # noqa: E402

APP_ID = "org.plumora.Plumora"
PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def run(*argv, **kw):
    r = subprocess.run(argv, capture_output=True, timeout=kw.pop("timeout", 600), **kw)
    check(r.returncode == 0, f"{' '.join(argv)} failed ({r.returncode}):\n{r.stdout.decode(errors='replace')}"
                             f"{r.stderr.decode(errors='replace')}")
    return r.stdout.decode(errors="replace")


def build_package(build, out):
    # What the package holds that the tests' targets need not have built.
    run("cmake", "--build", build, "--target", "plumora", "plumora_preview_engine", "plumora_manpage")
    run("cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out, cwd=build)
    debs = glob.glob(os.path.join(out, "*.deb"))
    check(len(debs) == 1, f"cpack made {debs}")
    return debs[0]


def check_control(deb):
    fields = run("dpkg-deb", "--field", deb, "Package", "Version", "Architecture", "Depends")
    depends = fields.split("Depends:", 1)[1]
    # From dpkg-shlibdeps: the libraries the program and its plugin link.
    for library in ("libqt6widgets6", "libqt6webenginewidgets6", "libicu", "libc6"):
        check(library in depends, f"Depends lacks {library}: {depends}")
    # The text widget is built into the program (patched for very long lines),
    # so the package needs no system copy of it.
    check("libqscintilla2-qt6" not in depends, f"Depends names the system text widget: {depends}")
    # What is loaded without being linked.
    for package in ("qt6-qpa-plugins", "libqt6webenginecore6-bin", "qt6-translations-l10n"):
        check(package in depends, f"Depends lacks {package}: {depends}")
    check("Package: plumora" in fields and "Version: 3.0" in fields, fields)


def check_lintian(deb):
    # Every error and warning fails the test; informational tags do not.
    r = subprocess.run(["lintian", "--tag-display-limit", "0", deb], capture_output=True, timeout=300)
    out = r.stdout.decode(errors="replace")
    print(out, end="")
    complaints = [line for line in out.splitlines() if line.startswith(("E:", "W:"))]
    check(r.returncode == 0 and not complaints, f"lintian ({r.returncode}):\n{out}{r.stderr.decode(errors='replace')}")


def check_files(root, libdir):
    expected = [
        "usr/bin/plumora",
        f"{libdir}/plumora/plumora_preview_engine.so",
        f"usr/share/applications/{APP_ID}.desktop",
        f"usr/share/metainfo/{APP_ID}.metainfo.xml",
        "usr/share/icons/hicolor/scalable/apps/plumora.svg",
        "usr/share/man/man1/plumora.1.gz",
        "usr/share/doc/plumora/copyright",
        "usr/share/doc/plumora/changelog.gz",
    ] + [f"usr/share/icons/hicolor/{n}x{n}/apps/plumora.png" for n in PNG_SIZES]
    for path in expected:
        check(os.path.isfile(os.path.join(root, path)), f"the package lacks /{path}")
    # Nothing of the tests, benchmarks or static libraries.
    for dirpath, _, files in os.walk(root):
        for f in files:
            check(not f.endswith((".a", ".h")) and "test" not in f and "bench" not in f,
                  f"the package holds {os.path.join(dirpath, f)}")
    for n in PNG_SIZES:
        with open(os.path.join(root, f"usr/share/icons/hicolor/{n}x{n}/apps/plumora.png"), "rb") as f:
            head = f.read(24)
        width, height = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
        check((width, height) == (n, n), f"the {n}x{n} icon is {width}x{height}")


def validate(root):
    desktop = os.path.join(root, f"usr/share/applications/{APP_ID}.desktop")
    out = run("desktop-file-validate", desktop)
    check(not out.strip(), f"desktop-file-validate: {out}")
    entry = open(desktop, encoding="utf-8").read()
    for line in ("Exec=plumora %F", "MimeType=text/plain;", "Categories=Utility;TextEditor;", "Icon=plumora",
                 "StartupWMClass=Plumora",
                 "Name[zh_TW]=", "Comment[zh_TW]="):
        check(line in entry, f"the desktop entry lacks {line}")
    print(run("appstreamcli", "validate", "--no-net", os.path.join(root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")))
    page = gzip.open(os.path.join(root, "usr/share/man/man1/plumora.1.gz")).read()
    r = subprocess.run(["groff", "-man", "-ww", "-z"], input=page, capture_output=True, timeout=60)
    check(r.returncode == 0 and not r.stderr, f"the manual page: {r.stderr.decode(errors='replace')}")


def dpkg_would_install(deb):
    if os.geteuid() != 0:
        print("not root: dpkg's dependency check skipped")
        return
    run("dpkg", "--dry-run", "--install", deb)


def run_installed(root, libdir, artifacts):
    program = os.path.join(root, "usr/bin/plumora")
    version = subprocess.run([program, "--version"], capture_output=True, timeout=30)
    check(version.stdout == b"Plumora 3.0\n", f"--version printed {version.stdout!r}")

    text = "[b]預覽[/b]\r\n"

    def arguments(home):
        with open(os.path.join(home, "post.txt"), "wb") as f:
            f.write(text.encode("cp950"))
        return [os.path.join(home, "post.txt")]

    with harness.Session(program, artifacts, "installed_package", arguments=arguments, timeout=240) as s:
        main = s.wait_for_window(title="Plumora 3.0--post.txt", types=["NORMAL"], timeout=60)
        s.wait_active(main)
        s.key("F11")
        s.wait_for_window(title="網頁預覽", exclude=[main], timeout=60)
        # The engine has loaded the page: the preview hands it over in a
        # file of its private folder and removes the file once the engine has
        # read it.
        def page_loaded():
            folders = glob.glob(os.path.join(s.tmp, f"plumora-preview-{s.app.pid}-*"))
            return len(folders) == 1 and not glob.glob(os.path.join(folders[0], "page-*.html"))
        wait_for("the preview engine to load the page", page_loaded, timeout=120, alive=s.check_alive)
        maps = open(f"/proc/{s.app.pid}/maps").read()
        engines = {line.split()[-1] for line in maps.splitlines() if "plumora_preview_engine" in line}
        check(engines == {os.path.join(root, libdir, "plumora", "plumora_preview_engine.so")},
              f"the engine plugin came from {engines}")



def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--artifacts", required=True)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    tmp = tempfile.mkdtemp(prefix="plumora-package-")
    try:
        deb = build_package(build, os.path.join(tmp, "out"))
        print("built", os.path.basename(deb))
        check_control(deb)
        check_lintian(deb)
        root = os.path.join(tmp, "root")
        run("dpkg-deb", "-x", deb, root)
        libdirs = glob.glob(os.path.join(root, "usr/lib*/**/plumora/plumora_preview_engine.so"), recursive=True)
        check(len(libdirs) == 1, f"engine plugins in the package: {libdirs}")
        libdir = os.path.relpath(os.path.dirname(os.path.dirname(libdirs[0])), root)
        check_files(root, libdir)
        validate(root)
        dpkg_would_install(deb)
        run_installed(root, libdir, args.artifacts)
    except harness.E2EFailure as e:
        print(f"FAIL package: {e}")
        print("0 passed, 1 failed")
        return 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
