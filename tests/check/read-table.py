#!/usr/bin/env python3
"""Reads a table quelt-check wrote, with Python's own readers, and prints it as JSON.

    read-table.py csv FILE    {"bom": bool, "crlf": bool, "rows": [[text, ...], ...]}
    read-table.py xlsx FILE   {"sheets": [name, ...], name: {"rows": [[cell, ...]],
                               "types": [[kind, ...]], "bold": [bool per head cell],
                               "freeze": "A2", "widths": [width per column],
                               "formats": [[number format, ...]], "filter": "A1:F9",
                               "print": {"orientation", "fitToPage", "fitToWidth",
                                         "fitToHeight", "titleRows", "paper"}}}

Workbook cells: numbers as numbers, dates as "YYYY-MM-DD" with kind "date", empty as null.
"""
import csv
import datetime
import io
import json
import sys


def read_csv(path):
    with open(path, "rb") as f:
        raw = f.read()
    bom = raw.startswith(b"\xef\xbb\xbf")
    text = raw.decode("utf-8-sig")
    records = text.split("\r\n")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    # Every record ends in CRLF; a lone LF appears only inside quoted fields.
    crlf = text.endswith("\r\n") and text.count("\n") == text.count("\r\n")
    return {"bom": bom, "crlf": crlf, "rows": rows, "records": len(records) - 1}


def read_xlsx(path):
    import openpyxl
    from openpyxl.utils import get_column_letter

    book = openpyxl.load_workbook(path)
    out = {"sheets": book.sheetnames}
    for sheet in book.worksheets:
        rows, types, formats = [], [], []
        for row in sheet.iter_rows():
            values, kinds = [], []
            formats.append([cell.number_format for cell in row])
            for cell in row:
                value = cell.value
                if isinstance(value, datetime.datetime):
                    values.append(value.date().isoformat())
                    kinds.append("date" if cell.is_date else "number")
                elif isinstance(value, bool):
                    values.append(value)
                    kinds.append("bool")
                elif isinstance(value, (int, float)):
                    values.append(value)
                    kinds.append("number")
                elif value is None:
                    values.append(None)
                    kinds.append("empty")
                else:
                    values.append(str(value))
                    kinds.append("text")
            rows.append(values)
            types.append(kinds)
        head = next(sheet.iter_rows(max_row=1), [])
        widths = []
        for i in range(1, sheet.max_column + 1):
            dimension = sheet.column_dimensions.get(get_column_letter(i))
            widths.append(dimension.width if dimension is not None else None)
        out[sheet.title] = {
            "rows": rows,
            "types": types,
            "bold": [bool(cell.font and cell.font.b) for cell in head],
            "freeze": sheet.freeze_panes,
            "widths": widths,
            "formats": formats,
            "filter": sheet.auto_filter.ref,
            "print": {
                "orientation": sheet.page_setup.orientation,
                "fitToPage": bool(sheet.sheet_properties.pageSetUpPr
                                  and sheet.sheet_properties.pageSetUpPr.fitToPage),
                # Left out, as Excel writes it, means the default: one page.
                "fitToWidth": (1 if sheet.page_setup.fitToWidth is None
                               else sheet.page_setup.fitToWidth),
                "fitToHeight": sheet.page_setup.fitToHeight,
                "titleRows": sheet.print_title_rows,
                "paper": sheet.page_setup.paperSize,
            },
        }
    return out


def main():
    kind, path = sys.argv[1], sys.argv[2]
    result = read_csv(path) if kind == "csv" else read_xlsx(path)
    sys.stdout.write(json.dumps(result, ensure_ascii=False))


if __name__ == "__main__":
    main()
