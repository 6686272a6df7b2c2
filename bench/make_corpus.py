#!/usr/bin/env python3
"""Builds the benchmark corpus: Traditional Chinese forum posts in Big5 (CP950).

    python3 bench/make_corpus.py OUTDIR [--seed N] [--skip-100mb] [--no-utf8]

The text comes from the zh-TW plain-text manuals shipped by two Debian
packages (both GPL-2+):

    debian-reference-zh-tw  usr/share/debian-reference/debian-reference.zh-tw.txt.gz
    maint-guide-zh-tw       usr/share/doc/maint-guide-zh-tw/maint-guide.zh-tw.txt.gz

taken from the installed package when present, else fetched with
`apt-get download` into a temporary folder and unpacked there with
`dpkg-deb -x` (nothing is installed; `apt-get update` must have run once).

The wrapped manual text is reflowed into forum-like lines (cut at sentence
ends, 20 to 200 bytes), kept only where it is plain Big5 that decodes the
same as CP950, and drawn at random into posts with CR LF line ends, some
lines or spans wrapped in ZQM tags ([b], [url="…"], [font=Arial] , [i],
[color=red], [size=5], [quote]) and some bare links. Many Big5 characters
in it have a second byte equal to ASCII "[", "]", "\\" or "|".

Output in OUTDIR (sizes in KiB / MiB; each file stops at the last whole line
that fits):

    forum_1MB.big5.txt  forum_20MB.big5.txt  forum_100MB.big5.txt
    forum_longline_100KB.big5.txt  forum_longline_1MB.big5.txt
    forum_longline_5MB.big5.txt    forum_longline_50MB.big5.txt
                                   (one line each, no line break at all)
    *.utf8.txt                     the same texts in UTF-8
    pool.big5.txt                  the line pool (LF line ends)
    STATS.txt, SHA256SUMS

The same seed gives the same bytes (the random draws use only
random.Random(seed).random(), whose sequence Python keeps stable).
Only the standard library and dpkg/apt are used.
"""

import argparse
import gzip
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

SOURCES = [
    ("debian-reference-zh-tw", "usr/share/debian-reference/debian-reference.zh-tw.txt.gz"),
    ("maint-guide-zh-tw", "usr/share/doc/maint-guide-zh-tw/maint-guide.zh-tw.txt.gz"),
]

KiB = 1024
MiB = 1024 * KiB
# (file stem, size in bytes, one line without line breaks)
POSTS = [
    ("forum_1MB", 1 * MiB, False),
    ("forum_20MB", 20 * MiB, False),
    ("forum_100MB", 100 * MiB, False),
    ("forum_longline_100KB", 100 * KiB, True),
    ("forum_longline_1MB", 1 * MiB, True),
    ("forum_longline_5MB", 5 * MiB, True),
    ("forum_longline_50MB", 50 * MiB, True),
]

CJK = re.compile("[\u3000-\u303F\u3400-\u9FFF\uF900-\uFAFF\uFF00-\uFFEF]")
ENDS_CJK = re.compile("[\u3000-\u303F\u3400-\u9FFF\uF900-\uFAFF\uFF00-\uFFEF]\\Z")
# Variant and simplified forms the manuals use that CP950 lacks: their Big5 forms.
VARIANTS = str.maketrans("爲啓着査羣峯僞麪译简见统\u00A0", "為啟著查群峰偽麵譯簡見統 ")
BIG5_CHAR = re.compile(rb"[\x81-\xFE][\x40-\x7E\xA1-\xFE]|[\x00-\x7F]")
TAG = re.compile(rb"\[/?(?:b|i|url|font|color|size|quote)\b")


def fail(message):
    print(f"make_corpus: {message}", file=sys.stderr)
    sys.exit(1)


def source_text(package, rel, work):
    installed = "/" + rel
    if os.access(installed, os.R_OK):
        path = installed
    else:
        r = subprocess.run(["apt-get", "download", package], cwd=work, capture_output=True, text=True)
        debs = [f for f in os.listdir(work) if f.startswith(package + "_") and f.endswith(".deb")]
        if r.returncode != 0 or not debs:
            fail(f"cannot 'apt-get download {package}' (run 'apt-get update' first?): {r.stderr.strip()}")
        unpacked = os.path.join(work, "x." + package)
        subprocess.run(["dpkg-deb", "-x", os.path.join(work, debs[0]), unpacked], check=True)
        path = os.path.join(unpacked, rel)
    with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
        return f.read()


# --- 1. the manuals reflowed into forum-like lines ----------------------------------

def blen(s):
    """Big5 length of a text: two bytes for every non-ASCII character."""
    return len(s) + sum(1 for c in s if ord(c) > 0x7F)


def paragraphs(text):
    """Chinese paragraphs re-joined (the manuals wrap them at ~72 columns);
    lines without Chinese (commands, English), headings and table-of-contents
    lines kept as they are; tables and rules dropped."""
    paras, cur = [], ""
    for line in text.split("\n"):
        line = line.replace("\r", "").replace("\t", "    ")
        line = re.sub(r"\x1b\[[0-9;]*m", "", line)
        line = re.sub(r"[\x00-\x08\x0B-\x1F\x7F]", "", line)
        line = line.translate(VARIANTS).replace("»", ">>").replace("«", "<<").replace("©", "(C)")
        if re.match(r"^\s*$", line) or re.match(r"^\s*[|+]", line) or re.match(r"^[\s\-=+|_~*]+$", line):
            if cur:
                paras.append(cur)
            cur = ""
            continue
        line = re.sub(r"^\*\s+", "", line.strip())
        if not CJK.search(line) or re.match(r"^(?:\d+\.)+\d*\s|^(?:表|圖|節)\s*\d", line):
            if cur:
                paras.append(cur)
            cur = ""
            paras.append(line)
            continue
        if not cur:
            cur = line
        elif ENDS_CJK.search(cur) or CJK.match(line):
            cur += line
        else:
            cur += " " + line
    if cur:
        paras.append(cur)
    return paras


def units(para):
    """Sentences of at most 200 bytes: cut after 。！？；, longer ones after a
    comma, colon or blank, and what is still too long hard on a character."""
    out = []
    for s in filter(None, re.split("(?<=[。！？；])", para)):
        if blen(s) <= 200:
            out.append(s)
            continue
        for c in re.split("(?<=[，、：,])|(?<= )", s):
            while blen(c) > 200:
                k = b = 0
                while b < 180:
                    b += 2 if ord(c[k]) > 127 else 1
                    k += 1
                out.append(c[:k])
                c = c[k:]
            out.append(c)
    return out


def reflow(text, rnd):
    """Lines whose Big5 length is drawn from a mix: 60 % BBS-style 40-80
    bytes, 40 % anywhere in 20-200."""
    def target():
        return 40 + int(rnd.random() * 41) if rnd.random() < 0.6 else 20 + int(rnd.random() * 181)

    lines = []

    def out(line):
        line = line.strip()
        if 20 <= blen(line) <= 200:
            lines.append(line)

    for para in paragraphs(text):
        line, t = "", target()
        for u in units(para):
            if line and blen(line + u) > t:
                out(line)
                line, t = "", target()
            line += u
        if line:
            out(line)
    return lines


# --- 2. to CP950: only lines that are plain Big5 as well --------------------------

def pool_lines(lines):
    """Each line in CP950, dropping what it lacks; kept only when it is also
    valid Big5 that decodes the same, so Big5 and CP950 readers agree."""
    pool = []
    for line in lines:
        cp = line.encode("cp950", "ignore")
        try:
            same = cp.decode("cp950").encode("big5") == cp
        except UnicodeError:
            same = False
        if same and 20 <= len(cp) <= 200:
            pool.append(cp)
    return pool


# --- 3. posts: random lines, tags, CR LF -------------------------------------------

def post(pool, size, one_line, seed):
    """Lines drawn with replacement until the next would pass `size` bytes."""
    rnd = random.Random(seed + size)

    def pick(n):
        return int(rnd.random() * n)

    def link():
        return b"http://example.com/forum/viewtopic.php?t=%d" % (1000 + pick(90000))

    wraps = [
        lambda s: b"[b]" + s + b"[/b]",
        lambda s: b'[url="' + link() + b'"]' + s + b"[/url]",
        lambda s: b"[font=Arial] " + s + b"[/font=Arial] ",
        lambda s: b"[i]" + s + b"[/i]",
        lambda s: b"[color=red]" + s + b"[/color]",
        lambda s: b"[size=5]" + s + b"[/size]",
        lambda s: b"[quote]" + s + b"[/quote]",
    ]

    def line():
        plain = pool[pick(len(pool))]
        r = rnd.random()
        wrap = wraps[pick(len(wraps))]
        new = plain
        if r < 0.08:  # the whole line tagged
            new = wrap(plain)
        elif r < 0.22:  # a span inside the line tagged
            chars = BIG5_CHAR.findall(plain)
            i = pick(len(chars))
            j = min(i + 1 + pick(12), len(chars))
            new = b"".join(chars[:i]) + wrap(b"".join(chars[i:j])) + b"".join(chars[j:])
        elif r < 0.235:  # a bare link line
            new = link() + b"&p=%d" % pick(1000000)
        return new if len(new) <= 200 else plain

    parts, n = [], 0
    end = b"" if one_line else b"\r\n"
    while True:
        piece = line() + end
        if n + len(piece) > size:
            break
        parts.append(piece)
        n += len(piece)
    return b"".join(parts)


# --- 4. statistics and checksums ---------------------------------------------------

def stats(name, data):
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    crlf = sum(1 for l in lines if l.endswith(b"\r"))
    lengths = [len(l) - (1 if l.endswith(b"\r") else 0) for l in lines] or [0]
    tags = len(TAG.findall(data))
    text = f"{name:<30} bytes={len(data)} lines={len(lines)} crlf={crlf} len={min(lengths)}..{max(lengths)} tags={tags}"
    if name.endswith(".big5.txt") and len(data) <= 25_000_000:
        trails = {}
        for c in BIG5_CHAR.findall(data):
            if len(c) == 2:
                trails[c[1]] = trails.get(c[1], 0) + 1
        text += " big5-trail-bytes: " + " ".join(f"{b:02X}={trails.get(b, 0)}" for b in b"\\[]|")
    return text


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("outdir")
    ap.add_argument("--seed", type=int, default=int(os.environ.get("SEED", 950)))
    ap.add_argument("--skip-100mb", action="store_true", default=os.environ.get("SKIP_100MB") == "1",
                    help="leave out the 100 MB post (also SKIP_100MB=1)")
    ap.add_argument("--no-utf8", action="store_true", default=os.environ.get("NO_UTF8") == "1",
                    help="leave out the UTF-8 twins (also NO_UTF8=1)")
    args = ap.parse_args()

    os.makedirs(args.outdir, exist_ok=True)
    out = os.path.abspath(args.outdir)
    work = tempfile.mkdtemp(prefix="make_corpus.")
    try:
        text = "\n\n".join(source_text(pkg, rel, work) for pkg, rel in SOURCES)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    pool = pool_lines(reflow(text, random.Random(args.seed)))
    if len(pool) < 1000:
        fail(f"only {len(pool)} usable lines in the manuals: the packages' text has changed")
    written = {"pool.big5.txt": b"\n".join(pool) + b"\n"}
    for stem, size, one_line in POSTS:
        if stem == "forum_100MB" and args.skip_100mb:
            continue
        written[stem + ".big5.txt"] = post(pool, size, one_line, args.seed)
        if not args.no_utf8:
            written[stem + ".utf8.txt"] = written[stem + ".big5.txt"].decode("cp950").encode("utf-8")

    sums, report = [], [f"seed={args.seed}  python={sys.version.split()[0]}"]
    for name in sorted(written, key=lambda n: (n != "pool.big5.txt", n)):
        data = written[name]
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        sums.append(f"{hashlib.sha256(data).hexdigest()}  {name}")
        report.append(stats(name, data))
    with open(os.path.join(out, "STATS.txt"), "w") as f:
        f.write("\n".join(report) + "\n")
    # Written last: a corpus with this file is complete.
    with open(os.path.join(out, "SHA256SUMS"), "w") as f:
        f.write("\n".join(sums) + "\n")
    print("\n".join(report))


if __name__ == "__main__":
    main()
