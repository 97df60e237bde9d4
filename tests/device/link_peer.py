#!/usr/bin/python3
"""An independent peer of the local UDP link between the workstation and the HART
configurator, for the tests. It binds 127.0.0.1:PORT and talks to 127.0.0.1:PEER.
One command per stdin line, one answer line on stdout:

  send HEX                  datagram bytes (type byte included)         -> ok
  sendfrom HEX              the same from another local port            -> ok
  current CODE VALUE        type 1: uint8 and little-endian double      -> ok
  pv CODE VALUE             type 4                                      -> ok
  window ID                 type 5: little-endian int64                 -> ok
  summary F A LO HI U I M   type 3, texts as hex of their UTF-8 bytes    -> ok
  recv [MS]                 next datagram from PEER within MS (500)     -> see below
  quit

recv prints 'none', or 'got TYPE PAYLOADHEX' followed by a decoding for the fixed
layouts: 'rec CODE VALUE' (types 1, 4, 8), 'id N' (type 5), 'byte N' (types 2, 9) or
'summary F A LO HI UNITHEX IDHEX MODELHEX NULS' (type 3, NULS = the offsets of the
first NUL of each text field).
"""
import socket
import struct
import sys


def text_field(hex_text):
    raw = bytes.fromhex(hex_text)[:29]
    return raw + b"\0" * (30 - len(raw))


def describe(data):
    t, payload = data[0], data[1:]
    line = "got %d %s" % (t, payload.hex())
    if t in (1, 4, 8) and len(payload) == 9:
        code, value = struct.unpack("<Bd", payload)
        line += " rec %d %r" % (code, value)
    elif t == 5 and len(payload) == 8:
        line += " id %d" % struct.unpack("<q", payload)[0]
    elif t in (2, 9) and len(payload) == 1:
        line += " byte %d" % payload[0]
    elif t == 3 and len(payload) == 108:
        found, addr, lo, hi = struct.unpack("<BBdd", payload[:18])
        fields = [payload[18:48], payload[48:78], payload[78:108]]
        texts = [f.split(b"\0", 1)[0].hex() or "-" for f in fields]
        nuls = [str(f.find(b"\0")) for f in fields]
        line += " summary %d %d %r %r %s %s %s %s" % (found, addr, lo, hi, texts[0], texts[1], texts[2],
                                                      ",".join(nuls))
    return line


def main():
    port, peer = int(sys.argv[1]), int(sys.argv[2])
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", port))
    other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    other.bind(("127.0.0.1", 0))
    target = ("127.0.0.1", peer)
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        cmd, args = words[0], words[1:]
        out = "ok"
        if cmd == "send":
            sock.sendto(bytes.fromhex(args[0]) if args else b"", target)
        elif cmd == "sendfrom":
            other.sendto(bytes.fromhex(args[0]), target)
        elif cmd in ("current", "pv"):
            sock.sendto(bytes([1 if cmd == "current" else 4]) + struct.pack("<Bd", int(args[0]), float(args[1])),
                        target)
        elif cmd == "window":
            sock.sendto(b"\x05" + struct.pack("<q", int(args[0])), target)
        elif cmd == "summary":
            payload = struct.pack("<BBdd", int(args[0]), int(args[1]), float(args[2]), float(args[3]))
            payload += text_field(args[4]) + text_field(args[5]) + text_field(args[6])
            sock.sendto(b"\x03" + payload, target)
        elif cmd == "recv":
            sock.settimeout((int(args[0]) if args else 500) / 1000.0)
            out = "none"
            try:
                while True:
                    data, sender = sock.recvfrom(65536)
                    if sender == target and data:
                        out = describe(data)
                        break
            except socket.timeout:
                pass
        elif cmd == "quit":
            break
        else:
            out = "error unknown command"
        print(out, flush=True)


if __name__ == "__main__":
    main()
