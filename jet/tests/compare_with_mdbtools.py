#!/usr/bin/env python3
"""Reads every table of every fixture with jettool and with mdbtools (an
independent reader) and checks that both agree: the list of user tables, the
columns (names, types, sizes), every value of every row, and the properties
of every table and column.

usage: compare_with_mdbtools.py JETTOOL FIXTURES_DIR
Exit status 0 when everything agrees; otherwise every difference is printed.
"""
import base64
import csv
import decimal
import io
import json
import pathlib
import re
import struct
import subprocess
import sys

DATE_FORMAT = "%Y-%m-%d %H:%M:%S"


def run(*args):
    result = subprocess.run(args, capture_output=True, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, args))} failed: {result.stderr.decode(errors='replace')}")
    return result.stdout.decode("utf-8")


def json_lines(text):
    return [json.loads(line, parse_float=decimal.Decimal) for line in text.split("\n") if line.strip()]


class Comparison:
    def __init__(self, jettool, fixtures):
        self.jettool = jettool
        self.fixtures = fixtures
        self.failures = []
        self.checked_values = 0

    def fail(self, where, message):
        self.failures.append(f"{where}: {message}")

    # --- tables -----------------------------------------------------------
    def tables(self, path):
        """The user tables, and with them the system tables."""
        listing = [line.split("\t") for line in run(self.jettool, "tables", path).splitlines()]
        for kinds, flags in ((("table",), ["-1"]), (("table", "system-table"), ["-S", "-1"])):
            ours = [fields[1] for fields in listing if fields[0] in kinds]
            theirs = [name for name in run("mdb-tables", *flags, path).splitlines() if name]
            if sorted(ours) != sorted(theirs):
                self.fail(path.name, f"tables differ: ours {ours}, mdbtools {theirs}")
        return ours

    # --- schema -----------------------------------------------------------
    MDB_TYPE_NAMES = {
        "Text": "Text", "Memo": "Memo/Hyperlink", "Byte": "Byte", "Integer": "Integer",
        "Long Integer": "Long Integer", "Single": "Single", "Double": "Double",
        "Date/Time": "DateTime", "Currency": "Currency", "Yes/No": "Boolean",
        "OLE Object": "OLE", "Replication ID": "Replication ID", "Decimal": "Numeric",
        "Binary": "Binary",
        # mdbtools 1.0 knows neither type by name.
        "Date/Time Extended": "Unknown_0014", "Large Number": "Unknown_0013",
    }

    def mdb_columns(self, path, table):
        text = run("mdb-schema", "--no-not-null", "-T", table, path)
        columns = []
        for line in text.splitlines():
            match = re.match(r"^\s+\[(.*)\]\s+(.*?)(?:\s*\((.*)\))?,?\s*$", line)
            if match:
                columns.append((match.group(1), match.group(2), match.group(3)))
        return columns

    def compare_schema(self, path, table):
        ours = json_lines(run(self.jettool, "schema", path, table))
        theirs = self.mdb_columns(path, table)
        where = f"{path.name} {table}"
        our_names, their_names = [c["name"] for c in ours], [c[0] for c in theirs]
        if sorted(our_names) != sorted(their_names):
            self.fail(where, f"column names differ: ours {our_names}, mdbtools {their_names}")
            return ours
        if our_names != their_names:
            # mdbtools orders columns by their stored number, we by their
            # ordinal position; the two differ in some system tables.
            print(f"note: {where}: same columns as mdbtools, in ordinal order")
        by_name = {c["name"]: c for c in ours}
        for name, mdb_type, mdb_size in theirs:
            column = by_name[name]
            if column.get("calculated") and mdb_type in ("Text", "Numeric"):
                # mdbtools reads a calculated column as a plain one: its
                # size is that of the stored wrapper and a Decimal result's
                # precision is not in the definition (each result has its
                # own scale).
                continue
            if column["type"].startswith("Unknown"):
                if mdb_type != "Unknown_" + column["type"][len("Unknown 0x"):].zfill(4):
                    self.fail(where, f"column {name}: type {column['type']}, mdbtools {mdb_type}")
                continue
            expected_type = self.MDB_TYPE_NAMES.get(column["type"], column["type"])
            if expected_type != mdb_type:
                self.fail(where, f"column {name}: type {column['type']}, mdbtools {mdb_type}")
            if column["type"] == "Text" and str(column["character_maximum_length"]) != mdb_size:
                self.fail(where, f"column {name}: length {column['character_maximum_length']}, mdbtools {mdb_size}")
            if column["type"] == "Decimal" and mdb_size != f"{column['precision']}, {column['scale']}":
                self.fail(where, f"column {name}: precision/scale {column['precision']}, {column['scale']}, "
                                 f"mdbtools {mdb_size}")
        return ours

    # --- rows -------------------------------------------------------------
    def same_value(self, kind, ours, theirs):
        if ours is None or theirs is None:
            # mdbtools takes a value's length as that of a C string, so a
            # zero-length text, and a binary value that is empty or starts
            # with a zero byte, has length 0 and mdb-json leaves it out of
            # the row as if it were null (the null mask, which mdbtools does
            # not show, is what tells them apart).
            if kind == "Text" and ours == "" and theirs is None:
                return True
            if kind == "Binary" and ours is not None and theirs is None:
                return bytes.fromhex(ours)[:1] in (b"", b"\0")
            return ours is None and theirs is None
        if kind == "Yes/No":
            return ours == (theirs in (1, True, "1"))
        if kind in ("Byte", "Integer", "Long Integer"):
            return int(ours) == int(theirs)
        if kind == "Single":
            return struct.pack("<f", float(ours)) == struct.pack("<f", float(theirs))
        if kind == "Date/Time" and theirs == "1900-01-00 00:00:00":
            # mdbtools prints every date before 1899-12-30 (a negative day
            # count) as this impossible date.
            return ours < "1899-12-30"
        if kind == "Double":
            a, b = float(ours), float(theirs)
            return a == b or abs(a - b) <= 1e-12 * max(abs(a), abs(b))
        if kind in ("Currency", "Decimal"):
            return decimal.Decimal(str(ours)) == decimal.Decimal(str(theirs))
        if kind == "Replication ID":
            if isinstance(theirs, dict) and "$binary" in theirs:
                theirs = base64.b64decode(theirs["$binary"]).decode("ascii", errors="replace")
            clean = lambda s: re.sub(r"[{}\-]", "", str(s)).upper()
            return clean(ours) == clean(theirs)
        if kind == "OLE Object":
            return ours == theirs
        if kind == "Binary":
            if isinstance(theirs, dict) and "$binary" in theirs:
                # mdb-json stops a binary value at its first zero byte.
                return bytes.fromhex(ours).split(b"\0")[0] == base64.b64decode(theirs["$binary"]).split(b"\0")[0]
            if isinstance(theirs, str):
                return bytes.fromhex(ours) == theirs.encode("latin-1", errors="replace") or \
                    bytes.fromhex(ours).decode("latin-1") == theirs
            return False
        if kind in ("Text", "Memo") and isinstance(ours, str) and "\0" in ours:
            return ours.split("\0")[0] == theirs  # mdbtools' strings end at a zero character
        return ours == theirs

    def same_row(self, kinds, ours, theirs):
        return all(self.same_value(kind, ours.get(name), theirs.get(name)) for name, kind in kinds.items())

    def add_binary_values(self, path, table, kinds, rows):
        """mdb-json leaves OLE values out; mdb-export lists the same rows in
        the same order with binary values in hex."""
        ole = [name for name, kind in kinds.items() if kind == "OLE Object"]
        if not ole:
            return
        exported = list(csv.DictReader(io.StringIO(run("mdb-export", "-b", "hex", path, table))))
        for row, other in zip(rows, exported):
            for name in ole:
                row[name] = other[name].lower() if other[name] != "" else None

    def compare_rows(self, path, table, schema):
        where = f"{path.name} {table}"
        ours = json_lines(run(self.jettool, "dump", path, table))
        theirs = json_lines(run("mdb-json", "-D", DATE_FORMAT, "-T", DATE_FORMAT, path, table))
        if len(ours) != len(theirs):
            self.fail(where, f"{len(ours)} rows, mdbtools {len(theirs)}")
            return
        # mdbtools does not decode column types it does not know; nor do we.
        # Nor does it know Date/Time Extended (it warns "unsupported data
        # type 20" and leaves the value out), nor calculated columns, whose
        # stored result it reads as if the wrapper around it were the value.
        kinds = {c["name"]: c["type"] for c in schema
                 if not c["type"].startswith("Unknown") and c["type"] != "Date/Time Extended"
                 and not c.get("calculated")}
        self.add_binary_values(path, table, kinds, theirs)
        self.checked_values += len(ours) * len(kinds)
        if all(self.same_row(kinds, a, b) for a, b in zip(ours, theirs)):
            return
        # mdbtools lists a moved row where its bytes now lie, we list it where
        # the row was stored first; so when the order differs, each row must
        # still have its exact counterpart.
        failures_before = len(self.failures)
        unmatched = list(theirs)
        for number, row in enumerate(ours, start=1):
            match = next((i for i, other in enumerate(unmatched) if self.same_row(kinds, row, other)), None)
            if match is None:
                self.fail(where, f"row {number} {row} has no counterpart in mdbtools' rows")
            else:
                del unmatched[match]
        if len(self.failures) == failures_before:
            print(f"note: {where}: same rows as mdbtools, in another order (moved rows)")

    # --- properties -------------------------------------------------------
    def mdb_properties(self, path, name):
        maps, current = {}, None
        for line in run("mdb-prop", path, name).splitlines():
            if line.startswith("name: "):
                current = line[6:]
                current = None if current == "(none)" else current
                maps[current] = {}
            elif line.startswith("\t") and ": " in line:
                key, value = line[1:].split(": ", 1)
                maps[current][key] = value
        return maps

    @staticmethod
    def same_property(ours, theirs):
        if isinstance(ours, bool):
            return theirs == ("yes" if ours else "no")
        if theirs.startswith("(binary data of length "):
            return isinstance(ours, str) and len(ours) // 2 == int(theirs.split()[-1].rstrip(")"))
        if theirs.startswith("{") and isinstance(ours, str) and ours.startswith("{"):
            return ours.replace("-", "") == theirs.replace("-", "")
        if isinstance(ours, (int, decimal.Decimal)) and not isinstance(ours, bool):
            try:
                return decimal.Decimal(str(ours)) == decimal.Decimal(theirs)
            except decimal.InvalidOperation:
                return False
        return str(ours) == theirs

    def compare_properties(self, path, table):
        where = f"{path.name} {table} properties"
        ours = {m["map"]: {k: v for k, v in m.items() if k != "map"}
                for m in json_lines(run(self.jettool, "props", path, table))}
        theirs = self.mdb_properties(path, table)
        if ours == {None: {}}:
            # The object has no property blob; mdb-prop then repeats the
            # properties of the object it read before.
            return
        for map_name, their_map in theirs.items():
            our_map = ours.get(map_name)
            if our_map is None:
                self.fail(where, f"map {map_name!r} missing")
                continue
            for key, their_value in their_map.items():
                if key not in our_map:
                    self.fail(where, f"{map_name!r}.{key} missing")
                elif not self.same_property(our_map[key], their_value):
                    self.fail(where, f"{map_name!r}.{key}: ours {our_map[key]!r}, mdbtools {their_value!r}")

    def run(self):
        files = sorted(list(self.fixtures.glob("*.mdb")) + list(self.fixtures.glob("*.accdb")))
        if not files:
            self.fail(str(self.fixtures), "no fixtures found")
        for path in files:
            for table in self.tables(path):
                schema = self.compare_schema(path, table)
                self.compare_rows(path, table, schema)
                self.compare_properties(path, table)
        for failure in self.failures:
            print(failure)
        print(f"{len(files)} files, {self.checked_values} values compared, {len(self.failures)} differences")
        return 1 if self.failures else 0


if __name__ == "__main__":
    sys.exit(Comparison(sys.argv[1], pathlib.Path(sys.argv[2])).run())
