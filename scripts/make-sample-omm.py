#!/usr/bin/env python3
"""Writes data/iss-omm.{json,csv,xml,kvn}: the sample set data/iss.txt as
orbit mean-elements messages (CCSDS 502.0-B-3) in each encoding, the values
the text of the set's columns (the implied "0." of the eccentricity and of
the exponent fields written out), as the public element-set services write
them.  tavri-run --elements gives the same orbit from each of them as from
data/iss.txt (tests/runner/elements/runner_omm_test.cpp).

Usage: scripts/make-sample-omm.py [data directory]   (default: data)
"""
import datetime
import json
import os
import sys


def columns(line, first, last):
    return line[first - 1:last]


def exponent(field):
    """ " 30074-3" as "0.30074e-3"."""
    return ("-" if field[0] == "-" else "") + "0." + field[1:6] + "e" + field[6:8]


def whole(text):
    """A whole-number field, blank as 0."""
    return str(int(text)) if text.strip() else "0"


def record(name, l1, l2):
    yy = int(columns(l1, 19, 20))
    year = 2000 + yy if yy < 57 else 1900 + yy
    day = int(columns(l1, 21, 23))
    microseconds = int(columns(l1, 25, 32)) * 864  # 1e-8 day is 864 us
    epoch = datetime.datetime(year, 1, 1) + datetime.timedelta(days=day - 1,
                                                               microseconds=microseconds)
    designator = columns(l1, 10, 17).strip()
    if designator[:2].isdigit() and len(designator) >= 5:
        dy = int(designator[:2])
        object_id = "%d-%s" % (2000 + dy if dy < 57 else 1900 + dy, designator[2:])
    else:
        object_id = designator
    ndot = columns(l1, 34, 43).strip()
    ndot = ndot.replace("-.", "-0.") if ndot.startswith("-.") else ndot.replace(".", "0.", 1) \
        if ndot.startswith(".") else ndot
    return [
        ("OBJECT_NAME", name), ("OBJECT_ID", object_id), ("CENTER_NAME", "EARTH"),
        ("REF_FRAME", "TEME"), ("TIME_SYSTEM", "UTC"), ("MEAN_ELEMENT_THEORY", "SGP4"),
        ("EPOCH", epoch.strftime("%Y-%m-%dT%H:%M:%S.%f")),
        ("MEAN_MOTION", columns(l2, 53, 63).strip()),
        ("ECCENTRICITY", "0." + columns(l2, 27, 33)),
        ("INCLINATION", columns(l2, 9, 16).strip()),
        ("RA_OF_ASC_NODE", columns(l2, 18, 25).strip()),
        ("ARG_OF_PERICENTER", columns(l2, 35, 42).strip()),
        ("MEAN_ANOMALY", columns(l2, 44, 51).strip()),
        ("EPHEMERIS_TYPE", whole(columns(l1, 63, 63))),
        ("CLASSIFICATION_TYPE", columns(l1, 8, 8)),
        ("NORAD_CAT_ID", str(int(columns(l1, 3, 7)))),
        ("ELEMENT_SET_NO", whole(columns(l1, 65, 68))),
        ("REV_AT_EPOCH", whole(columns(l2, 64, 68))),
        ("BSTAR", exponent(columns(l1, 54, 61))),
        ("MEAN_MOTION_DOT", ndot),
        ("MEAN_MOTION_DDOT", exponent(columns(l1, 45, 52))),
    ]


NUMBERS = {"MEAN_MOTION", "ECCENTRICITY", "INCLINATION", "RA_OF_ASC_NODE",
           "ARG_OF_PERICENTER", "MEAN_ANOMALY", "EPHEMERIS_TYPE", "NORAD_CAT_ID",
           "ELEMENT_SET_NO", "REV_AT_EPOCH", "BSTAR", "MEAN_MOTION_DOT", "MEAN_MOTION_DDOT"}


def as_json(r):
    # Numbers bare, as one service writes them: json.dumps of each text as a
    # raw number, the text kept as it is.
    return "[{" + ",".join('"%s":%s' % (k, v if k in NUMBERS else json.dumps(v))
                           for k, v in r) + "}]\n"


def as_csv(r):
    return ",".join(k for k, _ in r) + "\r\n" + ",".join(
        '"%s"' % v if "," in v else v for _, v in r) + "\r\n"


def as_kvn(r):
    units = {"MEAN_MOTION": " [rev/day]", "INCLINATION": " [deg]", "RA_OF_ASC_NODE": " [deg]",
             "ARG_OF_PERICENTER": " [deg]", "MEAN_ANOMALY": " [deg]",
             "BSTAR": " [1/ER]", "MEAN_MOTION_DOT": " [rev/day**2]",
             "MEAN_MOTION_DDOT": " [rev/day**3]"}
    head = ("CCSDS_OMM_VERS = 3.0\nCOMMENT made by scripts/make-sample-omm.py from data/iss.txt\n"
            "CREATION_DATE = 2027-01-01T00:00:00\nORIGINATOR = TAVRI_VENDRA\n")
    return head + "".join("%-19s = %s%s\n" % (k, v, units.get(k, "")) for k, v in r)


def as_xml(r):
    def element(k, v):
        return "          <%s>%s</%s>\n" % (k, v.replace("&", "&amp;").replace("<", "&lt;"), k)
    meta = [f for f in r[:6]]
    mean = [f for f in r[6:13]]
    tle = [f for f in r[13:]]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<ndm>\n  <omm id="CCSDS_OMM_VERS" '
            'version="3.0">\n    <header>\n      <COMMENT>made by scripts/make-sample-omm.py from '
            'data/iss.txt</COMMENT>\n      <CREATION_DATE>2027-01-01T00:00:00</CREATION_DATE>\n'
            '      <ORIGINATOR>TAVRI_VENDRA</ORIGINATOR>\n    </header>\n    <body>\n'
            '      <segment>\n        <metadata>\n' +
            "".join(element(k, v) for k, v in meta).replace("          <", "          <", 0) +
            '        </metadata>\n        <data>\n          <meanElements>\n' +
            "".join("  " + element(k, v) for k, v in mean) +
            '          </meanElements>\n          <tleParameters>\n' +
            "".join("  " + element(k, v) for k, v in tle) +
            '          </tleParameters>\n        </data>\n      </segment>\n    </body>\n'
            '  </omm>\n</ndm>\n')


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else "data"
    with open(os.path.join(data, "iss.txt")) as f:
        name, l1, l2 = [line.rstrip("\n") for line in f.readlines()[:3]]
    r = record(name.strip(), l1, l2)
    for ext, write in (("json", as_json), ("csv", as_csv), ("kvn", as_kvn), ("xml", as_xml)):
        with open(os.path.join(data, "iss-omm." + ext), "w", newline="") as f:
            f.write(write(r))


if __name__ == "__main__":
    main()
