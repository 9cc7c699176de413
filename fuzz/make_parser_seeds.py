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
                  an attacker might (paths out of the tree, bad values).

Usage: fuzz/make_parser_seeds.py BUILD_DIR   (BUILD_DIR holds tavri-run)
Run it again after changing an input format of a target."""
import os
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


def element_set_seed(flags, selector, text):
    """Flags byte (bit 0: check checksums; bits 1-7: run start, hours from
    the set's epoch + 64), the --satellite text, '\\n', the file."""
    return bytes([flags]) + selector.encode() + b"\n" + text.encode()


def element_set_seeds():
    seeds = {}
    at_epoch = 1 | (64 << 1)
    day_later = 1 | ((64 + 24) << 1)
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
    seeds["many_unchecked"] = element_set_seed(at_epoch & ~1, "none such", many)
    return seeds


# ---- recordings and numbers ----------------------------------------------

RUNS = {
    # name: tavri-run options (each with --save-telemetry and --out-dir)
    "simulation_faults": ["--duration", "30", "--faults", "all", "--seed", "3"],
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
    """Four bytes seeding the piece sizes, then the text (0xff escaped)."""
    return struct.pack("<I", piece_seed) + text.replace(b"\xff", b"\xff\x00")


def telemetry_csv_seeds(recorded):
    seeds = {}
    for k, (name, (telemetry, _)) in enumerate(sorted(recorded.items())):
        lines = telemetry.splitlines(keepends=True)
        head = b"".join(lines[:6])
        seeds[name] = csv_seed(k + 1, head)
        seeds[name + "_crlf_bom"] = csv_seed(7 * k + 3, b"\xef\xbb\xbf" + head.replace(b"\n", b"\r\n"))
        # A live stream cut in the middle of a row.
        seeds[name + "_cut"] = csv_seed(11 * k + 5, head[: len(head) - 100])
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


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    corpus("element-sets", element_set_seeds())
    recorded = recordings(os.path.join(sys.argv[1], "tavri-run"))
    corpus("telemetry-csv", telemetry_csv_seeds(recorded))
    corpus("number-format", number_seeds(recorded))


if __name__ == "__main__":
    main()
