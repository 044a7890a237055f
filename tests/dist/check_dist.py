#!/usr/bin/python3
"""The Windows program folder and zip as a user gets them.

Usage: check_dist.py --dist <dist/> --zip <kovalt05-windows-x64.zip> --debug <dist-debug/>
                     --built <folder of the built programs> --objdump <x86_64-w64-mingw32-objdump>

- the zip unpacks into one folder, Kovalt05/, holding exactly the files of dist/;
- the programs in dist/ are stripped (no symbols, no debug sections) and name their debug file,
  which stays in the build folder with the symbols of the program as it was built;
- each program carries its application manifest: per-monitor DPI awareness, common controls 6,
  the supported Windows versions, run as the user who starts it.
"""
import argparse
import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

PROGRAMS = ["kovalt05.exe", "kovalt05-admin.exe"]
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
}
RT_MANIFEST = 24


def resources(path):
    """{type id: {name id: bytes of the first language}} from the PE file's resource section."""
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "%s is no PE file" % path
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
    table = optional + optional_size
    for i in range(sections):
        vsize, va, raw_size, raw = struct.unpack_from("<IIII", data, table + i * 40 + 8)
        if va <= rsrc_rva < va + max(vsize, raw_size):
            base = raw + rsrc_rva - va
            break
    else:
        return {}

    def entries(offset):
        named, ids = struct.unpack_from("<12xHH", data, base + offset)
        for k in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * k)
            yield name, target

    def leaf(target):
        while target & 0x80000000:
            target = next(entries(target & 0x7FFFFFFF))[1]
        rva, size = struct.unpack_from("<II", data, base + target)
        start = raw + rva - va
        return data[start:start + size]

    found = {}
    for kind, target in entries(0):
        if kind & 0x80000000:
            continue
        found[kind] = {name: leaf(sub) for name, sub in entries(target & 0x7FFFFFFF)}
    return found


def check_manifest(path):
    manifests = resources(path).get(RT_MANIFEST, {})
    assert list(manifests) == [1], "%s: manifests %s, expected one of number 1" % (path, list(manifests))
    root = ET.fromstring(manifests[1])

    def texts(tag):
        return [e.text.strip() for e in root.iter() if e.tag.endswith("}" + tag) and e.text]

    awareness = texts("dpiAwareness")
    assert awareness and awareness[0].split(",")[0].strip() == "PerMonitorV2", "%s: dpiAwareness %s" % (path, awareness)
    assert texts("dpiAware") == ["true/pm"], "%s: dpiAware %s" % (path, texts("dpiAware"))
    ids = [e.attrib for e in root.iter() if e.tag.endswith("}assemblyIdentity")]
    assert any(a.get("name") == "Microsoft.Windows.Common-Controls" and a.get("version") == "6.0.0.0" for a in ids), \
        "%s: no common controls 6: %s" % (path, ids)
    supported = {e.attrib.get("Id") for e in root.iter() if e.tag.endswith("}supportedOS")}
    assert supported == SUPPORTED_OS, "%s: supportedOS %s" % (path, supported)
    levels = [e.attrib.get("level") for e in root.iter() if e.tag.endswith("}requestedExecutionLevel")]
    assert levels == ["asInvoker"], "%s: requestedExecutionLevel %s" % (path, levels)


def symbols(objdump, path):
    out = subprocess.run([objdump, "-t", path], capture_output=True, text=True, timeout=60, check=True).stdout
    return [line for line in out.splitlines() if line.startswith("[")]


def sections(objdump, path):
    out = subprocess.run([objdump, "-h", path], capture_output=True, text=True, timeout=60, check=True).stdout
    return [line.split()[1] for line in out.splitlines() if line.strip()[:1].isdigit()]


def main():
    parser = argparse.ArgumentParser()
    for option in ("--dist", "--zip", "--debug", "--built", "--objdump"):
        parser.add_argument(option, required=True)
    a = parser.parse_args()

    files = sorted(os.path.relpath(os.path.join(d, f), a.dist).replace(os.sep, "/")
                   for d, _, names in os.walk(a.dist) for f in names)
    with zipfile.ZipFile(a.zip) as z:
        names = z.namelist()
        outside = [n for n in names if not n.startswith("Kovalt05/")]
        assert not outside, "zip entries outside Kovalt05/: %s" % outside
        packed = sorted(n[len("Kovalt05/"):] for n in names if not n.endswith("/"))
        assert packed == files, "zip %s, dist %s" % (packed, files)
        for name in PROGRAMS:
            with open(os.path.join(a.dist, name), "rb") as f:
                assert z.read("Kovalt05/" + name) == f.read(), "the zip's %s is not dist's" % name

    for name in PROGRAMS:
        shipped = os.path.join(a.dist, name)
        built = os.path.join(a.built, name)
        debug = os.path.join(a.debug, name + ".debug")
        assert not symbols(a.objdump, shipped), "%s has symbols" % shipped
        shipped_sections = sections(a.objdump, shipped)
        assert not [s for s in shipped_sections if s.startswith(".debug")], "%s: %s" % (shipped, shipped_sections)
        assert ".gnu_debuglink" in shipped_sections, "%s names no debug file" % shipped
        assert os.path.exists(debug), "%s is missing" % debug
        assert symbols(a.objdump, debug), "%s holds no symbols" % debug
        assert symbols(a.objdump, built), "the built %s has lost its symbols" % built
        check_manifest(shipped)
        print("%s: %d bytes, built %d bytes; debug file %d bytes" % (
            name, os.path.getsize(shipped), os.path.getsize(built), os.path.getsize(debug)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
