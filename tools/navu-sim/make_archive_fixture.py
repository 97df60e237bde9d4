#!/usr/bin/python3
"""Writes calibrator archive files for the simulator's archive window.

Each file is one recording: a 352-byte header (number, header length, record
size, time, kind, channel signal codes, decimals, unit and free texts) and
records of 152 bytes (time, relay state and eight 16-byte value slots), all
little-endian. Usage: make_archive_fixture.py <folder>
"""
import os
import struct
import sys

HEADER = 352
RECORD = 152


def text(value, size):
    raw = value.encode("utf-8")[: size - 1]
    return raw + b"\0" * (size - len(raw))


def header(number, kind, main_signal, aux_signal, start_ms):
    h = struct.pack("<Qqqq", number, HEADER, RECORD, start_ms)
    h += struct.pack("<BBBBBB", kind, main_signal, aux_signal, 255, 255, 255)
    h += struct.pack("<BBB", 3, 4, 5) + b"\0" * 7
    h += struct.pack("<dd", 0.0, 0.0)
    h += text("°C", 20) + text("мА", 20) + text("", 20) + text("Ом", 20) + text("", 20)
    h += text("", 20) + text("%", 20) + text("Датчик", 30) + text("№ 17", 30) + text("", 30)
    h += text("", 51)
    h += b"\0" * (HEADER - len(h))
    assert len(h) == HEADER
    return h


def slot(state, value):
    return struct.pack("<B7xd", state, value)


def record(i, start_ms):
    r = b"\0" * 8 + struct.pack("<q", start_ms + 1000 * i) + bytes([0, i % 2]) + b"\0" * 6
    r += slot(0, 4.0 + 0.1 * i) + slot(1, 0.0) + slot(0, 20.0 + i) + slot(0, 107.79 + 0.39 * i)
    r += slot(4, 0.0) + slot(0, 0.0) + slot(9, 0.0) + slot(0, 0.5)
    assert len(r) == RECORD
    return r


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    start = 1765000000000
    files = {17: (0, 0, 2, 3), 18: (1, 6, 255, 0), 19: (2, 0, 0, 20)}
    for number, (kind, main_signal, aux_signal, count) in files.items():
        data = header(number, kind, main_signal, aux_signal, start)
        data += b"".join(record(i, start) for i in range(count))
        with open(os.path.join(folder, str(number)), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
