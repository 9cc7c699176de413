#!/usr/bin/env python3
"""Writes the committed seed inputs of the runner's reader fuzz targets
into fuzz/corpus-NAME/, from real files:

  element-sets    data/iss.txt, data/iss-2008.txt and the SGP4 verification
                  set SGP4-VER.TLE (Debian's python3-sgp4), as two- and
                  three-line files, one set or many, with --satellite texts;
  telemetry-csv   recordings made by tavri-run --save-telemetry (the
                  simulation with faults, an element set), cut to short
                  stretches, with piece-size seeds;
  number-format   the numbers of those recordings and of the frames file,
                  as 8-byte words;
  view-request    HTTP requests as a browser sends them to tavri-run --view
                  (the page, its scripts, the stream, the controls) and as
                  an attacker might (paths out of the tree, bad values);
  view-server     the bytes of connections to the viewer's server, its
                  framing edges;
  command-line    the numbers and epochs of the documentation's and the
                  tests' command lines, good and refused, for each reader
                  and each option;
  omm             the orbit mean-elements samples data/iss-omm.*, the
                  verification sets as messages in each encoding, and
                  two-line files for the target's comparison of the two;
  kvn-line        the KVN samples data/iss-omm.kvn and the start of
                  data/iss-sample-oem.txt, an attitude message of the aem
                  seeds, and lines of each kind (units, comments, CR LF,
                  keywords that are none, a NUL).

Usage: fuzz/make_parser_seeds.py BUILD_DIR [NAME...]   (BUILD_DIR holds
tavri-run; the NAMEs, when given, are the only corpora written)
Run it again after changing an input format of a target."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SGP4_VER = "/usr/lib/python3/dist-packages/sgp4/SGP4-VER.TLE"


def corpus(name, seeds):
    """Replaces fuzz/corpus-NAME/ by the seeds, a dict name -> bytes."""
    where = os.path.join(HERE, "corpus-" + name)
    shutil.rmtree(where, ignore_errors=True)
    os.makedirs(where)
    for seed, data in sorted(seeds.items()):
        with open(os.path.join(where, seed), "wb") as f:
            f.write(data)
    print(f"{where}: {len(seeds)} seeds, {sum(len(d) for d in seeds.values())} bytes")


# ---- element sets ---------------------------------------------------------

def verification_sets():
    """(name, line 1, line 2) of each set of SGP4-VER.TLE, the name from the
    comment before it, the lines cut to their 69 columns (the file adds the
    test's start, stop and step times after line 2)."""
    sets, name = [], ""
    lines = open(SGP4_VER).read().splitlines()
    for k, line in enumerate(lines):
        if line.startswith("#"):
            text = line.lstrip("#").split("#")[0].strip()
            name = text or name
        elif line.startswith("1 ") and k + 1 < len(lines) and lines[k + 1].startswith("2 "):
            sets.append((name or "SET " + line[2:7], line[:69], lines[k + 1][:69]))
            name = ""
    return sets


def element_set_seed(start_minutes, selector, text, checksums=True):
    """Flags byte (bit 0: check checksums), the run's start in minutes from
    the set's epoch (int16, big-endian), the --satellite text, '\\n', the
    file."""
    return (struct.pack(">Bh", 1 if checksums else 0, start_minutes) + selector.encode() + b"\n"
            + text.encode())


def with_checksum(line):
    """Columns 1-68 of a data line and their checksum (digits, '-' as 1)."""
    total = sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68])
    return line[:68] + str(total % 10)


def element_set_seeds():
    seeds = {}
    at_epoch, day_later = 0, 24 * 60
    for name in ("iss.txt", "iss-2008.txt"):
        text = open(os.path.join(ROOT, "data", name)).read()
        seeds["data_" + name.replace(".txt", "")] = element_set_seed(at_epoch, "", text)
        seeds["data_" + name.replace(".txt", "") + "_by_name"] = element_set_seed(
            day_later, " iss (zarya) ", text)
        seeds["data_" + name.replace(".txt", "") + "_by_number"] = element_set_seed(
            at_epoch, "25544", text.replace("\n", "\r\n"))
    sets = verification_sets()
    for name, l1, l2 in sets:
        number = l1[2:7].strip()
        seeds["ver_" + number] = element_set_seed(at_epoch, "", l1 + "\n" + l2 + "\n")
        seeds["ver_" + number + "_named"] = element_set_seed(
            day_later, number, "0 " + name + "\n" + l1 + "\n" + l2 + "\n")
    # Many sets: two- and three-line sets mixed, blank lines between some,
    # the last chosen by name and by number.
    many = "".join((name + "\n" if k % 2 else "") + l1 + "\n" + l2 + "\n" + ("\n" if k % 3 == 0 else "")
                   for k, (name, l1, l2) in enumerate(sets[:12]))
    seeds["many"] = element_set_seed(at_epoch, "", many)
    seeds["many_by_name"] = element_set_seed(at_epoch, sets[11][0].lower(), many)
    seeds["many_by_number"] = element_set_seed(at_epoch, sets[10][1][2:7].strip(), many)
    seeds["many_unchecked"] = element_set_seed(at_epoch, "none such", many, checksums=False)
    # Runs across the decay of the two sets of the verification set that
    # decay (its expected states end after 50 and 420 minutes), and a run
    # three weeks before an epoch.
    for number, minutes in (("28872", (46, 48, 50, 52)), ("29141", (416, 420, 424, 428, 432, 436))):
        name, l1, l2 = next(s for s in sets if s[1][2:7].strip() == number)
        for m in minutes:
            seeds[f"ver_{number}_at_{m}_minutes"] = element_set_seed(m, "", l1 + "\n" + l2 + "\n")
    # The ISS set moved to the ends of the two-digit years (1957, 2056) and
    # to the leap day of 2000, its checksum made again.
    name, l1, l2 = open(os.path.join(ROOT, "data", "iss.txt")).read().splitlines()
    for year, day in (("56", "366.50000000"), ("57", "001.00000000"), ("00", "366.99999999")):
        moved = with_checksum(l1[:18] + year + day + l1[32:68])
        seeds[f"iss_year_{year}"] = element_set_seed(at_epoch, "", "\n".join((name, moved, l2)) + "\n")
    # One satellite at two epochs (2008 and 2026, in both orders), chosen by
    # number and by name: the one nearest a start at or a day after the
    # first set's epoch.
    both = (open(os.path.join(ROOT, "data", "iss-2008.txt")).read()
            + open(os.path.join(ROOT, "data", "iss.txt")).read())
    seeds["iss_two_epochs_by_number"] = element_set_seed(at_epoch, "25544", both)
    seeds["iss_two_epochs_by_name"] = element_set_seed(day_later, "ISS (ZARYA)", both)
    seeds["iss_two_epochs_first"] = element_set_seed(at_epoch, "", both)
    newer_first = (open(os.path.join(ROOT, "data", "iss.txt")).read()
                   + open(os.path.join(ROOT, "data", "iss-2008.txt")).read())
    seeds["iss_two_epochs_newer_first"] = element_set_seed(at_epoch, "25544", newer_first)
    # Lines of spaces only, longer than a kept line, with LF and CR LF (a
    # campaign found them read as too long a name with CR LF).
    iss = open(os.path.join(ROOT, "data", "iss.txt")).read()
    seeds["long_blank_lines"] = element_set_seed(at_epoch, "", " " * 80 + "\n" + iss + " " * 200 + "\n")
    seeds["long_blank_lines_crlf"] = element_set_seed(at_epoch, "25544", (" " * 80 + "\n" + iss).replace("\n", "\r\n"))
    # CRs after a line beyond the one of CR LF, and a CR within the spaces
    # at a line's end (found read otherwise past 80 bytes than before).
    name, l1, l2 = iss.splitlines()
    seeds["carriage_returns_after_line"] = element_set_seed(at_epoch, "", "\n".join((name, l1, l2 + "\r" * 73)) + "\n")
    seeds["carriage_return_in_end_spaces"] = element_set_seed(at_epoch, "", " " * 62 + "!" + " " * 13 + "I\r  \n" + iss)
    seeds["weeks_before"] = element_set_seed(-21 * 1440, "", open(os.path.join(ROOT, "data", "iss.txt")).read())
    # Alpha-5 catalog numbers at the edges of the letters, chosen by form
    # and by number; a name that reads as another set's number, chosen by
    # number and in quotes; checksums written by the harness (flag bit 1).
    for form in ("A0000", "H9999", "J0000", "N9999", "P0000", "Z9999"):
        text = "\n".join((name, with_checksum(l1[:2] + form + l1[7:]),
                          with_checksum(l2[:2] + form + l2[7:]))) + "\n"
        seeds["alpha5_" + form] = element_set_seed(at_epoch, form, text)
        number = str((10 + "ABCDEFGHJKLMNPQRSTUVWXYZ".index(form[0])) * 10000 + int(form[1:]))
        seeds["alpha5_" + form + "_by_number"] = element_set_seed(at_epoch, number, iss + text)
    named = "25544\n" + with_checksum(l1[:2] + "11111" + l1[7:]) + "\n" + \
        with_checksum(l2[:2] + "11111" + l2[7:]) + "\n"
    seeds["name_like_a_number"] = element_set_seed(at_epoch, "25544", named + iss)
    seeds["name_like_a_number_quoted"] = element_set_seed(at_epoch, '"25544"', named + iss)
    made = struct.pack(">Bh", 3, 0) + b"\n" + (name + "\n" + l1[:68] + "0\n" + l2[:68] + "0\n").encode()
    seeds["checksums_made_by_the_harness"] = made
    return seeds


def omm_seeds():
    """Flags byte (bit 0: two-line sets to compare with their messages),
    the --satellite text, '\\n', the file."""
    seeds = {}
    for ext in ("json", "csv", "xml", "kvn"):
        text = open(os.path.join(ROOT, "data", "iss-omm." + ext), "rb").read()
        seeds["iss_" + ext] = b"\x00\n" + text
        seeds["iss_" + ext + "_by_number"] = b"\x0025544\n" + text
    for name in ("iss.txt", "iss-2008.txt"):
        seeds["two_line_" + name] = b"\x01\n" + open(os.path.join(ROOT, "data", name), "rb").read()
    sets = verification_sets()
    seeds["two_line_verification"] = b"\x01\n" + "".join(
        n + "\n" + l1 + "\n" + l2 + "\n" for n, l1, l2 in sets).encode()
    # The verification sets as one message file per encoding, written as
    # scripts/make-sample-omm.py writes the sample.
    import runpy
    import types
    sample = types.SimpleNamespace(**runpy.run_path(
        os.path.join(ROOT, "scripts", "make-sample-omm.py")))
    records = [sample.record(n, l1, l2) for n, l1, l2 in sets[:8]]
    seeds["verification_json"] = b"\x00\n" + ("[" + ",".join(
        sample.as_json(r).strip()[1:-1] for r in records) + "]").encode()
    seeds["verification_csv"] = b"\x00\n" + (sample.as_csv(records[0]) + "".join(
        sample.as_csv(r).split("\r\n")[1] + "\r\n" for r in records[1:])).encode()
    seeds["verification_kvn"] = b"\x00\n" + "\n".join(sample.as_kvn(r) for r in records).encode()
    seeds["verification_xml"] = b"\x00\n" + sample.as_xml(records[0]).encode()
    return seeds


# ---- recordings and numbers ----------------------------------------------

RUNS = {
    # name: tavri-run options (each with --save-telemetry and --out-dir)
    "simulation_faults": ["--duration", "30", "--faults", "all", "--seed", "3", "--epoch",
                          "2026-12-23T00:00:00Z"],
    "simulation_2hz": ["--duration", "10", "--sample-rate", "2", "--epoch",
                       "2012-06-30T23:59:50Z"],
    "element_set": ["--tle", os.path.join(ROOT, "data", "iss.txt"), "--epoch",
                    "2026-12-23T06:00:00Z", "--duration", "10", "--faults", "drop,late"],
    "element_set_2008": ["--tle", os.path.join(ROOT, "data", "iss-2008.txt"), "--epoch",
                         "2008-09-20T12:00:00Z", "--duration", "10"],
}


def recordings(runner):
    """The telemetry and frames files of the runs: name -> (telemetry, frames)."""
    out = {}
    with tempfile.TemporaryDirectory() as work:
        for name, options in RUNS.items():
            saved = os.path.join(work, name + ".csv")
            subprocess.run([runner, "--quiet", "--save-telemetry", saved, "--out-dir",
                            os.path.join(work, name)] + options, check=True,
                           stdout=subprocess.DEVNULL)
            with open(saved, "rb") as f, open(os.path.join(work, name, "frames.csv"), "rb") as g:
                out[name] = (f.read(), g.read())
    return out


def csv_seed(piece_seed, text):
    """Four bytes seeding the piece sizes (and the top bit, the live lead
    bound: bits 24-30 the lead, 16-23 the host time), then the text (0xff
    escaped)."""
    return struct.pack("<I", piece_seed) + text.replace(b"\xff", b"\xff\x00")


def number_cell_seeds():
    """Cells at the edges of the value grammar (signs, words, exponents,
    ranges), read without and with the live bounds: the lead bound moving
    on 0.5 s a row (bits 12-15 of the piece seed) and rows to come after
    a time (bit 11, the time in bits 4-10, less 10 s)."""
    header = b"time,CDT_PS_PDInertPosX,CDT_PS_PDInertPosY,CDT_PS_PDInertPosZ\n"
    cells = [b"+1", b"-1", b"+.5", b"-5.", b"1e+5", b"1E-5", b"-inf", b"+inf", b"nan", b"-nan",
             b"+nan", b"4.9e-324", b"1e-400", b"1e400", b"-0", b"007", b"1.7976931348623157e308"]
    rows = b"".join(b"%d,%s,%s,%s\n" % (k, cells[k], cells[(k + 5) % len(cells)],
                                        cells[(k + 11) % len(cells)])
                    for k in range(len(cells)))
    # Cells a lenient reader would take and the grammar refuses.
    refused = [b"+-1", b"-+1", b"--1", b"+-inf", b"+-nan", b"Infinity", b"INF", b"NaN",
               b"nan(1)", b"0x10", b"1e+-5", b"1e", b".", b"- 1", b"1_000"]
    refused_rows = b"".join(b"%d,%s,1,2\n%d.5,1,%s,2\n" % (k, refused[k], k, refused[k])
                            for k in range(len(refused)))
    return {
        "number_cells_refused": csv_seed(23, header + refused_rows),
        "number_cells": csv_seed(21, header + rows),
        "number_cells_live": csv_seed((1 << 31) | (3 << 24) | (2 << 16) | (2 << 12) | 21,
                                      header + rows),
        "number_cells_after": csv_seed((1 << 11) | (13 << 4) | 21, header + rows),
    }


def telemetry_csv_seeds(recorded):
    seeds = number_cell_seeds()
    for k, (name, (telemetry, _)) in enumerate(sorted(recorded.items())):
        lines = telemetry.splitlines(keepends=True)
        head = b"".join(lines[:6])
        seeds[name] = csv_seed(k + 1, head)
        seeds[name + "_crlf_bom"] = csv_seed(7 * k + 3, b"\xef\xbb\xbf" + head.replace(b"\n", b"\r\n"))
        # A live stream cut in the middle of a row.
        seeds[name + "_cut"] = csv_seed(11 * k + 5, head[: len(head) - 100])
        # Live, rows at most 2 s ahead of host time 1 s (the top bit of the
        # piece seed, lead 2, host time 1).
        seeds[name + "_lead"] = csv_seed((1 << 31) | (2 << 24) | (1 << 16) | (k + 3), head)
        # Blank lines, a row repeated (time does not increase), a row again.
        seeds[name + "_repeat"] = csv_seed(13 * k + 9, b"".join(lines[:3]) + b"\n" + lines[2] + lines[3])
    # A line just over the bound, then rows again: 64 copies of 1024 of the
    # last byte of the first row's time, one more byte.
    lines = recorded["simulation_faults"][0].splitlines(keepends=True)
    seeds["overlong_line"] = struct.pack("<I", 99) + lines[0] + b"1\xff\x40" + b"1" + b"\n" + lines[1] + lines[2]
    # Rows of exactly the longest line the reader takes and one byte more:
    # the time cell led by zeros (a run of 63 * 1024 of them, the rest
    # written out).
    row = lines[1].rstrip(b"\n")
    for name, length, end in (("line_65536", 65536, b"\n"), ("line_65537", 65537, b"\n"),
                              ("line_65536_crlf", 65536, b"\r\n")):
        zeros = length - len(row) - 63 * 1024 - 1
        seeds[name] = struct.pack("<I", 5) + lines[0] + b"0\xff\x3f" + b"0" * zeros + row + end + lines[2]
    # A header only, some names only, an empty stream.
    header = lines[0].rstrip(b"\n").split(b",")
    seeds["header_only"] = csv_seed(1, lines[0])
    seeds["some_columns"] = csv_seed(2, b",".join(header[:1] + header[3:9]) + b"\n"
                                     + b"\n".join(b",".join(r.rstrip(b"\n").split(b",")[:1] + r.rstrip(b"\n").split(b",")[3:9])
                                                  for r in lines[1:4]) + b"\n")
    seeds["empty"] = csv_seed(3, b"")
    return seeds


def number_seeds(recorded):
    """Eight numbers of the recordings and frames files a seed."""
    # The edges of the printer's roads first, then the recorded numbers.
    values = [struct.pack("<d", v) for v in (0.0, -0.0, float("inf"), -float("inf"), float("nan"),
                                             5e-324, 1.7976931348623157e308, 1e17, 1e16 - 1, 1e-4,
                                             9.9999999999999995e-5, 0.1, 2.0 ** -70, 2.0 ** -71,
                                             -1e17, 99999999999999984.0)]
    seen = set(values)
    for telemetry, frames in recorded.values():
        for text in (telemetry, frames):
            for line in text.splitlines()[1:40]:
                for cell in line.split(b","):
                    try:
                        v = float(cell)
                    except ValueError:
                        continue
                    bits = struct.pack("<d", v)
                    if bits not in seen:
                        seen.add(bits)
                        values.append(bits)
    return {f"numbers_{k // 8:03d}": b"".join(values[k:k + 8]) for k in range(0, min(len(values), 320), 8)}


# ---- viewer requests ----------------------------------------------------

VIEW_TOKEN = b"0123456789abcdef0123456789abcdef"  # view_request_fuzzer.cpp's TOKEN
VIEW_PORT = b"8765"                               # and its PORT


def view_seed(flags, data):
    """Flags byte (view_request_fuzzer.cpp), then a connection's bytes."""
    return bytes([flags]) + data.replace(b"TOKEN", VIEW_TOKEN).replace(b"PORT", VIEW_PORT)


def split_requests(data):
    """The requests of a recorded connection, each on its own."""
    starts = [m.start() for m in re.finditer(rb"(?m)^(GET|POST|HEAD|PUT) /", data)]
    return [data[a:b] for a, b in zip(starts, starts[1:] + [len(data)])]


HOSTILE = {
    # Out of the served tree.
    "dot_dot": b"GET /app/../../../etc/passwd HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n",
    "dot_dot_encoded": b"GET /app/%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n",
    "vendor_up": b"GET /vendor/../../runner/main.cpp HTTP/1.1\r\nHost: localhost:PORT\r\n\r\n",
    "double_slash": b"GET //etc/passwd HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n",
    "directories_and_stems": b"".join(b"GET " + p + b" HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"
                                      for p in (b"/app/", b"/vendor/", b"/app/main", b"/app", b"/index")),
    "hidden_file": b"GET /app/.eslintrc HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n",
    "absolute_form": b"GET http://127.0.0.1:PORT/scene.json HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n",
    # Who asks.
    "foreign_host": b"GET / HTTP/1.1\r\nHost: attacker.example:PORT\r\n\r\n",
    "no_host_1_0": b"GET /scene.json HTTP/1.0\r\n\r\n",
    "ipv6_host": b"GET /events?token=TOKEN HTTP/1.1\r\nHost: [::1]:PORT\r\n\r\n",
    "stream_no_token": b"GET /events HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n",
    "stream_token_encoded": b"GET /events?tok%65n=%30123456789abcdef0123456789abcdef HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n",
    "control_query_token": b"POST /control/pause?token=TOKEN HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nContent-Length: 0\r\n\r\n",
    "control_foreign_origin": b"POST /control/pause HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nOrigin: http://attacker.example\r\nX-Tavri-Token: TOKEN\r\nContent-Length: 0\r\n\r\n",
    "control_cross_site": b"POST /control/resume HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nSec-Fetch-Site: cross-site\r\nX-Tavri-Token: TOKEN\r\nContent-Length: 0\r\n\r\n",
    # Controls' values and bodies.
    "speed_bad_values": b"".join(b"POST /control/speed?value=" + v + b" HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nX-Tavri-Token: TOKEN\r\nContent-Length: 0\r\n\r\n"
                                 for v in (b"-1", b"nan", b"1e400", b"%2D0", b"", b"60%", b"0x10", b"1e5")),
    "speed_chunked_form": b"POST /control/speed HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nX-Tavri-Token: TOKEN\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nvalue=\r\n2\r\n10\r\n0\r\n\r\n",
    "unknown_control": b"POST /control/stop HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nX-Tavri-Token: TOKEN\r\nContent-Length: 3\r\n\r\nabc",
    # The parser's bounds.
    "body_too_long": b"POST /control/speed HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nContent-Length: 99999\r\n\r\n",
    "two_lengths": b"POST /control/pause HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
    "post_no_length": b"POST /control/pause HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nX-Tavri-Token: TOKEN\r\n\r\n",
    "gzip_coding": b"POST /control/pause HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nTransfer-Encoding: gzip\r\n\r\n",
    "http_2": b"GET / HTTP/2.0\r\nHost: 127.0.0.1:PORT\r\n\r\n",
    "methods": b"".join(m + b" / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n" for m in (b"HEAD", b"PUT", b"OPTIONS", b"DELETE")),
    "header_folding": b"GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nX-A: 1\r\n  continued\r\n\r\n",
    "bare_lf": b"GET /scene.json HTTP/1.1\nHost: 127.0.0.1:PORT\n\n",
    "long_header": b"GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nX-Long: " + b"a" * 8200 + b"\r\n\r\n",
}


def view_request_seeds(runner_dir):
    seeds = {}
    with tempfile.TemporaryDirectory() as captured:
        subprocess.run([sys.executable, os.path.join(HERE, "capture_view_requests.py"),
                        runner_dir, captured], check=True)
        for name in sorted(os.listdir(captured)):
            data = open(os.path.join(captured, name), "rb").read()
            seeds["browser_" + name] = view_seed(0, data)
            for k, request in enumerate(split_requests(data)):
                seeds[f"browser_{name}_{k:02d}"] = view_seed((k * 5) & 0x1f, request)
    for name, data in HOSTILE.items():
        seeds["hostile_" + name] = view_seed(0, data)
    # Nine streams at once (the ninth told to retry), and a stream after
    # the run's end.
    stream = view_seed(0, HOSTILE["ipv6_host"])[1:]
    seeds["streams_nine"] = bytes([16 | 1 | 4]) + stream * 9
    seeds["stream_ended"] = bytes([8]) + stream
    # The timeline with frames run between the controls (flags bits 6-7),
    # a jump back allowed (bit 5) or not.
    for name, flags in TIMELINE_FLAGS.items():
        seeds["timeline_" + name] = view_seed(flags, TIMELINE)
    return seeds


def control(target, body=b""):
    return (b"POST /control/" + target + b" HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nX-Tavri-Token: TOKEN\r\n"
            b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)


TIMELINE = b"".join([
    control(b"go?frame=5"), control(b"step?frames=3"), control(b"step?seconds=0.125"),
    control(b"step", b"frames=2"), control(b"go?frame=2"), control(b"pause"),
    control(b"step?seconds=1e-400"), control(b"go?frame=1&frame=2"),
    control(b"step?frames=1", b"seconds=1"), control(b"speed", b"value=0"), control(b"resume"),
    control(b"go?frame=0"), control(b"speed?value=%2B1e6"), control(b"go?frame=9223372036854775806"),
])
TIMELINE_FLAGS = {"back_1": 32 | 0x40, "back_3": 32 | 0xC0, "live_2": 0x80, "ended_back_1": 8 | 32 | 0x40}


# ---- the viewer's server on a socket -------------------------------------

POST_PAUSE = b"POST /control/pause HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nX-Tavri-Token: TOKEN\r\n"
NEXT = b"GET /scene.json?x=1 HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n"
SERVER_EDGES = {
    "two_hosts": b"GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nHost: evil.example\r\n\r\n",
    "no_host": b"GET / HTTP/1.1\r\n\r\n" + NEXT,
    "lengths_differ": POST_PAUSE + b"Content-Length: 0\r\nContent-Length: 40\r\n\r\n" + NEXT,
    "lengths_agree": POST_PAUSE + b"Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc" + NEXT,
    "length_and_chunked": POST_PAUSE + b"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + NEXT,
    "chunked_capitals": POST_PAUSE + b"Transfer-Encoding: ChUnKeD\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n" + NEXT,
    "chunked_1_0": b"POST /control/pause HTTP/1.0\r\nHost: 127.0.0.1:PORT\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
    "gzip": POST_PAUSE + b"Transfer-Encoding: gzip\r\n\r\n",
    "post_no_length": POST_PAUSE + b"\r\n",
    "length_beyond": POST_PAUSE + b"Content-Length: 1025\r\n\r\n",
    "chunks_beyond": POST_PAUSE + b"Transfer-Encoding: chunked\r\n\r\n" + (b"200\r\n" + b"v" * 512 + b"\r\n") * 3 + b"0\r\n\r\n",
    "body_at_bound": POST_PAUSE + b"Content-Length: 1024\r\n\r\n" + b"b" * 1024 + NEXT,
    "head_then_get": b"HEAD / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n" + NEXT,
    "pipelined_three": NEXT * 3,
    "query_escapes": b"GET /app/%2e%2e/x?value=%41+b&token=TOKEN HTTP/1.1\r\nHost: localhost:PORT\r\nX-Empty:\r\nX-Tab:\tv\r\n\r\n",
}


def view_server_seeds():
    seeds = {}
    for name, data in SERVER_EDGES.items():
        seeds["edge_" + name] = view_seed(0, data)
    for name, data in HOSTILE.items():
        seeds["hostile_" + name] = view_seed(0, data)
    seeds["pad_target"] = view_seed(1, NEXT)
    seeds["pad_header"] = view_seed(2, NEXT)
    return seeds


# The options of command_line_fuzzer.cpp, in its order, after its three
# direct readers (whole numbers, real numbers, the epoch).
COMMAND_LINE_OPTIONS = ["--frames", "--seed", "--port", "--double-on", "--lvlh-gate", "--rate",
                        "--sample-rate", "--duration", "--live-lead", "--speed", "--pause-at",
                        "--dut1", "--epoch"]
WHOLE_TEXTS = ["0", "1", "010", "65535", "65536", "08765", "020000", "0x2001", "-1", "+80",
               "1000000000000000", "1000000000000001", "18446744073709551615",
               "18446744073709551616", "99999999999999999999", " 5", "5 ", ""]
REAL_TEXTS = ["60", "0.5", "1e-3", "+5", "-0", "+-5", "+-0", "-+1", "--1", "0x10", "0x1p3",
              "inf", "nan", "1e309", "1e-400", "4.9e-324", "2.4e-324", "1e6", "1000001",
              "0.9", "-0.9", "0.8999999999999999", ".5", "5.", "1e", "1e+", "1e+-5", "e5",
              "100000", "100001", "0.001", "0.00099999999999999", "1e9", "1e15"]
EPOCH_TEXTS = ["2019-12-09T18:00:00Z", "2019-12-09T18:00:00.250Z", "2019-12-09T18:00:00.2Z",
               "2019-12-09T18:00:00.0001Z", "2019-12-09", "2019-12-09T18:00:00",
               "2019-02-30T00:00:00Z", "2016-12-31T23:59:60Z", "2020-02-29T12:00:00Z",
               "2100-02-29T00:00:00Z", "1980-01-06T00:00:00Z", "1980-01-05T23:59:59.999Z",
               "9999-12-31T23:59:59.999Z", "2019-12-09T24:00:00Z", "2019-13-01T00:00:00Z"]


def command_line_seeds():
    seeds = {}
    for k, (low, high) in enumerate([(0, 2**64 - 1), (1, 10**15), (0, 65535), (0, 1)]):
        for i, text in enumerate(WHOLE_TEXTS):
            seeds[f"whole_{k}_{i:02d}"] = bytes([0]) + struct.pack("<QQ", low, high) + text.encode()
    for i, text in enumerate(REAL_TEXTS):
        seeds[f"real_{i:02d}"] = bytes([1]) + text.encode()
    for i, text in enumerate(EPOCH_TEXTS):
        seeds[f"epoch_{i:02d}"] = bytes([2]) + text.encode()
    for o, option in enumerate(COMMAND_LINE_OPTIONS):
        texts = EPOCH_TEXTS if option == "--epoch" else WHOLE_TEXTS + REAL_TEXTS
        for i, text in enumerate(texts):
            if text:
                seeds[f"option_{option[2:]}_{i:02d}"] = bytes([3 + o]) + text.encode()
    return seeds


def kvn_line_seeds():
    seeds = {}
    with open(os.path.join(ROOT, "data", "iss-omm.kvn"), "rb") as f:
        seeds["iss_omm"] = f.read()
    with open(os.path.join(ROOT, "data", "iss-sample-oem.txt"), "rb") as f:
        seeds["iss_oem_start"] = f.read()[:4000]
    with open(os.path.join(HERE, "corpus-aem", "kvn_v2"), "rb") as f:
        seeds["aem_v2"] = f.read()[1:]  # without the aem target's mode byte
    seeds["kinds"] = (b"CCSDS_OMM_VERS = 3.0\r\n"
                      b"  MEAN_MOTION  =   15.5 [rev/day]   \r\n"
                      b"X = 1[km]\nX = 1 [km] [s]\nOBJECT_NAME = [ISS]\nKEY =\t\n"
                      b"COMMENT\nCOMMENT\tmade by hand\nCOMMENTARY = x\n\n \t \n"
                      b"META_START\n  2027-01-02T00:00:00  1 2\t3 \n"
                      b"Object_Name = ISS\n = 5\nKEY X = 1\nA = B = C\nKEY = a\0b\n")
    return seeds


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    wanted = sys.argv[2:]
    build = sys.argv[1]

    def want(*names):
        return not wanted or any(name in wanted for name in names)

    if want("command-line"):
        corpus("command-line", command_line_seeds())
    if want("element-sets"):
        corpus("element-sets", element_set_seeds())
    if want("omm"):
        corpus("omm", omm_seeds())
    if want("kvn-line"):
        corpus("kvn-line", kvn_line_seeds())
    if want("telemetry-csv", "number-format"):
        recorded = recordings(os.path.join(build, "tavri-run"))
        corpus("telemetry-csv", telemetry_csv_seeds(recorded))
        corpus("number-format", number_seeds(recorded))
    if want("view-request"):
        corpus("view-request", view_request_seeds(build))
    if want("view-server"):
        corpus("view-server", view_server_seeds())


if __name__ == "__main__":
    main()
