#!/usr/bin/python3
# Peak memory and time of the checker on small hostile files, made here (never committed): zip packages whose
# shared-string part inflates to 200 MiB and 1000 MiB of empty items, a package whose parts all share one
# inflated 1000 MiB of data, and a .csv line "100,," followed by 200 MB of fields.
# Each file is also interrupted with Ctrl-C after a second, to show how soon the checker stops.
# Run by hand: bench/hostile_files.py CHECKER [CHECKER...]  (each checker is run on every file)
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

RT = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
MIB = 1 << 20


def deflate_repeated(head, unit, total, tail):
    """Raw deflate of head + unit * n + tail (n fills `total` bytes) without holding it whole."""
    z = zlib.compressobj(9, zlib.DEFLATED, -15)
    crc = zlib.crc32(head)
    out = [z.compress(head)]
    block = unit * (MIB // len(unit))
    n = (total - len(head) - len(tail)) // len(unit)
    size = len(head)
    while n > 0:
        k = min(n, MIB // len(unit))
        piece = block if k == MIB // len(unit) else unit * k
        crc = zlib.crc32(piece, crc)
        out.append(z.compress(piece))
        size += len(piece)
        n -= k
    crc = zlib.crc32(tail, crc)
    out.append(z.compress(tail))
    out.append(z.flush())
    return b"".join(out), crc & 0xFFFFFFFF, size + len(tail)


def zip_package(entries, aliases=()):
    """entries: (name, method, data, crc, size); aliases: (name, target entry index) sharing that entry's data."""
    body, central, offsets = b"", b"", []
    for name, method, data, crc, size in entries:
        n = name.encode()
        offsets.append(len(body))
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0, crc, len(data), size, len(n), 0) + n + data
    records = [(e[0], i) for i, e in enumerate(entries)] + list(aliases)
    for name, i in records:
        _, method, data, crc, size = entries[i]
        n = name.encode()
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0, crc, len(data), size,
                               len(n), 0, 0, 0, 0, 0, offsets[i]) + n
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(records), len(records), len(central), len(body), 0)
    return body + central + end


def stored(name, text):
    data = text.encode()
    return (name, 0, data, zlib.crc32(data) & 0xFFFFFFFF, len(data))


def book(strings_part, extra=()):
    return [
        stored("_rels/.rels", '<Relationships><Relationship Id="r" Type="' + RT +
               'officeDocument" Target="xl/workbook.xml"/></Relationships>'),
        stored("xl/workbook.xml", '<workbook xmlns:r="r"><sheets><sheet name="S" r:id="s"/></sheets></workbook>'),
        stored("xl/_rels/workbook.xml.rels", '<Relationships><Relationship Id="s" Type="' + RT +
               'worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="t" Type="' + RT +
               'sharedStrings" Target="sharedStrings.xml"/></Relationships>'),
        stored("xl/worksheets/sheet1.xml",
               '<worksheet><sheetData><row r="1"><c><v>100</v></c><c><v>220</v></c></row></sheetData></worksheet>'),
        strings_part,
    ] + list(extra)


def strings_bomb(mib):
    data, crc, size = deflate_repeated(b"<sst>", b"<si><t/></si>", mib * MIB, b"</sst>")
    return ("xl/sharedStrings.xml", 8, data, crc, size)


def make(folder):
    files = []
    for mib in (200, 1000):
        path = os.path.join(folder, "strings_%d.xlsx" % mib)
        with open(path, "wb") as f:
            f.write(zip_package(book(strings_bomb(mib))))
        files.append(path)
    # One inflated 1000 MiB shared by the sheet, the shared strings and the styles (overlapping entries).
    entries = book(strings_bomb(1000))
    path = os.path.join(folder, "overlapping.xlsx")
    with open(path, "wb") as f:
        f.write(zip_package(entries[:3] + entries[4:], [("xl/worksheets/sheet1.xml", 3), ("xl/styles.xml", 3)]))
    files.append(path)
    path = os.path.join(folder, "long_line.csv")
    with open(path, "wb") as f:
        f.write(b"100,,")
        chunk = b"12345," * (MIB // 6)
        for _ in range(200 * 1000 * 1000 // len(chunk)):
            f.write(chunk)
        f.write(b"\n")
    files.append(path)
    return files


def measure(checker, path):
    run = subprocess.run(["/usr/bin/time", "-v", checker, path], capture_output=True, text=True)
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1))
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", run.stderr).group(1)
    return run.returncode, rss // 1024, wall


def interrupt(checker, path, after=1.0):
    """Seconds from a Ctrl-C (SIGINT) sent `after` seconds into the run to the checker's end, and its exit."""
    started = time.monotonic()
    process = subprocess.Popen([checker, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        process.wait(after)
        return process.returncode, 0.0
    except subprocess.TimeoutExpired:
        pass
    process.send_signal(signal.SIGINT)
    sent = time.monotonic()
    process.wait()
    return process.returncode, time.monotonic() - sent


def main():
    with tempfile.TemporaryDirectory() as folder:
        files = make(folder)
        for path in files:
            print("%-18s %8.1f KB" % (os.path.basename(path), os.path.getsize(path) / 1000))
        for checker in sys.argv[1:]:
            for path in files:
                code, mib, wall = measure(checker, path)
                stopped, late = interrupt(checker, path)
                print("%-40s %-18s exit %3d  peak %6d MiB  %8s   Ctrl-C after 1 s: exit %3d in %.2f s"
                      % (checker, os.path.basename(path), code, mib, wall, stopped, late))


main()
