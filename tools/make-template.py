#!/usr/bin/env python3
"""Writes data/Quelt.xml, the template of field records, in code page 936 (GB2312).

One record element per key the form reads or writes: the caption (child 0), the starting
value (child 1, empty) and the input limit in code-page-936 bytes (child 2, empty: none).
"""
import argparse
import pathlib

FIELDS = [
    ("kySort1", "课题类别", ""),
    ("kySort2", "课题子类别", ""),
    ("Place", "地区", ""),
    ("itemLevel", "项目级别", ""),
    ("kyName", "课题名称", "50"),
    ("declareDept", "申报单位", "50"),
    ("lawMan", "法定代表人", "50"),
    ("lawManTel", "法定代表人电话", "50"),
    ("unitAdd", "单位地址", "50"),
    ("unitPost", "邮编", "8"),
    ("kyPrincipal", "课题负责人", "50"),
    ("chargeDept", "主管部门", "50"),
    ("priMantitle", "职称", "50"),
    ("priHeadship", "职务", "50"),
    ("devotion", "总投入", ""),
    ("applyOutlay", "申请经费", ""),
    ("priPhone", "电话", "50"),
    ("priEmail", "电子邮箱", "50"),
    ("fillTime", "填报日期", ""),
    ("itemInvContent", "项目研究内容", "2000"),
    ("referFruit", "提交成果", "2000"),
    ("selffina", "自筹经费", ""),
    ("cellphone", "手机", ""),
    ("schoolrecord", "学历", ""),
    ("attach", "附件", ""),
]


def main() -> None:
    lines = ['<?xml version="1.0" encoding="GB2312"?>', "<Application>"]
    for key, caption, limit in FIELDS:
        lines.append(f'  <Field key="{key}">')
        lines.append(f"    <Caption>{caption}</Caption>")
        lines.append("    <Value></Value>")
        lines.append(f"    <MaxLength>{limit}</MaxLength>" if limit else "    <MaxLength/>")
        lines.append("  </Field>")
    lines.append("</Application>")
    text = "\n".join(lines) + "\n"
    default = pathlib.Path(__file__).resolve().parent.parent / "data" / "Quelt.xml"
    parser = argparse.ArgumentParser(description="Writes the template of field records.")
    parser.add_argument("out", nargs="?", type=pathlib.Path, default=default,
                        help="file to write (default: %(default)s)")
    # argparse refuses unknown options with exit status 2, so a mistyped flag never
    # becomes the name of the file written.
    args = parser.parse_args()
    args.out.write_bytes(text.encode("gb2312"))


if __name__ == "__main__":
    main()
