#!/usr/bin/env python3
"""A small TDS 7.4 server for the tests of the SQL Server provider.

It speaks the part of the protocol the provider uses through FreeTDS: pre-login
without encryption, login with a SQL login, SQL batches, remote procedure calls
of sp_executesql, result sets, row counts and errors; and it answers the SQL
Server Browser's instance lookup on UDP. Statements run on SQLite databases.

The catalog views the provider reads (sys.objects, sys.columns, ...) are built
in an attached schema "sys" from SQLite's own catalog before each statement
that names them. Conventions of the SQLite databases:
  - a column declared "INTEGER" (exactly) is SQL Server's int IDENTITY;
  - table __descriptions(table_name, column_name, value) holds MS_Description
    properties (column_name '' for the table's own);
  - the server keeps default constraints in __defaults, seeded from the
    SQLite defaults when a database is first opened.

Usage: tds_test_server.py --database NAME=FILE.db [--seed FILE.sql] ...
Prints "PORTS <tcp> <udp>" on stdout once it listens on 127.0.0.1.
"""

import argparse
import datetime
import decimal
import re
import socket
import sqlite3
import struct
import sys
import threading
import uuid

INSTANCE = "MORVIKTEST"
USER = "morvik"
PASSWORD = "secret"
DATABASES = {}  # name (lower) -> (name, path)
LOG = None
LOG_LOCK = threading.Lock()


def log(text):
    if LOG:
        with LOG_LOCK:
            LOG.write(text + "\n")
            LOG.flush()


# ---------------------------------------------------------------- encoding

def b_varchar(text):
    data = text.encode("utf-16-le")
    return struct.pack("<B", len(text)) + data


def us_varchar(text):
    data = text.encode("utf-16-le")
    return struct.pack("<H", len(data) // 2) + data


COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])  # Latin1_General_CI_AS


def done_token(token, status, count):
    return struct.pack("<BHHQ", token, status, 0xC1, count)


DONE, DONEPROC, DONEINPROC = 0xFD, 0xFE, 0xFF
DONE_MORE, DONE_ERROR, DONE_COUNT = 0x01, 0x02, 0x10


def error_token(number, message, severity=16, state=1, token=0xAA):
    body = struct.pack("<iBB", number, state, severity) + us_varchar(message) + b_varchar("MORVIKTEST") \
        + b_varchar("") + struct.pack("<i", 1)
    return struct.pack("<BH", token, len(body)) + body


def envchange(kind, new, old=""):
    body = struct.pack("<B", kind) + b_varchar(new) + b_varchar(old)
    return struct.pack("<BH", 0xE3, len(body)) + body


class Column:
    """A result column: its SQL Server type name, size facts and name."""

    def __init__(self, name, type_name, precision=18, scale=0, table=""):
        self.name = name
        self.type = type_name
        self.precision = precision
        self.scale = scale
        self.table = table

    def type_info(self):
        t = self.type
        if t in ("int", "bigint", "smallint", "tinyint"):
            return struct.pack("<BB", 0x26, {"int": 4, "bigint": 8, "smallint": 2, "tinyint": 1}[t])
        if t == "bit":
            return struct.pack("<BB", 0x68, 1)
        if t in ("float", "real"):
            return struct.pack("<BB", 0x6D, 8 if t == "float" else 4)
        if t == "money":
            return struct.pack("<BB", 0x6E, 8)
        if t == "datetime":
            return struct.pack("<BB", 0x6F, 8)
        if t in ("decimal", "numeric"):
            return struct.pack("<BBBB", 0x6A if t == "decimal" else 0x6C, 17, self.precision, self.scale)
        if t == "uniqueidentifier":
            return struct.pack("<BB", 0x24, 16)
        if t in ("varchar", "char"):
            return struct.pack("<BH", 0xA7, 8000) + COLLATION
        if t in ("nvarchar", "nchar", "sysname"):
            return struct.pack("<BH", 0xE7, 8000) + COLLATION
        if t in ("varbinary", "binary"):
            return struct.pack("<BH", 0xA5, 8000)
        if t in ("text", "ntext"):
            return struct.pack("<BI", 0x23 if t == "text" else 0x63, 0x7FFFFFFF) + COLLATION \
                + struct.pack("<B", 1) + us_varchar(self.table or "t")
        if t == "image":
            return struct.pack("<BI", 0x22, 0x7FFFFFFF) + struct.pack("<B", 1) + us_varchar(self.table or "t")
        raise ValueError("no wire type for " + t)

    def metadata(self):
        flags = 0x0001 | 0x0008  # nullable, updatable unknown
        return struct.pack("<IH", 0, flags) + self.type_info() + b_varchar(self.name)

    def value(self, v):
        t = self.type
        if t in ("int", "bigint", "smallint", "tinyint"):
            if v is None:
                return b"\x00"
            size = {"int": 4, "bigint": 8, "smallint": 2, "tinyint": 1}[t]
            fmt = {4: "<i", 8: "<q", 2: "<h", 1: "<B"}[size]
            return struct.pack("<B", size) + struct.pack(fmt, int(v))
        if t == "bit":
            return b"\x00" if v is None else struct.pack("<BB", 1, 1 if int(v) else 0)
        if t == "float":
            return b"\x00" if v is None else struct.pack("<Bd", 8, float(v))
        if t == "real":
            return b"\x00" if v is None else struct.pack("<Bf", 4, float(v))
        if t == "money":
            if v is None:
                return b"\x00"
            units = int((decimal.Decimal(str(v)) * 10000).to_integral_value(decimal.ROUND_HALF_EVEN))
            return struct.pack("<BiI", 8, units >> 32, units & 0xFFFFFFFF)
        if t == "datetime":
            if v is None:
                return b"\x00"
            d = parse_datetime(v)
            days = (d.date() - datetime.date(1900, 1, 1)).days
            seconds = d.hour * 3600 + d.minute * 60 + d.second + d.microsecond / 1e6
            return struct.pack("<BiI", 8, days, round(seconds * 300))
        if t in ("decimal", "numeric"):
            if v is None:
                return b"\x00"
            q = decimal.Decimal(str(v)).scaleb(self.scale).to_integral_value(decimal.ROUND_HALF_EVEN)
            n = int(q)
            return struct.pack("<BB", 17, 0 if n < 0 else 1) + abs(n).to_bytes(16, "little")
        if t == "uniqueidentifier":
            return b"\x00" if v is None else struct.pack("<B", 16) + uuid.UUID(str(v)).bytes_le
        if t in ("varchar", "char"):
            if v is None:
                return b"\xff\xff"
            data = str(v).encode("cp1252", "replace")
            return struct.pack("<H", len(data)) + data
        if t in ("nvarchar", "nchar", "sysname"):
            if v is None:
                return b"\xff\xff"
            data = str(v).encode("utf-16-le")
            return struct.pack("<H", len(data)) + data
        if t in ("varbinary", "binary"):
            if v is None:
                return b"\xff\xff"
            data = bytes(v) if not isinstance(v, str) else v.encode()
            return struct.pack("<H", len(data)) + data
        if t in ("text", "ntext", "image"):
            if v is None:
                return b"\x00"
            if t == "text":
                data = str(v).encode("cp1252", "replace")
            elif t == "ntext":
                data = str(v).encode("utf-16-le")
            else:
                data = bytes(v) if not isinstance(v, str) else v.encode()
            return struct.pack("<B", 16) + b"\x01" * 16 + b"\x00" * 8 + struct.pack("<I", len(data)) + data
        raise ValueError("no wire value for " + t)


def parse_datetime(v):
    if isinstance(v, datetime.datetime):
        return v
    text = str(v)
    for fmt in ("%Y-%m-%d %H:%M:%S.%f", "%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d"):
        try:
            return datetime.datetime.strptime(text, fmt)
        except ValueError:
            pass
    raise ValueError("not a date: " + text)


def result_set(columns, rows):
    out = struct.pack("<BH", 0x81, len(columns)) + b"".join(c.metadata() for c in columns)
    for row in rows:
        out += b"\xd1" + b"".join(c.value(v) for c, v in zip(columns, row))
    return out


# ---------------------------------------------------------------- SQL types

TYPE_IDS = {  # name -> (system_type_id, max_length, precision, scale)
    "image": (34, 16, 0, 0), "text": (35, 16, 0, 0), "uniqueidentifier": (36, 16, 0, 0),
    "tinyint": (48, 1, 3, 0), "smallint": (52, 2, 5, 0), "int": (56, 4, 10, 0), "datetime": (61, 8, 23, 3),
    "real": (59, 4, 24, 0), "money": (60, 8, 19, 4), "float": (62, 8, 53, 0), "ntext": (99, 16, 0, 0),
    "bit": (104, 1, 1, 0), "decimal": (106, 17, 18, 0), "numeric": (108, 17, 18, 0), "bigint": (127, 8, 19, 0),
    "varbinary": (165, 8000, 0, 0), "varchar": (167, 8000, 0, 0), "binary": (173, 8000, 0, 0),
    "char": (175, 8000, 0, 0), "nvarchar": (231, 8000, 0, 0), "nchar": (239, 8000, 0, 0),
}


def parse_decltype(decl):
    """SQLite declared type -> (type name, max_length bytes, precision, scale, identity)."""
    decl = (decl or "").strip()
    if decl == "INTEGER":
        return ("int", 4, 10, 0, True)
    m = re.match(r"(\w+)\s*(?:\(\s*(\w+)\s*(?:,\s*(\d+))?\s*\))?", decl)
    name = m.group(1).lower() if m else "nvarchar"
    if name == "integer":
        name = "int"
    if name not in TYPE_IDS:
        name = "nvarchar"
    _, length, precision, scale = TYPE_IDS[name]
    arg, arg2 = (m.group(2), m.group(3)) if m else (None, None)
    if name in ("decimal", "numeric"):
        precision = int(arg) if arg else 18
        scale = int(arg2) if arg2 else 0
    elif name in ("varchar", "char", "varbinary", "binary", "nvarchar", "nchar"):
        if arg and arg.lower() == "max":
            length = -1
        elif arg:
            length = int(arg) * (2 if name in ("nvarchar", "nchar") else 1)
        else:
            length = 2 if name in ("nvarchar", "nchar") else 1
    return (name, length, precision, scale, False)


SYS_SCHEMA = """
CREATE TABLE sys.schemas(schema_id int, name nvarchar(128));
CREATE TABLE sys.objects(object_id int, name nvarchar(128), schema_id int, type char(2), is_ms_shipped bit);
CREATE TABLE sys.types(user_type_id int, system_type_id int, name nvarchar(128), max_length smallint,
                       precision tinyint, scale tinyint);
CREATE TABLE sys.columns(object_id int, column_id int, name nvarchar(128), user_type_id int, system_type_id int,
                         max_length smallint, precision tinyint, scale tinyint, is_nullable bit, is_identity bit,
                         default_object_id int);
CREATE TABLE sys.default_constraints(object_id int, name nvarchar(128), parent_object_id int, parent_column_id int,
                                     definition nvarchar(4000));
CREATE TABLE sys.extended_properties(class tinyint, major_id int, minor_id int, name nvarchar(128),
                                     value nvarchar(4000));
CREATE TABLE sys.indexes(object_id int, index_id int, name nvarchar(128), is_primary_key bit);
CREATE TABLE sys.index_columns(object_id int, index_id int, index_column_id int, column_id int, key_ordinal tinyint);
"""


class Session:
    def __init__(self, sock):
        self.sock = sock
        self.db = None
        self.dbname = "master"
        self.packet_size = 4096

    # ------------------------------------------------------------ transport
    def read_message(self):
        kind, payload = None, b""
        while True:
            header = self.recv_exact(8)
            if header is None:
                return None, None
            ptype, status, length = struct.unpack(">BBH", header[:4])
            body = self.recv_exact(length - 8)
            if body is None:
                return None, None
            kind = ptype
            payload += body
            if status & 1:
                return kind, payload

    def recv_exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def send(self, payload, ptype=0x04):
        size = self.packet_size - 8
        chunks = [payload[i:i + size] for i in range(0, len(payload), size)] or [b""]
        for i, chunk in enumerate(chunks):
            status = 1 if i == len(chunks) - 1 else 0
            self.sock.sendall(struct.pack(">BBHHBB", ptype, status, len(chunk) + 8, 0, i + 1, 0) + chunk)

    # ------------------------------------------------------------ login
    def prelogin(self, payload):
        version = bytes([15, 0, 0x07, 0xD0, 0, 0])
        options = [(0, version), (1, b"\x02"), (2, b"\x00"), (3, b""), (4, b"\x00")]
        offset = len(options) * 5 + 1
        head, body = b"", b""
        for token, data in options:
            head += struct.pack(">BHH", token, offset + len(body), len(data))
            body += data
        self.send(head + b"\xff" + body)

    def login(self, payload):
        fields = {}
        names = ["host", "user", "password", "app", "server", "ext", "library", "language", "database"]
        for i, name in enumerate(names):
            off, length = struct.unpack_from("<HH", payload, 36 + i * 4)
            raw = payload[off:off + length * 2]
            if name == "password":
                raw = bytes((((b ^ 0xA5) << 4) & 0xF0) | (((b ^ 0xA5) >> 4) & 0x0F) for b in raw)
            fields[name] = raw.decode("utf-16-le", "replace")
        self.packet_size = max(512, min(struct.unpack_from("<I", payload, 8)[0] or 4096, 32767))
        log("LOGIN user=%s db=%s" % (fields["user"], fields["database"]))
        if fields["user"] != USER or fields["password"] != PASSWORD:
            self.send(error_token(18456, "Login failed for user '%s'." % fields["user"], 14)
                      + done_token(DONE, DONE_ERROR, 0))
            return False
        database = fields["database"] or "master"
        if not self.open_database(database):
            self.send(error_token(4060, 'Cannot open database "%s" requested by the login. The login failed.'
                                  % database, 11) + error_token(18456, "Login failed for user '%s'." % USER, 14)
                      + done_token(DONE, DONE_ERROR, 0))
            return False
        ack = struct.pack("<B", 1) + struct.pack(">I", 0x74000004) + b_varchar("Microsoft SQL Server") \
            + bytes([15, 0, 0x07, 0xD0])
        out = envchange(1, self.dbname, "master") + struct.pack("<BH", 0xAD, len(ack)) + ack \
            + envchange(4, str(self.packet_size), "4096") + done_token(DONE, 0, 0)
        coll = struct.pack("<BB", 7, 5) + COLLATION + b"\x00"
        out = struct.pack("<BH", 0xE3, len(coll)) + coll + out
        self.send(out)
        return True

    def open_database(self, name):
        if name.lower() == "master":
            db = sqlite3.connect(":memory:", isolation_level=None, check_same_thread=False)
            self.dbname = "master"
        elif name.lower() in DATABASES:
            self.dbname, path = DATABASES[name.lower()]
            db = sqlite3.connect(path, isolation_level=None, check_same_thread=False, timeout=5)
        else:
            return False
        db.execute("ATTACH ':memory:' AS sys")
        db.execute("CREATE TEMP TABLE sysdatabases(name nvarchar(128), dbid smallint)")
        rows = [("master", 1), ("tempdb", 2), ("model", 3), ("msdb", 4)]
        rows += [(n, 5 + i) for i, (n, _) in enumerate(sorted(DATABASES.values()))]
        db.executemany("INSERT INTO sysdatabases VALUES (?, ?)", rows)
        if name.lower() != "master":
            seed_defaults(db)
        self.db = db
        return True

    # ------------------------------------------------------------ requests
    def serve(self):
        while True:
            kind, payload = self.read_message()
            if kind is None:
                return
            if kind == 0x12:
                self.prelogin(payload)
            elif kind == 0x10:
                if not self.login(payload):
                    return
            elif kind == 0x01:
                text = payload[skip_headers(payload):].decode("utf-16-le")
                self.send(self.run_batch(text, {}, DONE))
            elif kind == 0x03:
                try:
                    reply = self.run_rpc(payload)
                except ValueError as error:
                    reply = error_token(8016, str(error)) + done_token(DONEPROC, DONE_ERROR, 0)
                self.send(reply)
            elif kind == 0x06:
                self.send(done_token(DONE, 0x20, 0))
            else:
                log("UNKNOWN packet %d" % kind)
                return

    def run_rpc(self, payload):
        pos = skip_headers(payload)
        (name_len,) = struct.unpack_from("<H", payload, pos)
        pos += 2
        if name_len == 0xFFFF:
            (proc_id,) = struct.unpack_from("<H", payload, pos)
            pos += 2
            proc = {10: "sp_executesql"}.get(proc_id, str(proc_id))
        else:
            proc = payload[pos:pos + name_len * 2].decode("utf-16-le")
            pos += name_len * 2
        pos += 2  # option flags
        params = []
        while pos < len(payload):
            (n,) = struct.unpack_from("<B", payload, pos)
            pname = payload[pos + 1:pos + 1 + n * 2].decode("utf-16-le")
            pos += 1 + n * 2 + 1  # name, status flags
            value, pos = read_param_value(payload, pos)
            params.append((pname, value))
        if proc.lower() != "sp_executesql":
            return error_token(2812, "Could not find stored procedure '%s'." % proc) + done_token(DONEPROC, DONE_ERROR, 0)
        statement = params[0][1]
        # Values may come by position: their names are those of the declaration list.
        declared = re.findall(r"@(\w+)", params[1][1] or "") if len(params) > 1 else []
        named = {}
        for i, (pname, value) in enumerate(params[2:]):
            named[pname.lstrip("@") or (declared[i] if i < len(declared) else "P%d" % (i + 1))] = value
        return self.run_batch(statement, named, DONEINPROC) + struct.pack("<Bi", 0x79, 0) + done_token(DONEPROC, 0, 0)

    def run_batch(self, text, params, done_kind):
        log("SQL %s %r" % (text, params))
        out = b""
        try:
            statements = split_statements(text)
            for statement in statements:
                out += self.run_statement(statement, params, done_kind)
        except Exception as error:  # an error of the statement goes back to the client
            number, message = 50000, str(error)
            if isinstance(error, sqlite3.IntegrityError):
                number = 2627 if "UNIQUE" in message else 515
            log("ERROR %s %r" % (message, sorted(params)))
            return out + error_token(number, message) + done_token(done_kind, DONE_ERROR, 0)
        if not out:
            out = done_token(done_kind, 0, 0)
        if done_kind == DONE:
            # Every DONE but the last says more follows.
            out = mark_final_done(out)
        return out

    def run_statement(self, sql, params, done_kind):
        s = sql.strip().rstrip(";").strip()
        upper = s.upper()
        if upper.startswith("SET ") or not s:
            return done_token(done_kind, DONE_MORE, 0)
        m = re.match(r"USE\s+\[?([^\]]+)\]?$", s, re.I)
        if m:
            old = self.dbname
            if not self.open_database(m.group(1)):
                raise RuntimeError("Database '%s' does not exist." % m.group(1))
            return envchange(1, self.dbname, old) + done_token(done_kind, DONE_MORE, 0)
        if re.match(r"BEGIN\s+TRAN(SACTION)?$", upper):
            self.db.execute("BEGIN")
            return done_token(done_kind, DONE_MORE, 0)
        if re.match(r"(COMMIT|ROLLBACK)(\s+TRAN(SACTION)?)?$", upper):
            if self.db.in_transaction:
                self.db.execute(upper.split()[0])
            return done_token(done_kind, DONE_MORE, 0)
        m = re.match(r"ALTER\s+TABLE\s+(\[(?:[^\]]|\]\])+\]|\w+)\s+DROP\s+CONSTRAINT\s+(\[(?:[^\]]|\]\])+\]|\w+)$", s, re.I)
        if m:
            cur = self.db.execute("DELETE FROM __defaults WHERE table_name = ? AND constraint_name = ?",
                                  (unquote(m.group(1)), unquote(m.group(2))))
            if cur.rowcount != 1:
                raise RuntimeError("'%s' is not a constraint." % unquote(m.group(2)))
            return done_token(done_kind, DONE_MORE, 0)
        m = re.match(r"ALTER\s+TABLE\s+(\[(?:[^\]]|\]\])+\]|\w+)\s+ADD\s+DEFAULT\s+(.*)\s+FOR\s+(\[(?:[^\]]|\]\])+\]|\w+)$",
                     s, re.I | re.S)
        if m:
            table, column = unquote(m.group(1)), unquote(m.group(3))
            if not any(r[1] == column for r in self.db.execute("PRAGMA table_info(%s)" % quote(table))):
                raise RuntimeError("Invalid column name '%s'." % column)
            if self.db.execute("SELECT 1 FROM __defaults WHERE table_name = ? AND column_name = ?",
                               (table, column)).fetchone():
                raise RuntimeError("Column already has a DEFAULT bound to it.")
            self.db.execute("SELECT %s" % m.group(2))  # the expression must be valid
            self.db.execute("INSERT INTO __defaults VALUES (?, ?, ?, ?)",
                            (table, column, "DF_%s_%s_%d" % (table, column, next_id()), m.group(2).strip()))
            return done_token(done_kind, DONE_MORE, 0)
        if re.match(r"DROP\s+TABLE\s", upper):
            table = unquote(s[len("DROP TABLE"):].strip())
            self.db.execute("DROP TABLE %s" % quote(table))
            self.db.execute("DELETE FROM __defaults WHERE table_name = ?", (table,))
            return done_token(done_kind, DONE_MORE, 0)
        if re.search(r"\bsys\.", s, re.I):
            build_sys(self.db)
        cur = self.db.execute(translate(s), params)
        if cur.description is None:
            count = cur.rowcount if cur.rowcount >= 0 else 0
            return done_token(done_kind, DONE_MORE | DONE_COUNT, count)
        rows = cur.fetchall()
        columns = describe(self.db, s, cur.description, rows)
        return result_set(columns, rows) + done_token(done_kind, DONE_MORE | DONE_COUNT, len(rows))


_ids = [1000]
_ids_lock = threading.Lock()


def next_id():
    with _ids_lock:
        _ids[0] += 1
        return _ids[0]


def mark_final_done(out):
    # The last token of the reply is a DONE token; clear its MORE bit.
    pos = len(out) - 13
    token, status = struct.unpack_from("<BH", out, pos)
    return out[:pos] + struct.pack("<BH", token, status & ~DONE_MORE) + out[pos + 3:]


def skip_headers(payload):
    if len(payload) >= 4:
        (total,) = struct.unpack_from("<I", payload, 0)
        if 4 <= total <= len(payload) and total < 64:
            return total
    return 0


def read_param_value(p, pos):
    t = p[pos]
    pos += 1
    if t in (0xE7, 0xA7, 0xA5, 0xEF, 0xAF, 0xAD):  # nvarchar, varchar, varbinary, nchar, char, binary
        (maxlen,) = struct.unpack_from("<H", p, pos)
        pos += 2
        if t in (0xE7, 0xA7, 0xEF, 0xAF):
            pos += 5
        if maxlen == 0xFFFF:  # (max): partially length-prefixed
            (total,) = struct.unpack_from("<Q", p, pos)
            pos += 8
            if total == 0xFFFFFFFFFFFFFFFF:
                return None, pos
            data = b""
            while True:
                (n,) = struct.unpack_from("<I", p, pos)
                pos += 4
                if n == 0:
                    break
                data += p[pos:pos + n]
                pos += n
        else:
            (n,) = struct.unpack_from("<H", p, pos)
            pos += 2
            if n == 0xFFFF:
                return None, pos
            data = p[pos:pos + n]
            pos += n
        if t in (0xE7, 0xEF):
            return data.decode("utf-16-le"), pos
        if t in (0xA7, 0xAF):
            return data.decode("cp1252"), pos
        return data, pos
    if t in (0x63, 0x23, 0x22):  # ntext, text, image
        pos += 4
        if t != 0x22:
            pos += 5
        (n,) = struct.unpack_from("<i", p, pos)
        pos += 4
        if n == -1:
            return None, pos
        data = p[pos:pos + n]
        pos += n
        return (data.decode("utf-16-le") if t == 0x63 else data.decode("cp1252") if t == 0x23 else data), pos
    if t in (0x26, 0x68, 0x6D, 0x6E, 0x6F, 0x24):
        pos += 1  # max length
        n = p[pos]
        pos += 1
        data = p[pos:pos + n]
        pos += n
        if n == 0:
            return None, pos
        if t == 0x26:
            return int.from_bytes(data, "little", signed=True), pos
        if t == 0x68:
            return int(data[0] != 0), pos
        if t == 0x6D:
            return struct.unpack("<d" if n == 8 else "<f", data)[0], pos
        if t == 0x6E:
            if n == 8:
                hi, lo = struct.unpack("<iI", data)
                units = (hi << 32) | lo
            else:
                (units,) = struct.unpack("<i", data)
            return float(decimal.Decimal(units) / 10000), pos
        if t == 0x6F:
            if n == 8:
                days, ticks = struct.unpack("<iI", data)
                d = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, seconds=ticks / 300)
            else:
                days, minutes = struct.unpack("<HH", data)
                d = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, minutes=minutes)
            return d.strftime("%Y-%m-%d %H:%M:%S"), pos
        return str(uuid.UUID(bytes_le=bytes(data))).upper(), pos
    if t == 0x2A:  # datetime2: scale, then time units and days since 0001-01-01
        scale = p[pos]
        n = p[pos + 1]
        pos += 2
        if n == 0:
            return None, pos
        data = p[pos:pos + n]
        pos += n
        units = int.from_bytes(data[:n - 3], "little")
        days = int.from_bytes(data[n - 3:], "little")
        d = datetime.datetime(1, 1, 1) + datetime.timedelta(days=days, microseconds=units * 10 ** (6 - scale)
                                                            if scale <= 6 else units // 10 ** (scale - 6))
        return d.strftime("%Y-%m-%d %H:%M:%S"), pos
    if t in (0x6A, 0x6C):
        pos += 3  # length, precision
        scale = p[pos - 1]
        n = p[pos]
        pos += 1
        if n == 0:
            return None, pos
        sign = p[pos]
        magnitude = int.from_bytes(p[pos + 1:pos + n], "little")
        pos += n
        value = decimal.Decimal(magnitude if sign else -magnitude).scaleb(-scale)
        return (float(value) if scale else int(value)), pos
    if t in (0x30, 0x34, 0x38, 0x7F, 0x32, 0x3E, 0x3B):
        size = {0x30: 1, 0x34: 2, 0x38: 4, 0x7F: 8, 0x32: 1, 0x3E: 8, 0x3B: 4}[t]
        data = p[pos:pos + size]
        pos += size
        if t == 0x3E:
            return struct.unpack("<d", data)[0], pos
        if t == 0x3B:
            return struct.unpack("<f", data)[0], pos
        return int.from_bytes(data, "little", signed=t != 0x30), pos
    raise ValueError("parameter type 0x%02x is not understood" % t)


def split_statements(text):
    """Splits a batch at semicolons outside quotes and brackets."""
    parts, current, quote_char = [], "", None
    for ch in text:
        if quote_char:
            current += ch
            if ch == quote_char:
                quote_char = None
        elif ch in "'\"":
            quote_char = ch
            current += ch
        elif ch == "[":
            quote_char = "]"
            current += ch
        elif ch == ";":
            parts.append(current)
            current = ""
        else:
            current += ch
    parts.append(current)
    return [p for p in parts if p.strip()]


def unquote(name):
    name = name.strip()
    if name.startswith("[") and name.endswith("]"):
        return name[1:-1].replace("]]", "]")
    return name


def quote(name):
    return '"' + name.replace('"', '""') + '"'


def translate(sql):
    # T-SQL's N'...' literals are plain literals for SQLite.
    sql = re.sub(r"\bN'", "'", sql)
    # INSERT ... OUTPUT INSERTED.a, INSERTED.b VALUES (...) is SQLite's RETURNING.
    m = re.search(r"\s+OUTPUT\s+(INSERTED\.(?:\[[^\]]*\]|\w+)(?:\s*,\s*INSERTED\.(?:\[[^\]]*\]|\w+))*)", sql, re.I)
    if m:
        columns = re.sub(r"INSERTED\.", "", m.group(1), flags=re.I)
        sql = sql[:m.start()] + sql[m.end():] + " RETURNING " + columns
    return sql


def user_tables(db):
    return [r[0] for r in db.execute(
        "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE '\\_\\_%' ESCAPE '\\' "
        "AND name NOT LIKE 'sqlite%' ORDER BY rowid")]


def seed_defaults(db):
    exists = db.execute("SELECT 1 FROM main.sqlite_master WHERE name = '__defaults'").fetchone()
    if exists:
        return
    db.execute("CREATE TABLE __defaults(table_name TEXT, column_name TEXT, constraint_name TEXT, definition TEXT)")
    for table in user_tables(db):
        for cid, name, decl, notnull, default, pk in db.execute("PRAGMA table_info(%s)" % quote(table)):
            if default is not None:
                db.execute("INSERT INTO __defaults VALUES (?, ?, ?, ?)",
                           (table, name, "DF_%s_%s" % (table, name), "(" + default + ")"))


def build_sys(db):
    for table in ("schemas", "objects", "types", "columns", "default_constraints", "extended_properties",
                  "indexes", "index_columns"):
        db.execute("DROP TABLE IF EXISTS sys.%s" % table)
    for statement in SYS_SCHEMA.split(";"):  # executescript would commit an open transaction
        if statement.strip():
            db.execute(statement)
    db.execute("INSERT INTO sys.schemas VALUES (1, 'dbo'), (4, 'sys')")
    for name, (type_id, length, precision, scale) in TYPE_IDS.items():
        db.execute("INSERT INTO sys.types VALUES (?, ?, ?, ?, ?, ?)", (type_id, type_id, name, length, precision, scale))
    has_descriptions = db.execute("SELECT 1 FROM main.sqlite_master WHERE name = '__descriptions'").fetchone()
    object_id = 100
    views = [r[0] for r in db.execute("SELECT name FROM main.sqlite_master WHERE type = 'view' ORDER BY rowid")]
    # One system base table, as SQL Server lists them among the objects.
    db.execute("INSERT INTO sys.objects VALUES (7, 'sysrowsets', 4, 'S', 1)")
    for table in user_tables(db) + views:
        object_id += 1
        is_view = table in views
        db.execute("INSERT INTO sys.objects VALUES (?, ?, 1, ?, 0)", (object_id, table, "V" if is_view else "U"))
        keys = []
        for cid, name, decl, notnull, default, pk in db.execute("PRAGMA table_info(%s)" % quote(table)).fetchall():
            type_name, length, precision, scale, identity = parse_decltype(decl)
            type_id = TYPE_IDS[type_name][0]
            default_id = 0
            if not is_view:
                row = db.execute("SELECT constraint_name, definition FROM __defaults WHERE table_name = ? "
                                 "AND column_name = ?", (table, name)).fetchone()
                if row:
                    default_id = next_id()
                    db.execute("INSERT INTO sys.default_constraints VALUES (?, ?, ?, ?, ?)",
                               (default_id, row[0], object_id, cid + 1, row[1]))
            db.execute("INSERT INTO sys.columns VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       (object_id, cid + 1, name, type_id, type_id, length, precision, scale,
                        0 if (notnull or pk) else 1, 1 if identity else 0, default_id))
            if pk:
                keys.append((pk, cid + 1))
        if keys:
            db.execute("INSERT INTO sys.indexes VALUES (?, 1, ?, 1)", (object_id, "PK_" + table))
            for ordinal, (pk, column_id) in enumerate(sorted(keys), start=1):
                db.execute("INSERT INTO sys.index_columns VALUES (?, 1, ?, ?, ?)",
                           (object_id, ordinal, column_id, ordinal))
        if has_descriptions:
            for column, value in db.execute("SELECT column_name, value FROM __descriptions WHERE table_name = ?",
                                            (table,)).fetchall():
                minor = 0
                if column:
                    minor = db.execute("SELECT column_id FROM sys.columns WHERE object_id = ? AND name = ?",
                                       (object_id, column)).fetchone()[0]
                db.execute("INSERT INTO sys.extended_properties VALUES (1, ?, ?, 'MS_Description', ?)",
                           (object_id, minor, value))


def describe(db, sql, description, rows):
    """Result columns: the declared types of the table columns a statement reads."""
    declared = {}
    for table in re.findall(r"(?:FROM|JOIN|INTO)\s+(\[(?:[^\]]|\]\])+\]|[\w.]+)", sql, re.I):
        table = unquote(table)
        if "." in table:
            continue
        try:
            for _, name, decl, _, _, _ in db.execute("PRAGMA table_info(%s)" % quote(table)):
                declared.setdefault(name.lower(), (decl, table))
        except sqlite3.Error:
            pass
    columns = []
    for i, d in enumerate(description):
        name = d[0]
        if name.lower() in declared:
            decl, table = declared[name.lower()]
            type_name, _, precision, scale, _ = parse_decltype(decl)
            columns.append(Column(name, type_name, precision, scale, table))
            continue
        sample = next((r[i] for r in rows if r[i] is not None), None)
        if isinstance(sample, bool) or isinstance(sample, int):
            type_name = "int" if sample is None or -2**31 <= sample < 2**31 else "bigint"
        elif isinstance(sample, float):
            type_name = "float"
        elif isinstance(sample, bytes):
            type_name = "varbinary"
        else:
            type_name = "nvarchar"
        columns.append(Column(name, type_name))
    return columns


# ---------------------------------------------------------------- browser

def serve_browser(udp):
    while True:
        data, address = udp.recvfrom(2048)
        if not data:
            continue
        log("BROWSER %r" % data)
        if data[0] == 0x04:
            name = data[1:].rstrip(b"\x00").decode("latin-1")
            if name.upper() != INSTANCE.upper():
                continue  # unknown instances get no answer, as from SQL Server Browser
        elif data[0] not in (0x02, 0x03):
            continue
        text = "ServerName;MORVIKHOST;InstanceName;%s;IsClustered;No;Version;15.0.2000.5;tcp;%d;;" % (
            INSTANCE, TCP_PORT)
        payload = text.encode("latin-1")
        udp.sendto(struct.pack("<BH", 0x05, len(payload)) + payload, address)


def serve_client(sock):
    try:
        Session(sock).serve()
    except (ConnectionError, OSError):
        pass
    finally:
        sock.close()


TCP_PORT = 0


def main():
    global TCP_PORT, LOG, INSTANCE
    parser = argparse.ArgumentParser()
    parser.add_argument("--database", action="append", default=[], help="NAME=FILE.db")
    parser.add_argument("--seed", help="SQL script run on each database file that is still empty")
    parser.add_argument("--instance", default=INSTANCE)
    parser.add_argument("--log")
    args = parser.parse_args()
    INSTANCE = args.instance
    if args.log:
        LOG = open(args.log, "a", encoding="utf-8")
    for spec in args.database:
        name, path = spec.split("=", 1)
        DATABASES[name.lower()] = (name, path)
        if args.seed:
            db = sqlite3.connect(path)
            if not db.execute("SELECT 1 FROM sqlite_master").fetchone():
                with open(args.seed, encoding="utf-8") as f:
                    db.executescript(f.read())
            db.close()
    tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    tcp.bind(("127.0.0.1", 0))
    tcp.listen(16)
    TCP_PORT = tcp.getsockname()[1]
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("127.0.0.1", 0))
    threading.Thread(target=serve_browser, args=(udp,), daemon=True).start()
    print("PORTS %d %d" % (TCP_PORT, udp.getsockname()[1]), flush=True)
    while True:
        sock, _ = tcp.accept()
        threading.Thread(target=serve_client, args=(sock,), daemon=True).start()


if __name__ == "__main__":
    main()
