#!/usr/bin/env python3
"""What an installation left on a Windows C: drive and in its registry.

  compare-installs.py snapshot DRIVE_C REGFILE OUT
      writes OUT: one line per file below DRIVE_C (its path from C:\\, size)
      and one per registry value of REGFILE (a regedit export, REGEDIT4 or
      version 5.00), both with Windows' case folded away.
  compare-installs.py changes BEFORE AFTER OUT
      writes OUT: the lines of AFTER that are not in BEFORE (new or changed).
  compare-installs.py compare WINE SIMULATED
      prints what one set of changes holds and the other lacks, by file path
      and by registry key and value name, and the values whose data differ.

Keys are named as Windows 95 names them: HKEY_USERS\\.DEFAULT (on Windows NT
the user's own HKEY_USERS\\S-1-5-21-...) is the current user, and
HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes.
"""
import os
import re
import sys


def registry_lines(path):
    raw = open(path, "rb").read()
    if raw.startswith(b"\xff\xfe") or raw.startswith(b"\xfe\xff"):
        text = raw.decode("utf-16")
    else:
        text = raw.decode("latin-1")
    unicode_export = text.lstrip("\ufeff").startswith("Windows Registry Editor Version 5")
    # Continuation lines end with a backslash.
    joined, pending = [], ""
    for line in text.splitlines():
        line = line.rstrip("\r")
        if pending:
            line = pending + line.strip()
            pending = ""
        if line.endswith("\\") and not line.startswith("["):
            pending = line[:-1]
            continue
        joined.append(line)
    key = None
    for line in joined:
        if line.startswith("["):
            key = canonical_key(line[1:line.rindex("]")])
            continue
        if key is None or not line or line.startswith(";"):
            continue
        name, data = split_value(line)
        if name is None:
            continue
        yield "reg %s|%s = %s" % (key, name.lower(), canonical_data(data, unicode_export))


def canonical_key(key):
    k = re.sub(r"^hkey_users\\s-1-5-21-[^\\]*", "hkey_current_user", key.lower())
    for old, new in (("hkey_users\\.default", "hkey_current_user"),
                     ("hkey_classes_root", "hkey_local_machine\\software\\classes")):
        if k == old or k.startswith(old + "\\"):
            k = new + k[len(old):]
    return k


def split_value(line):
    if line.startswith("@="):
        return "@", line[2:]
    if not line.startswith('"'):
        return None, None
    i, name = 1, []
    while i < len(line):
        c = line[i]
        if c == "\\" and i + 1 < len(line):
            name.append(line[i + 1])
            i += 2
            continue
        if c == '"':
            break
        name.append(c)
        i += 1
    rest = line[i + 1:]
    if not rest.startswith("="):
        return None, None
    return "".join(name), rest[1:]


def canonical_data(data, unicode_export):
    """A value's data, exactly: the same bytes give the same text, and
    different sizes differ (a text padded with NULs, a number of more than 4
    bytes).  A quoted string is a text with one NUL; so is a hex(1) list of
    exactly that, in the export's character set."""
    if data.startswith('"'):
        return "sz:" + data[1:-1].replace('\\"', '"').replace("\\\\", "\\")
    if data.startswith("dword:"):
        return "dword:%08x" % int(data[6:], 16)
    kind = "3"
    if data.startswith("hex("):
        kind = data[4:data.index(")")]
        data = data[data.index(":") + 1:]
    elif data.startswith("hex:"):
        data = data[4:]
    values = bytes(int(b, 16) for b in data.replace(" ", "").split(",") if b)
    if kind == "4" and len(values) == 4:
        return "dword:%08x" % int.from_bytes(values, "little")
    if kind in ("1", "2"):
        text = values.decode("utf-16-le" if unicode_export else "latin-1", "replace")
        if text.endswith("\0") and "\0" not in text[:-1]:
            return ("sz:" if kind == "1" else "hex(2):") + text[:-1]
    if kind in ("1", "2", "7") and unicode_export:
        # The same bytes as a single-byte export would hold them.
        values = values.decode("utf-16-le", "replace").encode("latin-1", "replace")
    return "hex(%s):%s" % (kind, values.hex())


def file_lines(drive_c):
    for root, _dirs, files in os.walk(drive_c):
        for name in files:
            full = os.path.join(root, name)
            rel = os.path.relpath(full, drive_c).replace("/", "\\")
            try:
                size = os.path.getsize(full)
            except OSError:
                continue
            yield "file c:\\%s = %d" % (rel.lower(), size)


def read(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def split_line(line):
    name, _, data = line.partition(" = ")
    return name, data


def main(argv):
    if len(argv) == 5 and argv[1] == "snapshot":
        lines = sorted(set(file_lines(argv[2])) | set(registry_lines(argv[3])))
        with open(argv[4], "w", encoding="utf-8") as out:
            out.writelines(line + "\n" for line in lines)
        return 0
    if len(argv) == 5 and argv[1] == "changes":
        before = set(read(argv[2]))
        with open(argv[4], "w", encoding="utf-8") as out:
            out.writelines(line + "\n" for line in read(argv[3]) if line not in before)
        return 0
    if len(argv) == 4 and argv[1] == "compare":
        wine = dict(split_line(line) for line in read(argv[2]))
        simulated = dict(split_line(line) for line in read(argv[3]))
        for title, names in (
                ("only under Wine", sorted(set(wine) - set(simulated))),
                ("only in the simulated machine", sorted(set(simulated) - set(wine)))):
            print("-- %s: %d" % (title, len(names)))
            for name in names:
                print("   %s = %s" % (name, wine.get(name, simulated.get(name))))
        differ = sorted(n for n in set(wine) & set(simulated) if wine[n] != simulated[n])
        print("-- in both with other data (file: size): %d" % len(differ))
        for name in differ:
            print("   %s\n      Wine: %s\n      simulated: %s" % (name, wine[name], simulated[name]))
        same = len(set(wine) & set(simulated))
        print("-- in both: %d" % same)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
