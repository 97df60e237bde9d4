#!/usr/bin/python3
"""KR70 comparator frames, written apart from the workstation's code.

Reads one request per line on standard input and prints the frames, in hex:
  reset                       -> the reset frame
  value <number> <kind> <1|0> -> "<frame of V=0 with the code> <frame of V>"
                                 or "none <frame of V=0, code 0>"
The check byte is the complement of the 7-bit CRC with generator
x^7 + x^6 + x^5 + x^2 + 1 (most significant bit first, start 0) over bytes
1 .. size-2, with the odd parity of those bytes in bit 7.
"""
import decimal
import sys

# kind, limit, scale, code direct, code reverse
RANGES = [(0, "101.0", 100000, 0, 5), (0, "1001.0", 10000, 1, 6),
          (1, "100001.0", 100, 8, 3), (2, "101.0", 100000, 17, 12)]


def crc7(data):
    reg = 0
    for byte in data:
        for bit in range(7, -1, -1):
            top = (reg >> 6) & 1
            reg = (reg << 1) & 0x7F
            if top ^ ((byte >> bit) & 1):
                reg ^= 0x65
    return reg


def check_byte(data):
    parity = sum(bin(b).count("1") for b in data) & 1
    return (~((parity << 7) | crc7(data))) & 0xFF


def frame(command, payload=b""):
    body = bytes([len(payload) + 3, 0x44, 0x00, command]) + payload
    return bytes([0x01]) + body + bytes([check_byte(body)])


def set_frame(value, code):
    digits = "%08d" % (value % 100000000)
    bcd = bytes(int(digits[i]) << 4 | int(digits[i + 1]) for i in range(0, 8, 2))
    return frame(16, bcd + bytes([code, 0x03, 0xE8]))


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "reset":
            print(frame(1).hex())
            continue
        number = decimal.Decimal(words[1])
        kind = int(words[2])
        direct = words[3] == "1"
        for k, limit, scale, cd, cr in RANGES:
            if k == kind and decimal.Decimal(limit) > number:
                code = cd if direct else cr
                counts = int((number * scale).quantize(decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP))
                print(set_frame(0, code).hex(), set_frame(counts, code).hex())
                break
        else:
            print("none", set_frame(0, 0).hex())


if __name__ == "__main__":
    main()
