#!/usr/bin/env python3
"""Writes the committed seed inputs of tavri_vendra_fuzz into fuzz/corpus/.

Each seed is a header of 8 bytes (flags, nodes left out, UTC epoch offset,
first host time) and one operation per byte, as frame_fuzzer.cpp reads them:
the low four bits of an operation byte say what it does, the high four bits
its parameter.  Run it again after changing the script language."""
import os
import struct

# Header flags.
DEBUG_STATE, DEBUG_OE, DOUBLE_ON, PUBLISH, LVLH_GATE, EARTH_OFF, LEAVE_OUT, ODD_ARGS = (
    1, 2, 4, 8, 16, 32, 64, 128)
# Operation kinds.
(FRAME, RAW_FRAME, NASTY, RAW_VALUE, UNREADABLE, STATE, SUN, QUAT, TAG, EARTH_FLAG, GATE,
 DOUBLE, CHANNEL, GOOD_SECONDS, FRAMES, GOOD) = range(16)
STEP_60HZ, STEP_1S, STEP_HOUR, STEP_DAY, STEP_WEEKS = 5, 8, 13, 14, 15
NAMES = 17


def header(flags, left_out=0, epoch=0x0BADCAFE, first_time=10):
    return bytes([flags, left_out]) + struct.pack(">I", epoch) + struct.pack(">H", first_time)


def op(kind, p=0, *args):
    return bytes([kind | (p << 4)]) + bytes(args)


def raw(value):
    return struct.pack(">d", value)


def good_seconds(n):
    out = b""
    while n > 0:
        k = min(n, 16)
        out += op(GOOD_SECONDS, k - 1)
        n -= k
    return out


def new_tag_and_frames(frames=60):
    return op(TAG, 0) + op(FRAMES, frames // 4 - 1)


SEEDS = {
    # Good telemetry for a minute: waiting, initialization, fresh and stale.
    "good_minute": header(PUBLISH | LVLH_GATE) + good_seconds(64),
    # A burst of not-a-number states, then good samples again.
    "nan_burst_recovery": header(PUBLISH | LVLH_GATE) + good_seconds(8)
    + b"".join(op(STATE, 12, k) + new_tag_and_frames() for k in range(6)) + good_seconds(60),
    # Samples just around the 1000 m plausibility limit, more than 50 in a row.
    "plausibility_limit": header(PUBLISH) + good_seconds(4)
    + b"".join(op(STATE, 9, k) + op(TAG, 0) + op(FRAMES, 2) for k in range(60)) + good_seconds(4),
    # Every orbit class and degenerate state, each propagated for an hour.
    "orbit_classes": header(PUBLISH | DEBUG_STATE | DEBUG_OE) + good_seconds(3)
    + b"".join(op(STATE, p, k) + op(TAG, 0) + op(FRAME, STEP_60HZ) + op(FRAME, STEP_60HZ)
               + op(FRAME, STEP_HOUR) + op(FRAME, STEP_60HZ)
               for p in range(1, 16) for k in (0, 127, 128, 129, 255)),
    # Every name set to every nasty value in turn, with frames between.
    "nasty_values": header(PUBLISH | LVLH_GATE | DOUBLE_ON | DEBUG_STATE) + good_seconds(3)
    + b"".join(op(NASTY, 0, n, v) + op(TAG, 0) + op(FRAME, STEP_60HZ) + op(FRAME, STEP_60HZ)
               for v in range(0, 46, 3) for n in range(2, NAMES)),
    # Every name unreadable in turn, with several statuses.
    "unreadable_names": header(PUBLISH | LVLH_GATE) + good_seconds(3)
    + b"".join(op(UNREADABLE, 0, n, s) + op(TAG, 0) + op(FRAMES, 1) + op(GOOD)
               for n in range(NAMES) for s in (1, 0xFF, 0x80)),
    # Channel published late, EARTH flag and LVLH gate toggled, tag zero and NaN.
    "flags_and_channel": header(0) + op(FRAMES, 3) + op(CHANNEL, 0) + good_seconds(3)
    + op(EARTH_FLAG, 0) + op(FRAMES, 3) + op(EARTH_FLAG, 0) + good_seconds(3)
    + op(GATE) + good_seconds(2) + op(DOUBLE) + good_seconds(2) + op(TAG, 15) + op(FRAMES, 3)
    + op(TAG, 14) + op(FRAMES, 3) + op(TAG, 0) + good_seconds(2) + op(EARTH_FLAG, 8)
    + op(FRAMES, 2) + op(EARTH_FLAG, 10) + good_seconds(3) + op(CHANNEL, 1) + good_seconds(2),
    # Sun vectors and quaternions at their limits.
    "attitude_limits": header(PUBLISH | LVLH_GATE | DEBUG_STATE) + good_seconds(3)
    + b"".join(op(SUN, p, k) + op(QUAT, q, k) + op(TAG, 0) + op(FRAME, STEP_60HZ)
               for p in range(16) for q in range(16) for k in (0, 128, 255) if (p + q + k) % 5 == 0),
    # Host time steps from microseconds to weeks, and raw steps.
    "time_steps": header(PUBLISH, epoch=0xFFFFFFFF, first_time=0) + good_seconds(2)
    + b"".join(op(FRAME, p) for p in range(16) for _ in range(3))
    + op(RAW_FRAME) + raw(float("nan")) + op(RAW_FRAME) + raw(float("inf"))
    + op(RAW_FRAME) + raw(-1.0) + op(RAW_FRAME) + raw(5e-324) + op(RAW_FRAME) + raw(9.9e6)
    + good_seconds(3) + op(FRAME, STEP_WEEKS) + op(TAG, 5) + op(FRAME, STEP_DAY) + good_seconds(2),
    # A scene without some nodes, odd arguments.
    "missing_nodes": header(PUBLISH | LEAVE_OUT | ODD_ARGS | DOUBLE_ON | LVLH_GATE, left_out=0xA4)
    + good_seconds(4) + op(STATE, 10, 255) + new_tag_and_frames() + good_seconds(3),
    # Good samples made degenerate but finite (zero, denormal, tiny, too slow
    # and huge velocities, degenerate positions, overflowing attitude and
    # tags): while initializing, then after stale runs and after fresh runs,
    # a good sample after each.
    "degenerate_states": header(PUBLISH | LVLH_GATE | DOUBLE_ON) + op(FRAMES, 0)
    + op(GOOD, 1, 0) + op(TAG, 0) + op(FRAMES, 0) + op(GOOD, 4, 0) + op(TAG, 0) + op(FRAMES, 0)
    + op(GOOD) + op(TAG, 0) + good_seconds(3)
    + b"".join((op(GOOD) + op(TAG, 0) + op(FRAME, STEP_60HZ) if k % 2 else b"")
               + op(GOOD, p, k) + op(TAG, 0) + op(FRAMES, 0) + op(GOOD) + op(TAG, 0) + op(FRAMES, 0)
               for p in range(1, 8)
               for k in (0, 1, 2, 4, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67))
    + b"".join(op(GOOD, p, k) + op(TAG, 0) + op(FRAMES, 0) + op(GOOD) + op(TAG, 0) + op(FRAME, STEP_60HZ)
               for p in range(8, 16) for k in (0, 9, 40, 58, 62, 80, 84, 88)),
    # Raw values: signalling NaN, negative NaN, huge, tiny.
    "raw_values": header(PUBLISH | DEBUG_STATE) + good_seconds(3)
    + b"".join(op(RAW_VALUE, 0, n) + raw(v) + op(TAG, 0) + op(FRAME, STEP_60HZ) + op(FRAME, STEP_60HZ)
               for n in range(NAMES)
               for v in (struct.unpack(">d", bytes.fromhex("7ff0000000000001"))[0],
                         struct.unpack(">d", bytes.fromhex("fff8000000000000"))[0], 1.7e308, 1e-320)),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(here, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
    print(f"{name}: {len(data)} bytes")
