#!/usr/bin/env python3
"""Writes pack_golden.txt: the dump of the template package the package test makes, built
here from the source rows and files alone with Python's sqlite3 and zlib (an independent
writer: the package code never runs). With a package file as argument it dumps that file
in the same form instead, so a package made elsewhere can be compared by hand.

Dump lines: "create NAME SQL" per table (sqlite_master, by name), "sql ID NAME TYPE TEXT" per
t_UpdateSql row, "file ID NAME MODTIME CRTTIME HEX" per t_file row (blob bytes as stored).
Texts are UTF-8 bytes with printable ASCII kept and every other byte (and "\\") as \\xHH.
"""
import os
import sqlite3
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

CREATE_SQL = "CREATE TABLE t_UpdateSql (  ID INTEGER PRIMARY KEY, name varchar(50), type int, sql text)"
CREATE_FILE = ("CREATE TABLE t_file(\tid bigint PRIMARY KEY,\tname varchar(60) NOT NULL,"
               "\tmodtime varchar(20) NOT NULL,\tcrtTime varchar(20) NOT NULL,  File BLOB)")

# The source table as the test creates it, and its rows as SQL literals the way a package
# writes them: integers and money bare, numeric with its scale, floats, texts and times
# quoted with quotes doubled, NULL as ''.
COLUMNS = ["id", "name", "memo", "price", "amount", "rate", "made", "printname"]
ROWS = [
    ["1", "'甲''s 报表'", "''", "12.5", "3.10", "'0.25'", "'2026-01-02 03:04:05'", "'plain.fr3'"],
    ["2", "'B'", "'x'", "0", "0.00", "'1.5'", "'2026-12-31 23:59:59'", "'only.fr3'"],
    ["3", "'C'", "''", "-7.25", "100.00", "'2'", "'2026-06-01 00:00:00'", "'missing.fr3'"],
]
SELECT_ALL = ("select id, name, memo, price, amount, rate, made, printname from t_pack_case "
              "where id > 0 order by id")
SELECT_ONE = "select id, name from t_pack_case where id = 2"
# The template files: plain.fr3 exists, only.fr3 only as Report_only.fr3, missing.fr3 not at
# all. Both written with the last-write time 2026-01-02 03:04:05 (local), which a package
# keeps at two-second resolution.
FILES = [("plain.fr3", b"PLAIN\x00\x01\x02" + "模版".encode("utf-8") * 40),
         ("Report_only.fr3", b"ONLY" * 300)]
FILE_TIME = "2026-01-02 03:04:04"


def script(table, where, columns, rows):
    text = "delete from %s where %s " % (table, where) if where else ""
    head = "insert into %s( %s)\r\nvalues(" % (table, ", ".join(columns))
    for row in rows:
        text += head + ",".join(row) + ");\r\n" + " "
    return text


def escape(value):
    if value is None:
        return "NULL"
    data = value if isinstance(value, bytes) else str(value).encode("utf-8")
    out = []
    for b in data:
        if 0x20 <= b < 0x7F and b != 0x5C:
            out.append(chr(b))
        else:
            out.append("\\x%02x" % b)
    return "".join(out)


def dump(db):
    lines = []
    for name, sql in db.execute("select name, sql from sqlite_master where type='table' "
                                "order by name"):
        lines.append("create %s %s" % (name, escape(sql)))
    for row in db.execute("select ID, name, type, sql from t_UpdateSql order by ID"):
        lines.append("sql %s %s %s %s" % (row[0], escape(row[1]), row[2], escape(row[3])))
    for row in db.execute("select id, name, modtime, crtTime, File from t_file order by rowid"):
        lines.append("file %s %s %s %s %s" % (escape(row[0]), escape(row[1]), escape(row[2]),
                                              escape(row[3]), bytes(row[4]).hex()))
    return "\n".join(lines) + "\n"


def expected():
    db = sqlite3.connect(":memory:")
    db.execute(CREATE_SQL)
    db.execute(CREATE_FILE)
    pairs = [(SELECT_ALL, script("t_pack_case", "id > 0", COLUMNS, ROWS)),
             (SELECT_ONE, script("t_pack_case", "", ["id", "name"], [["2", "'B'"]]))]
    for select, text in pairs:
        db.execute("insert into t_UpdateSql(type, sql) values(0, ?)", (select,))
        db.execute("insert into t_UpdateSql(type, sql) values(1, ?)", (text,))
    for name, data in FILES:
        db.execute("insert into t_file(name, modtime, crtTime, File) values(?, ?, ?, ?)",
                   (name, FILE_TIME, FILE_TIME, zlib.compress(data)))
    return dump(db)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        sys.stdout.write(dump(sqlite3.connect(sys.argv[1])))
    else:
        with open(os.path.join(HERE, "pack_golden.txt"), "w", encoding="ascii", newline="\n") as f:
            f.write(expected())
