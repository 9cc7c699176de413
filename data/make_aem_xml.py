#!/usr/bin/env python3
"""Write the XML twin (the NDM/XML aem element, CCSDS 505.0-B) of a KVN
attitude ephemeris message (CCSDS 504.0-B) of quaternions, keeping every
value's text as written, so that the runner reads the two alike.

    python3 data/make_aem_xml.py data/iss-sample-aem.txt > data/iss-sample-aem.xml
"""
import sys
from xml.sax.saxutils import escape

# The numbers after the epoch on a data line, by ATTITUDE_TYPE, scalar last
# (QUATERNION_TYPE FIRST moves QC and QC_DOT to the front of their group).
RATES = {
    "QUATERNION": ("", []),
    "QUATERNION/DERIVATIVE": ("quaternionRate", ["Q1_DOT", "Q2_DOT", "Q3_DOT", "QC_DOT"]),
    "QUATERNION/RATE": ("rotationRates", ["rotation1", "rotation2", "rotation3"]),
    "QUATERNION/ANGVEL": ("angVel", ["ANGVEL_X", "ANGVEL_Y", "ANGVEL_Z"]),
}
STATE = {
    "QUATERNION": "quaternionEphemeris",
    "QUATERNION/DERIVATIVE": "quaternionDerivative",
    "QUATERNION/RATE": "quaternionEulerRate",
    "QUATERNION/ANGVEL": "quaternionAngVel",
}
UNITS = {"quaternionRate": "1/s", "rotationRates": "deg/s", "angVel": "deg/s"}


def element(name, value, indent, units=""):
    attribute = ' units="%s"' % units if units else ""
    return "%s<%s%s>%s</%s>" % (" " * indent, name, attribute, escape(value), name)


def twin(lines):
    out = ['<?xml version="1.0" encoding="UTF-8"?>']
    part, meta, first = "header", {}, False
    for raw in lines:
        line = raw.strip()
        if not line:
            continue
        if line.startswith("COMMENT"):
            text = line[len("COMMENT"):].strip()
            indent = {"header": 4, "metadata": 8, "data": 8}.get(part, 8)
            out.append(element("COMMENT", text, indent))
            continue
        if line == "META_START":
            if part == "header":
                out += ["  </header>", "  <body>"]
            out += ["    <segment>", "      <metadata>"]
            part, meta = "metadata", {}
            continue
        if line == "META_STOP":
            out.append("      </metadata>")
            first = meta.get("QUATERNION_TYPE") == "FIRST"
            part = "between"
            continue
        if line == "DATA_START":
            out.append("      <data>")
            part = "data"
            continue
        if line == "DATA_STOP":
            out += ["      </data>", "    </segment>"]
            part = "after"
            continue
        if part == "data":
            words = line.split()
            kind = meta["ATTITUDE_TYPE"]
            out += ["        <attitudeState>", "          <%s>" % STATE[kind],
                    element("EPOCH", words[0], 12), "            <quaternion>"]
            q = words[1:5]
            names = ["QC", "Q1", "Q2", "Q3"] if first else ["Q1", "Q2", "Q3", "QC"]
            out += [element(n, v, 14) for n, v in zip(names, q)]
            out.append("            </quaternion>")
            group, rate_names = RATES[kind]
            if group:
                if first and group == "quaternionRate":
                    rate_names = ["QC_DOT", "Q1_DOT", "Q2_DOT", "Q3_DOT"]
                out.append("            <%s>" % group)
                out += [element(n, v, 14, UNITS[group]) for n, v in zip(rate_names, words[5:])]
                out.append("            </%s>" % group)
            out += ["          </%s>" % STATE[kind], "        </attitudeState>"]
            continue
        key, value = (s.strip() for s in line.split("=", 1))
        if key == "CCSDS_AEM_VERS":
            out += ['<aem id="CCSDS_AEM_VERS" version="%s">' % value, "  <header>"]
            continue
        if part == "metadata":
            meta[key] = value
        out.append(element(key, value, 8 if part == "metadata" else 4))
    out += ["  </body>", "</aem>"]
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as f:
        sys.stdout.write(twin(f.read().splitlines()))
