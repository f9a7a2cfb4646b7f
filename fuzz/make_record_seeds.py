#!/usr/bin/env python3
"""Writes seeds of the record target from drawings the host saved: for each
class of proxy entity or object in the DXF files given, the smallest record
as "ClassName\\n" followed by the record bytes, into the folder given last.

    fuzz/make_record_seeds.py out/demo/plan.dxf fuzz/corpus/record
"""
import os
import sys

FIRST_CLASS_ID = 500


def pairs(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    for i in range(0, len(lines) - 1, 2):
        yield int(lines[i].strip()), lines[i + 1].strip()


def records(path):
    classes = []
    obj = None
    for code, value in pairs(path):
        if code == 0:
            if obj is not None:
                yield obj
            obj = {"type": value, "items": []}
            continue
        if obj is not None:
            obj["items"].append((code, value))
            if obj["type"] == "CLASS" and code == 1:
                classes.append(None)
            if obj["type"] == "CLASS" and code == 2:
                classes[-1] = value
    if obj is not None:
        yield obj
    yield {"classes": classes}


def main():
    *drawings, out = sys.argv[1:]
    best = {}
    for path in drawings:
        found = list(records(path))
        classes = found[-1]["classes"]
        for obj in found[:-1]:
            if obj["type"] not in ("ACAD_PROXY_ENTITY", "ACAD_PROXY_OBJECT"):
                continue
            class_id, data, into = None, "", None
            for code, value in obj["items"]:
                if code == 91:
                    class_id = int(value)
                elif code in (93, 161):
                    into = "data"
                elif code in (92, 160):
                    into = "graphics"
                elif code == 310 and into == "data":
                    data += value
                elif code != 310:
                    into = None
            if class_id is None or not 0 <= class_id - FIRST_CLASS_ID < len(classes):
                continue
            name = classes[class_id - FIRST_CLASS_ID]
            record = bytes.fromhex(data)
            if name not in best or len(record) < len(best[name]):
                best[name] = record
    os.makedirs(out, exist_ok=True)
    for name, record in sorted(best.items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(name.encode() + b"\n" + record)
        print(f"{name}: {len(record)} bytes")


if __name__ == "__main__":
    main()
