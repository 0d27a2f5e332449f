#!/usr/bin/env python3
"""Reads a table our export wrote the way other programs read it, and prints
its rows as JSON: a CSV file with Python's csv module (UTF-8 behind a byte
order mark, else the code page given), a workbook with openpyxl. Prints
{"missing": why} when the reader is not installed."""
import csv
import io
import json
import sys


def main():
    path, codepage = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "1252"
    if path.endswith(".xlsx"):
        try:
            import openpyxl
        except ImportError as e:
            print(json.dumps({"missing": "openpyxl: %s" % e}))
            return
        sheet = openpyxl.load_workbook(path, read_only=True).active
        rows = [["" if v is None else str(v) for v in row] for row in sheet.iter_rows(values_only=True)]
    else:
        data = open(path, "rb").read()
        text = data[3:].decode("utf-8") if data.startswith(b"\xef\xbb\xbf") else data.decode("cp" + codepage)
        rows = list(csv.reader(io.StringIO(text, newline="")))
    print(json.dumps({"rows": rows}))


if __name__ == "__main__":
    main()
