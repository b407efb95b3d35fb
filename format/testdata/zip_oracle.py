"""Independent reference for the package tests, run under Debian's /usr/bin/python3.

  inspect FILE          the archive as Python's zipfile reads it, as JSON
  make PLAN OUT         writes the archive a JSON plan describes (entries in order, each with its
                        name, Base64 data and method; optional patches of declared sizes)
  many BASE N OUT       the package BASE with empty entries added up to N in all
"""
import base64
import io
import json
import struct
import sys
import zipfile

METHODS = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED, "bzip2": zipfile.ZIP_BZIP2}
NAMES = {v: k for k, v in METHODS.items()}


def inspect(path):
    with open(path, "rb") as f:
        raw = f.read()
    with zipfile.ZipFile(io.BytesIO(raw)) as z:
        entries = []
        for info in z.infolist():
            local_extra = struct.unpack_from("<H", raw, info.header_offset + 28)[0]
            entries.append({
                "name": info.filename,
                "method": NAMES.get(info.compress_type, str(info.compress_type)),
                "date_time": list(info.date_time),
                "size": info.file_size,
                "header_offset": info.header_offset,
                "local_extra": local_extra,
                "central_extra": len(info.extra),
                "flag_bits": info.flag_bits,
                "data": base64.b64encode(z.read(info)).decode("ascii"),
            })
        print(json.dumps({"testzip": z.testzip(), "entries": entries}))


def patch_sizes(raw, name, size):
    """Declares `size` as the uncompressed size of `name` in its local and central headers."""
    raw = bytearray(raw)
    encoded = name.encode("utf-8")
    pos = raw.find(b"PK\x01\x02")
    while pos >= 0:
        name_len, = struct.unpack_from("<H", raw, pos + 28)
        if bytes(raw[pos + 46:pos + 46 + name_len]) == encoded:
            struct.pack_into("<I", raw, pos + 24, size)
            local, = struct.unpack_from("<I", raw, pos + 42)
            struct.pack_into("<I", raw, local + 22, size)
        pos = raw.find(b"PK\x01\x02", pos + 4)
    return bytes(raw)


def make(plan_path, out):
    with open(plan_path) as f:
        plan = json.load(f)
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for e in plan["entries"]:
            info = zipfile.ZipInfo(e["name"], date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = METHODS[e.get("method", "deflated")]
            z.writestr(info, base64.b64decode(e["data"]))
    raw = buf.getvalue()
    for p in plan.get("patch_sizes", []):
        raw = patch_sizes(raw, p["name"], p["size"])
    with open(out, "wb") as f:
        f.write(raw)


def many(base, n, out):
    with zipfile.ZipFile(base) as src, zipfile.ZipFile(out, "w") as z:
        infos = src.infolist()
        for info in infos:
            z.writestr(info, src.read(info))
        for i in range(n - len(infos)):
            z.writestr(zipfile.ZipInfo("filler/%d" % i), b"")


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "inspect":
        inspect(sys.argv[2])
    elif cmd == "make":
        make(sys.argv[2], sys.argv[3])
    elif cmd == "many":
        many(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    else:
        sys.exit("unknown command " + cmd)
