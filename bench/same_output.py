#!/usr/bin/env python3
"""Runs two builds of tarnwick on the same boards and compares everything they leave.

    bench/same_output.py OLD_BINARY NEW_BINARY [--scratch DIR]

For a change meant to make tarnwick faster without changing what it does: each board is
copied twice, OLD runs in one copy and NEW in the other ("-M" then "-C"), and the exit
status, the standard output, the activity log and the index file must match byte for
byte, stamps masked. The boards: the sample board, boards of real listings and logs, a
synthetic board, and small boards of awkward names and board logs (names inside names,
one-letter names, high bytes, NUL bytes, line-feed-only logs, an end-of-file mark, an
over-long line, more excerpts than the memory set aside for them, quoted and dotted long
names mentioned in other cases).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REALDATA = os.path.join(os.path.dirname(ROOT), "shared", "realdata")
STAMP = re.compile(rb"\d\d-\d\d-\d\d\d\d \d\d:\d\d:\d\d: ")


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


def config(areas, upload="UPLOAD/", index="DUPES.IDX", board_log="BOARD.LOG"):
    lines = [b"FILE_AREA " + a.encode() for a in areas]
    lines += [b"UPLOAD_AREA " + upload.encode(), b"FILE_INDEX " + index.encode(),
              b"DUP_LOG TARNWICK.LOG", b"MAX_LOG " + board_log.encode()]
    return crlf(*lines)


def write(folder, name, data):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def listing(*names):
    return crlf(b" Header line", b"", *[n + b"  1,234 01-02-94  about " + n for n in names])


# Upload names chosen to overlap, nest and repeat.
AWKWARD = [b"FOO", b"FOOBAR", b"OOB", b"A", b"ABAB", b"BABA", b"\x80\xe9T", b"\xff",
           b"VERYLONGNAMEOFAFILE1", b"VERYLONGNAMEOFAFILE2", b"FOO", b"E", b"Z"]


def awkward_board(folder, board_log):
    write(folder, "TARNWICK.CFG", config(["AREA1/", "AREA2/"]))
    write(folder, "AREA1/Files.bbs", listing(*[n + b".ZIP" for n in AWKWARD[:7]],
                                            b"A.ZIP", b"FOOBAR.ARJ", b".PROFILE"))
    write(folder, "AREA2/Files.bbs", listing(*[n + b".ARJ" for n in AWKWARD[5:]],
                                            b"\x80\xe9T.LZH", b"NOEXT"))
    write(folder, "UPLOAD/Files.bbs",
          listing(*[n + b".ZIP" for n in AWKWARD], b".PROFILE", b"README"))
    if board_log is not None:
        write(folder, "BOARD.LOG", board_log)


AWKWARD_LOG = crlf(
    b"FOO at the start", b"at the end FOO", b"FOOBAR and FOO and FOOBAR", b"xABABABx BABAB",
    b"caf\x80\xe9T\xff\xff here", b"A", b"", b"nothing here", b"VERYLONGNAMEOFAFILE2 x",
    b"VERYLONGNAMEOFAFILE VERYLONGNAMEOFAFILE1", b"OOBOOB", b"E Z", b"tab\tFOO\tend",
    b"no space after FOO", b"   FOO   ") + b"lone CR FOO\rnext\rline FOO\n\rstill\r\n" + \
    b"NUL F\x00OO dropped\r\nlast line without end FOO"


def cases(scratch):
    """(name, folder, modes) for every board; the folder is made here."""
    out = []

    folder = os.path.join(scratch, "sample")
    shutil.copytree(os.path.join(ROOT, "examples", "board"), folder)
    out.append(("sample board", folder))

    if os.path.isdir(REALDATA):
        folder = os.path.join(scratch, "znode3")
        shutil.copytree(os.path.join(REALDATA, "znode3"), folder)
        areas = ["", "LATEST/", "TCJ/", "Z3NEW/", "Z3UTIL/"]
        shutil.copy(os.path.join(REALDATA, "logs", "mystic_errors.log"),
                    os.path.join(folder, "BOARD.LOG"))
        # The real upload listing holds more than the 200 entries the list takes.
        uploads = read(folder, "UPLOADS/FILES.BBS").split(b"\r\n")
        write(folder, "UPLOADS/FILES.BBS", b"\r\n".join(uploads[:150]))
        write(folder, "TARNWICK.CFG", config(areas, upload="UPLOADS/"))
        out.append(("real listings, mixed line ends log", folder))

        folder = os.path.join(scratch, "listings")
        names = []
        for sub in ("ansi-bbs", "misc"):
            for name in sorted(os.listdir(os.path.join(REALDATA, sub))):
                area = "R%02d/" % len(names)
                names.append(area)
                os.makedirs(os.path.join(folder, area))
                shutil.copy(os.path.join(REALDATA, sub, name),
                            os.path.join(folder, area, "Files.bbs"))
        # Uploads: every real listing's names at once, cut to the 200 the list holds.
        write(folder, "UPLOAD/Files.bbs", b"\r\n".join(uploads[:150]))
        log = b"".join(open(os.path.join(folder, a, "Files.bbs"), "rb").read() for a in names)
        write(folder, "BOARD.LOG", log)
        write(folder, "TARNWICK.CFG", config(names))
        out.append(("real listings as areas and as board log", folder))

    generator = os.path.join(scratch, "make_board")
    subprocess.run([os.environ.get("CXX", "c++"), "-O2", "-std=c++20", "-o", generator,
                    os.path.join(ROOT, "bench", "make_board.cc")], check=True)
    synthetic = [
        ("synthetic board", ["--dups", "60", "--log-lines", "30000", "--mentions", "20"]),
        ("synthetic board, one upload, large log",
         ["--uploads", "1", "--dups", "1", "--log-lines", "400000", "--mentions", "20"]),
        ("synthetic board, 10,000 uploads",
         ["--uploads", "10000", "--dups", "1000", "--log-lines", "300000", "--mentions", "3"]),
    ]
    for name, args in synthetic:
        folder = os.path.join(scratch, re.sub(r"\W+", "-", name))
        subprocess.run([generator, folder, "--areas", "5", "--entries", "2000"] + args,
                       check=True)
        out.append((name, folder))

    logs = {
        "awkward names": AWKWARD_LOG,
        "no board log": None,
        "empty board log": b"",
        "board log with the mark first": b"\x1aFOO\r\n",
        "mark in the board log": crlf(b"FOO one", b"FOO two\x1aFOO three", b"FOO four"),
        "line-feed-only board log": b"FOO a\nBABA b\nnone\n\nE\n",
        "NUL bytes everywhere": b"\x00F\x00O\x00O\x00 x\r\n\x00\x00\r\n",
        "over-long line after excerpts":
            crlf(b"FOO before", b"E before") + b"FOO" * 11000 + b"\r\n" + crlf(b"FOO after"),
        "over-long line first": b"x" * 40000 + b"\r\n" + crlf(b"FOO after"),
        "line of the longest length": crlf(b"FOO " + b"y" * 32763, b"FOO z"),
        "a name in every line": b"".join(b"%07d FOO seen\r\n" % i for i in range(100000)),
        # E is in almost every line: its excerpts outgrow the memory set aside for them,
        # and are read again for each report; Z's stay held.
        "more excerpts than memory": b"".join(
            b"%07d some text E here and more Z\r\n" % i for i in range(400000)),
    }
    # Logs of 10 MiB and more, read in stretches where the machine has the processors, with
    # the awkward bytes past the first stretches.
    big = b"".join(b"+ %07d Ann downloaded DOM%05d.ZIP from area 3\r\n" % (i, i % 99991)
                   for i in range(220000))
    mixed = b"".join(b"line %d FOO" % i + (b"\r\n", b"\n", b"\r", b"\n\r")[i % 4]
                     for i in range(700000))
    logs.update({
        "large log": big + AWKWARD_LOG,
        "large log of mixed line ends": mixed,
        "large log, NUL bytes late": big + b"late F\x00OO\x00 and \x00E\r\n" + big,
        "large log, mark late": big + b"FOO before\x1aFOO after\r\n" + big,
        "large log, over-long line late": big + b"FOO" * 11000 + b"\r\n" + big,
        "large log, no line end at its end": big + b"FOO last",
        "large log, CR at its end": big + b"FOO last\r",
        "large log, byte-order mark first": b"\xef\xbb\xbfFOO first\r\n" + big,
    })
    for name, log in logs.items():
        folder = os.path.join(scratch, re.sub(r"\W+", "-", name))
        awkward_board(folder, log)
        out.append((name, folder))

    # Long names of many byte values that share their first 20 bytes.
    folder = os.path.join(scratch, "long-names")
    plain = bytes(b for b in range(1, 256) if b not in b" .\r\n\x1a")
    long_names = [plain[:20] + plain[(7 * i) % 200:] + b"%03d" % i for i in range(40)]
    write(folder, "TARNWICK.CFG", config(["AREA1/"]))
    write(folder, "AREA1/Files.bbs", listing(*[n + b".ZIP" for n in long_names[::2]]))
    write(folder, "UPLOAD/Files.bbs", listing(*[n + b".ARJ" for n in long_names]))
    write(folder, "BOARD.LOG", crlf(*[b"x " + n + b" y" for n in long_names[::3]],
                                    *[n[:-1] + b" cut short" for n in long_names]))
    out.append(("long names sharing their heads", folder))

    # Long names as present-day listings write them, quoted or with several dots, and
    # mentioned in the board log in other cases, some beyond the finder's 16-byte heads.
    folder = os.path.join(scratch, "long-names-any-case")
    write(folder, "TARNWICK.CFG", config(["AREA1/"]))
    write(folder, "AREA1/Files.bbs", crlf(
        b'"My File.zip"  a name with a space', b'"Another Long File Name.tar.gz"  x',
        b"putty-0.81.zip  an ssh client", b"This.Is.A.Long.Name.v2.tar.gz  x",
        b"linux-6.1.tar.gz\tkernel sources", b"ZDE16.LBR  editor", b'"unclosed.zip  x',
        b"MixedCaseLongName-Version2.zip  x", b"caf\xc3\xa9.zip  x", b"X[1.ZIP  x"))
    write(folder, "UPLOAD/Files.bbs", crlf(
        b'"my file.zip"  again', b'"ANOTHER LONG FILE NAME.tar.xz"  x', b"putty-0.82.zip  x",
        b"this.is.another.name.zip  x", b"LINUX-6.1.TAR.XZ  x", b"zde16.lbr  x",
        b'"Unclosed.zip  x', b"mixedcaselongname-version2.arj  x", b"CAF\xc3\x89.ZIP  x",
        b"x{1.zip  x", b"ZDE16.ARJ  x"))
    write(folder, "BOARD.LOG", crlf(
        b'10:00 Ann uploaded "My File.zip" (12k)', b"10:01 MY FILE and my file",
        b"10:02 got another long file name.tar.gz today", b"10:03 Uploaded ZDE16.LBR by Carl",
        b"10:04 moved zde16.lbr and Zde16.Lbr", b"10:05 got linux-6.1.tar.gz\tfrom Dan",
        b"10:06 MIXEDCASELONGNAME-VERSION2 MixedCaseLongName-Version1", b"x[1 X{1 caf\xc3\xa9",
        b"\"unclosed.zip was here"))
    out.append(("long names in any case", folder))

    # Awkward index lines, read by -C as they stand.
    folder = os.path.join(scratch, "awkward-index")
    awkward_board(folder, AWKWARD_LOG)
    write(folder, "DUPES.IDX", b"FOO.ZIP\r\n\r\nA.ZIP\r\n.FOO\r\nFOO\r\nFOO.\r\nFOO.A.B\r\n"
          b"E.ZIP\nZ.ZIP\r\x00F\x00OO.ZIP\r\n\x1aFOO.ZIP\r\n")
    out.append(("awkward index, -C only", folder))
    return out


def run(binary, folder, mode):
    # Standard error is kept apart: it carries the diagnostics, which an older build may
    # not write, and is not part of what must stay the same.
    result = subprocess.run([binary, mode], cwd=folder, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    return result.returncode, result.stdout


def masked(data):
    return STAMP.sub(b"<stamp> ", data)


def read(folder, name):
    try:
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("--scratch", default="/tmp/tarnwick-same-output")
    a = p.parse_args()
    old, new = os.path.abspath(a.old), os.path.abspath(a.new)
    shutil.rmtree(a.scratch, ignore_errors=True)
    os.makedirs(a.scratch)
    differ = 0
    for name, folder in cases(os.path.join(a.scratch, "boards")):
        modes = ["-C"] if name.endswith("-C only") else ["-M", "-C"]
        copies = {}
        for who in ("old", "new"):
            copies[who] = os.path.join(a.scratch, who, os.path.basename(folder))
            shutil.copytree(folder, copies[who], symlinks=True)
        for mode in modes:
            seen = {}
            for who, binary in (("old", old), ("new", new)):
                status, out = run(binary, copies[who], mode)
                seen[who] = (status, masked(out), masked(read(copies[who], "TARNWICK.LOG") or b""),
                             read(copies[who], "DUPES.IDX"))
            same = seen["old"] == seen["new"]
            what = ", ".join(part for part, x, y in zip(
                ("exit status", "standard output", "activity log", "index"),
                seen["old"], seen["new"]) if x != y)
            print("%-6s %-45s %s  (exit %d, %d bytes out)" % (
                "same" if same else "DIFFER", name, mode, seen["new"][0], len(seen["new"][1])))
            if not same:
                print("       differs in: " + what)
                differ += 1
    print("%d runs differ" % differ)
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
