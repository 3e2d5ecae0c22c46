#!/usr/bin/env python3
"""Compacts databases with `jettool compact` and checks the result with the
independent reader mdbtools: the compacted file must pass `jettool check`,
be no larger than its source, and show the same tables, schemas, rows and
properties as its source. Tables get new catalog ids in a compaction (a
table's id is the page of its definition), so the columns that hold catalog
ids are compared through the id each table name has on either side.

usage: compare_compacted.py JETTOOL (FOLDER | FILE)...
A folder stands for the .mdb and .accdb files in it; each copy keeps its
source's extension. The sources are copied first and
never written. Exit status 0 when everything agrees; every difference is
printed.
"""
import csv
import io
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile

# Columns holding catalog ids, by table.
ID_COLUMNS = {
    "MSysObjects": ("Id", "ParentId"),
    "MSysACEs": ("ObjectId",),
    "MSysQueries": ("ObjectId",),
    "MSysNavPaneObjectIDs": ("Id",),
    "MSysNavPaneGroupToObjects": ("ObjectID",),
    "MSysComplexColumns": ("ConceptualTableID", "FlatTableID", "ComplexTypeObjectID"),
}


def run(*args):
    result = subprocess.run([str(a) for a in args], capture_output=True, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, args))} failed: {result.stderr.decode(errors='replace')}")
    return result.stdout.decode("utf-8", errors="replace")


def parsed(line):
    # mdb-json does not escape every character a string may hold; such a
    # line is compared as text.
    try:
        return json.loads(line)
    except json.JSONDecodeError:
        return line


def json_rows(path, table):
    return [parsed(line) for line in run("mdb-json", path, table).splitlines() if line.strip()]


def has_property_blob(jettool, path, table):
    maps = [json.loads(line) for line in run(jettool, "props", path, table).splitlines() if line.strip()]
    return maps != [{"map": None}]


def calculated_columns(jettool, path, table):
    columns = [json.loads(line) for line in run(jettool, "schema", path, table).splitlines() if line.strip()]
    return {column["name"] for column in columns if column.get("calculated")}


def without(rows, columns):
    return [{k: v for k, v in row.items() if k not in columns} if isinstance(row, dict) else row for row in rows]


def table_ids(path):
    return {row["Name"]: row["Id"] for row in json_rows(path, "MSysObjects")
            if isinstance(row, dict) and row.get("Type") == 1}


class Check:
    def __init__(self, jettool):
        self.jettool = jettool
        self.failures = []
        self.rows = 0

    def fail(self, where, message):
        self.failures.append(f"{where}: {message}")

    def compare(self, source, target):
        name = source.name
        before = source.read_bytes()
        run(self.jettool, "compact", source, target)
        if source.read_bytes() != before:
            self.fail(name, "the source changed")
        run(self.jettool, "check", target)
        if target.stat().st_size > source.stat().st_size:
            self.fail(name, f"the compacted file is larger: {target.stat().st_size} > {source.stat().st_size}")

        # The same tables; mdbtools lists them in the order it meets their
        # catalog rows, which the copy packs anew.
        tables = sorted(run("mdb-tables", "-S", "-1", source).splitlines())
        if tables != sorted(run("mdb-tables", "-S", "-1", target).splitlines()):
            self.fail(name, "the tables differ")
            return
        old_ids, new_ids = table_ids(source), table_ids(target)
        if old_ids.keys() != new_ids.keys():
            self.fail(name, "the catalogs list other tables")
            return
        renumber = {old_ids[t]: new_ids[t] for t in old_ids}
        for table in filter(None, tables):
            where = f"{name} {table}"
            if run("mdb-schema", "-T", table, source) != run("mdb-schema", "-T", table, target):
                self.fail(where, "the schemas differ")
            # Without a property blob mdb-prop repeats the properties of the
            # object it read before, which the copy may order differently.
            if has_property_blob(self.jettool, source, table) and \
                    run("mdb-prop", source, table) != run("mdb-prop", target, table):
                self.fail(where, "the properties differ")
            # mdbtools reads a calculated column's wrapper as its value; a
            # calculated long text's wrapper holds a long-value pointer the
            # copy changes. Our reader compares those values (jettool check,
            # the compaction tests).
            calculated = calculated_columns(self.jettool, source, table)
            ours = without(json_rows(source, table), calculated)
            theirs = without(json_rows(target, table), calculated)
            for row in filter(lambda row: isinstance(row, dict), ours):
                for column in ID_COLUMNS.get(table, ()):
                    if row.get(column) in renumber:
                        row[column] = renumber[row[column]]
            # Moved rows are listed where their bytes lie, so the order of a
            # source's rows may differ; the compacted file has none.
            key = lambda row: json.dumps(row, sort_keys=True)
            if sorted(map(key, ours)) != sorted(map(key, theirs)):
                self.fail(where, f"the rows differ ({len(ours)} and {len(theirs)} rows)")
            self.rows += len(ours)
            # mdb-json leaves OLE values out; mdb-export shows them.
            if table not in ID_COLUMNS and not calculated:
                exported = [sorted(csv.reader(io.StringIO(run("mdb-export", "-b", "hex", f, table))))
                            for f in (source, target)]
                if exported[0] != exported[1]:
                    self.fail(where, "the exported rows differ")


def main(arguments):
    check = Check(arguments[0])
    files = []
    for argument in map(pathlib.Path, arguments[1:]):
        files += sorted([*argument.glob("*.mdb"), *argument.glob("*.accdb")]) if argument.is_dir() else [argument]
    if not files:
        check.fail("arguments", "no databases given")
    with tempfile.TemporaryDirectory() as work:
        for number, file in enumerate(files):
            folder = pathlib.Path(work) / str(number)
            folder.mkdir()
            source = folder / file.name
            shutil.copyfile(file, source)
            try:
                check.compare(source, folder / (file.stem + "_bak" + file.suffix))
            except RuntimeError as error:
                check.fail(file.name, str(error))
    for failure in check.failures:
        print(failure)
    print(f"{len(files)} files, {check.rows} rows compared, {len(check.failures)} differences")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
