#!/usr/bin/env python3
"""Writes data/kbm: the files the knowledge-base server of the demo serves for the template
rows of t_mould (peers/appserver/demo/097_kbm_template_exchange.sql): a document, a
thumbnail and a template package per template. run-demo.sh copies them into the knowledge-base
server's file store under KBM/mould/<id>/."""
import os
import sqlite3
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "kbm")


def png(width, height, rgb):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def package(path, master_row, template_name, template_bytes):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE t_UpdateSql (  ID INTEGER PRIMARY KEY, name varchar(50), type int, sql text)")
    db.execute("CREATE TABLE t_file(\tid bigint PRIMARY KEY,\tname varchar(60) NOT NULL,"
               "\tmodtime varchar(20) NOT NULL,\tcrtTime varchar(20) NOT NULL,  File BLOB)")
    columns = ["appcode", "code", "name", "printname"]
    select = "select appcode,code,name,printname from T_Sys_App_Master where appcode = '%s'" % master_row[0]
    script = ("delete from t_sys_app_master where appcode = '%s' " % master_row[0] +
              "insert into t_sys_app_master( %s)\r\nvalues(%s);\r\n " %
              (", ".join(columns), ",".join("'%s'" % v for v in master_row)))
    db.execute("insert into t_UpdateSql(type, sql) values(0, ?)", (select,))
    db.execute("insert into t_UpdateSql(type, sql) values(1, ?)", (script,))
    db.execute("insert into t_file(name, modtime, crtTime, File) values(?, ?, ?, ?)",
               (template_name, "2026-01-02 03:04:04", "2026-01-02 03:04:04",
                zlib.compress(template_bytes)))
    db.commit()
    db.close()


def write(relative, data):
    path = os.path.join(ROOT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    write("1355101/readme.txt", "住院收入日报表：按项目统计每日住院收入。\r\n".encode("utf-8"))
    write("1355101/thumb.png", png(96, 64, (70, 130, 180)))
    os.makedirs(os.path.join(ROOT, "1355101"), exist_ok=True)
    package(os.path.join(ROOT, "1355101", "daily.rDB"), ["8039101", "1", "按项目", "InpIncome_Item.fr3"],
            "Report_InpIncome_Item.fr3",
            b'<?xml version="1.0" encoding="utf-8"?>\r\n<TfrxReport Version="4.7"/>\r\n')
    write("1355102/readme.txt", "住院收费票据：尚未发布。\r\n".encode("utf-8"))
    write("1355102/thumb.png", png(96, 64, (200, 120, 60)))
    write("1355103/thumb.png", png(96, 64, (90, 160, 90)))
