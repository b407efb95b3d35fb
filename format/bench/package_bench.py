"""The Python peer of package_bench.cpp: Python's zipfile and json on the same package.

  package_bench.py load PACKAGE     bytes in memory -> meta, parsed document.json, asset bytes
  package_bench.py save PACKAGE     the same objects -> a package of the same entries and methods

Prints one JSON line: seconds, peak and starting resident set sizes in bytes of the timed step
(the peak is reset just before it starts)."""
import io
import json
import sys
import time
import zipfile

STORED_EXT = (".png", ".gif", ".jpg", ".webp")


def rss(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    return 0


def reset_peak():
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")


def load(data):
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        meta = json.loads(z.read("meta.json"))
        document = json.loads(z.read("document.json"))
        assets = [(n, z.read(n)) for n in z.namelist() if n.startswith("assets/")]
    return meta, document, assets


def save(meta, document, assets):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        def put(name, data, method):
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
        put("mimetype", b"application/vnd.vellumtrove+zip", zipfile.ZIP_STORED)
        put("meta.json", json.dumps(meta, separators=(",", ":")), zipfile.ZIP_DEFLATED)
        put("document.json", json.dumps(document, indent=2, ensure_ascii=False), zipfile.ZIP_DEFLATED)
        for name, data in assets:
            put(name, data, zipfile.ZIP_STORED if name.endswith(STORED_EXT) else zipfile.ZIP_DEFLATED)
    return buf.getvalue()


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        data = f.read()
    objects = load(data) if mode == "save" else None
    reset_peak()
    start_rss = rss("VmRSS")
    t = time.perf_counter()
    result = load(data) if mode == "load" else save(*objects)
    seconds = time.perf_counter() - t
    print(json.dumps({"seconds": seconds, "peak_rss": rss("VmHWM"), "start_rss": start_rss,
                      "size": len(result) if mode == "save" else len(result[2])}))


if __name__ == "__main__":
    main()
