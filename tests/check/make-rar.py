#!/usr/bin/env python3
"""Writes a small RAR archive of stored (uncompressed) files, from the public descriptions
of the RAR 4 and RAR 5 formats, since no free tool writes RAR.

    make-rar.py 4|5 OUT.rar [--encrypted NAME]... NAME=FILE...

NAME is the path inside the archive, "/" between its parts (a part ending in "/" alone, as
"a/", makes a folder). RAR 4 names are stored in code page 936 (GBK) with "\\" between the
parts, without the Unicode flag, as WinRAR on a Chinese Windows writes them; RAR 5 names in
UTF-8. A NAME given to --encrypted is flagged as encrypted (its data stays as it is: a reader
must refuse it for the flag alone).
"""
import struct
import sys
import zlib

DOS_TIME = (2024 - 1980) << 25 | 3 << 21 | 5 << 16 | 9 << 11  # 2024-03-05 09:00


def rar4(entries, encrypted):
    def block(head_type, flags, body, add=b""):
        size = 7 + len(body)
        header = struct.pack("<BHH", head_type, flags, size) + body
        return struct.pack("<H", zlib.crc32(header) & 0xFFFF) + header + add

    out = b"Rar!\x1a\x07\x00"
    out += block(0x73, 0, struct.pack("<HI", 0, 0))
    for name, data in entries:
        folder = name.endswith("/")
        raw = name.rstrip("/").replace("/", "\\").encode("gbk")
        flags = 0x8000 | (0xE0 if folder else 0) | (0x04 if name in encrypted else 0)
        body = struct.pack("<IIBIIBBHI", len(data), len(data), 2, zlib.crc32(data), DOS_TIME,
                           20, 0x30, len(raw), 0x10 if folder else 0x20) + raw
        out += block(0x74, flags, body, data)
    return out + block(0x7B, 0x4000, b"")


def vint(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            return bytes(out)


def rar5(entries, encrypted):
    def block(body, data=b""):
        size = vint(len(body))
        return struct.pack("<I", zlib.crc32(size + body)) + size + body + data

    out = b"Rar!\x1a\x07\x01\x00"
    out += block(vint(1) + vint(0) + vint(0))
    for name, data in entries:
        if name in encrypted:
            raise SystemExit("RAR 5 keeps encryption in an extra record this helper does not write")
        folder = name.endswith("/")
        raw = name.rstrip("/").encode("utf-8")
        file_flags = 0x0004 | (0x0001 if folder else 0)
        body = (vint(2) + vint(0x0002) + vint(len(data)) + vint(file_flags) + vint(len(data))
                + vint(0x10 if folder else 0x20) + struct.pack("<I", zlib.crc32(data))
                + vint(0) + vint(0) + vint(len(raw)) + raw)
        out += block(body, data)
    return out + block(vint(5) + vint(0) + vint(0))


def main():
    version, target, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    encrypted = set()
    entries = []
    while rest:
        arg = rest.pop(0)
        if arg == "--encrypted":
            encrypted.add(rest.pop(0))
            continue
        name, _, path = arg.partition("=")
        data = b""
        if path:
            with open(path, "rb") as f:
                data = f.read()
        entries.append((name, data))
    with open(target, "wb") as f:
        f.write(rar4(entries, encrypted) if version == "4" else rar5(entries, encrypted))


if __name__ == "__main__":
    main()
