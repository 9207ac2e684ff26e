#!/usr/bin/python3
"""Writes the .xls workbooks the import tests and the demo read, with xlwt (an independent
writer of the Excel 97-2003 format; Debian package python3-xlwt). Run once from the project
folder; the workbooks are committed."""
import xlwt

def sheet(book, name, rows):
    ws = book.add_sheet(name)
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is not None:
                ws.write(r, c, value)

# Test cases: a sheet with a "*" header, a header without "*", an extra column, an empty row,
# a number cell and a row whose only value is in the extra column; a sheet lacking a field.
book = xlwt.Workbook(encoding="utf-8")
sheet(book, "科室", [
    ["*科室编码", "科室名称", "备注"],
    ["D01", "  内科二 ", "x"],
    [None, None, None],
    ["D02", "外科二", None],
    [104, "儿科", None],
    [None, None, "只有备注"],
    ["D05", "O'Brien科", None],
])
sheet(book, "缺列", [
    ["*科室编码", "其他"],
    ["D05", "a"],
    ["D06", "b"],
])
book.save("tests/modules/startup/admin/data/import_cases.xls")

# The demo workbook: departments, then staff of a department the database lacks.
book = xlwt.Workbook(encoding="utf-8")
sheet(book, "科室", [
    ["*科室编码", "*科室名称"],
    ["11", "骨科"],
    ["12", "眼科"],
])
sheet(book, "人员", [
    ["*工号", "*姓名", "*科室名称"],
    ["S001", "李四", "骨科"],
    ["S002", "王五", "口腔科"],
    ["S003", "赵六", "内科"],
])
book.save("data/import/init_demo.xls")
