#!/usr/bin/python3
"""Writes calibrator archive files for the archive tests, straight from the
file layout: a header (number u64, header length i64, record size i64, time
i64 in ms, kind, five channel bytes, three decimals, unit and free texts) and
fixed-size records (time i64 at 8, relay state at 17, eight 16-byte value
slots from 24: state byte, 7 padding bytes, double), all little-endian.

Usage: archive_fixtures.py <folder>   (the folder of one calibrator's files)
       archive_fixtures.py <folder> --one-byte-records <number> <bytes>
       (one measurement file of that number with <bytes> records of one byte)
"""
import os
import struct
import sys

T0 = 1765000000000  # 2025-12-06 05:46:40 UTC


def text(value, size):
    raw = value.encode("utf-8") if isinstance(value, str) else value
    raw = raw[:size]
    return raw + b"\0" * (size - len(raw))


def header(number, kind=0, main=255, aux=255, ref=255, relay=255,
           decimals=(5, 5, 5), units=("", "", "", "", ""), error_units="",
           text1="", text2="", length=352, record=152, time=T0):
    h = struct.pack("<Qqqq", number, length, record, time)
    h += bytes([kind, main, aux, ref, relay, 255]) + bytes(decimals) + b"\0" * 7
    h += struct.pack("<dd", 0.0, 0.0)
    for u in units:
        h += text(u, 20)
    h += text("", 20) + text(error_units, 20)
    h += text(text1, 30) + text(text2, 30) + text("", 30) + text("", 51) + b"\0" * 7
    assert len(h) == 352
    if length > 352:
        h += b"\xAA" * (length - 352)
    return h[:length]


def slot(state, value):
    return struct.pack("<B7xd", state, value)


def record(time, relay=0, aux=(1, 0.0), aux2=(1, 0.0), main=(1, 0.0),
           main2=(1, 0.0), ref=(1, 0.0), error=(1, 0.0), limit=(1, 0.0), size=152):
    r = b"\0" * 8 + struct.pack("<q", time) + bytes([0, relay]) + b"\0" * 6
    r += slot(*aux) + slot(*aux2) + slot(*main) + slot(*main2) + slot(*ref)
    r += slot(0, 0.0) + slot(*error) + slot(*limit)
    assert len(r) == 152
    return r[:size]


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    if len(sys.argv) == 5 and sys.argv[2] == "--one-byte-records":
        number, size = int(sys.argv[3]), int(sys.argv[4])
        write(folder, str(number), header(number, kind=0, main=12, record=1) + b"\0" * size)
        return

    # Measurement, unified signal on the main channel: two main values.
    h = header(10, kind=0, main=12, decimals=(3, 5, 5), units=("мА", "", "", "кПа", ""))
    write(folder, "10", h + record(T0 + 1000, main=(0, 4.5), main2=(0, 12.25))
          + record(T0 + 2000, main=(5, 0.0), main2=(6, 0.0)))

    # Verification with absolute errors; no auxiliary channel: the input is shown.
    h = header(9, kind=3, main=0, ref=1, relay=0, decimals=(2, 1, 4),
               units=("°C", "Ом", "°C", "Ом", ""), error_units="°C",
               text1="ТСП-100", text2="Датчик №5")
    write(folder, "9", h + record(T0 + 3000, relay=7, aux=(0, 99.5), main=(0, 100.126),
                                  main2=(0, 138.5), ref=(0, 100.0),
                                  error=(0, -0.125), limit=(9, 0.0))
          + record(T0 + 4000, relay=1, aux=(4, 0.0), main=(3, 0.0), main2=(2, 0.0),
                   ref=(0, 50.5), error=(0, 0.5), limit=(0, 0.3)))

    # Verification with relative errors, a header of 1000 bytes and records of
    # 100 bytes (the slots from 104 on read as zero).
    h = header(2, kind=2, main=6, aux=0, decimals=(3, 3, 3), units=("мА", "мА", "", "", ""),
               length=1000, record=100)
    write(folder, "2", h + record(T0 + 5000, aux=(0, 4.0), main=(0, 4.004), size=100)
          + record(T0 + 6000, aux=(0, 20.0), main=(0, 19.99), size=100))

    # A copy of archive 8 under another name: refused, the name is the number.
    h = header(8, kind=1, main=6, aux=2, decimals=(3, 2, 5), units=("мА", "%", "", "", "кПа"))
    write(folder, "8", h + record(T0 + 7000, main=(0, 12.0), aux=(0, 50.0), aux2=(0, 250.0)))
    write(folder, "7", header(8, kind=0, main=8, ref=0) + b"\0" * 152 * 5)

    # Three records; the channel codes not recorded.
    write(folder, "3", header(3, kind=0) + record(T0) * 3)

    # A short header (64 bytes): what it does not hold keeps the defaults,
    # whatever the file read before it held.
    short = header(27, kind=0, main=11, decimals=(1, 1, 1), units=("мВ", "", "", "", ""), length=64)
    write(folder, "27", short + record(T0, main=(0, 1.5)))
    write(folder, "28", header(28, kind=0, main=11, decimals=(1, 1, 1), units=("мВ", "", "", "", ""))
          + record(T0, main=(0, 1.5)))

    # A unit text of 20 non-zero bytes: the next field is not part of it.
    full = header(30, kind=0, main=10, units=("ABCDEFGHIJKLMNOPQRST", "xyz", "", "", ""))
    write(folder, "30", full + record(T0, main=(0, 0.0)))

    # Damaged files.
    write(folder, "20", header(20, record=0) + record(T0))
    write(folder, "21", header(21, record=153) + record(T0) + b"\0")
    write(folder, "22", header(22, record=-152) + record(T0))
    write(folder, "23", header(23, length=352)[:16].replace(struct.pack("<q", 352), struct.pack("<q", 8))
          + b"\0" * 400)
    write(folder, "24", header(24, length=352)[:8] + struct.pack("<q", 5000) + header(24)[16:] + record(T0))
    write(folder, "25", header(25)[:10])
    write(folder, "26", b"")
    # Nineteen whole readings and 100 bytes of a twentieth: cut inside a reading.
    write(folder, "29", header(29, kind=0, main=12) + record(T0) * 19 + b"\x22" * 100)
    write(folder, "abc", header(31, record=0) + record(T0))

    # A hidden file (a file manager's note) is no archive file.
    write(folder, ".directory", b"[Desktop Entry]\n")


if __name__ == "__main__":
    main()
