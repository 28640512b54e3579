#!/usr/bin/env python3
"""Lays out tests/data/check/received: applications as the office receives them.

Every application file is written by quelt-dump from the template, as the program's own
save writes it. Run from the repository with the path of a built quelt-dump:

    tests/data/check/make-data.py build-test/quelt-dump

Each folder holds one kind of case; expected.json beside this script says what the check
must find in each file (the field and the level of every finding, in order; null for other
XML, skipped; a text for an entry that yields no application: the reason it is listed with).
The 7z is made by 7z (p7zip-full), the RAR by tests/check/make-rar.py.
"""
import json
import os
import shutil
import subprocess
import sys
import tarfile
import warnings
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_RAR = os.path.join(HERE, "..", "..", "check", "make-rar.py")
ROOT = os.path.join(HERE, "received")
TEMPLATE = os.path.join(HERE, "..", "..", "..", "data", "Quelt.xml")

GOOD = {
    "kySort1": "01",
    "kySort2": "0104",
    "Place": "1371",
    "itemLevel": "1",
    "kyName": "太湖蓝藻水华预警技术研究",
    "declareDept": "江苏省环境科学研究院",
    "lawMan": "王喆",
    "lawManTel": "025-84567890",
    "unitAdd": "南京市鼓楼区凤凰西街241号",
    "unitPost": "210036",
    "kyPrincipal": "张三",
    "chargeDept": "江苏省环境保护厅",
    "priMantitle": "研究员",
    "priHeadship": "所长",
    "devotion": "120.5",
    "applyOutlay": "80",
    "priPhone": "025-86543210",
    "priEmail": "zhangsan@example.cn",
    "fillTime": "2024-03-05",
    "itemInvContent": "一、研究背景\r\n二、研究内容，包括\"监测\"与预警",
    "referFruit": "研究报告一份；技术规范一项",
    "selffina": "40.5",
    "cellphone": "13900000001",
    "schoolrecord": "01",
    "attach": "申报书.doc;预算表.xls",
}


def escape(value):
    return value.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def application(dump, path, changes=None, attachments=None):
    values = dict(GOOD)
    values.update(changes or {})
    os.makedirs(os.path.dirname(path), exist_ok=True)
    args = [dump, TEMPLATE]
    for key, value in values.items():
        args += ["--set", f"{key}={escape(value)}"]
    subprocess.run(args + ["--save", path], check=True)
    folder = os.path.dirname(path)
    names = attachments if attachments is not None else ["申报书.doc", "预算表.xls"]
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(("附件 " + name + "\n").encode("utf-8"))
    with open(path, "rb") as f:
        return f.read()


class GbkInfo(zipfile.ZipInfo):
    """A name stored as GBK bytes without the UTF-8 flag, as Windows' own archiver does."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("gbk"), self.flag_bits & ~0x800


def zip_entries(zip_path, entries, utf8):
    """entries: (name, bytes). Without utf8 the names are stored as GBK bytes, unflagged,
    as Windows' own archiver writes them."""
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            if utf8:
                info = zipfile.ZipInfo(name, date_time=(2024, 3, 5, 9, 0, 0))
            else:
                info = GbkInfo(name, date_time=(2024, 3, 5, 9, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    with zipfile.ZipFile(zip_path) as z:
        for info in z.infolist():
            assert bool(info.flag_bits & 0x800) == utf8, info.filename


def main():
    dump = sys.argv[1]
    shutil.rmtree(ROOT, ignore_errors=True)
    os.makedirs(ROOT)
    expected = {}

    def case(rel, findings, changes=None, attachments=None):
        application(dump, os.path.join(ROOT, rel), changes, attachments)
        expected[rel] = findings

    case("01 合格/张三（江苏省环境科学研究院）/张三（江苏省环境科学研究院）.xml", [])
    case("01 合格/李四（南京大学）/李四（南京大学）.xml", [],
         {"kyName": "长江口湿地修复示范", "declareDept": "南京大学", "kyPrincipal": "李四",
          "kySort1": "03", "kySort2": "0311", "Place": "1380", "schoolrecord": "00",
          "itemLevel": "", "attach": "申报书.doc"}, ["申报书.doc"])
    case("02 缺项/王五（河海大学）/王五（河海大学）.xml",
         [["课题名称", "问题"], ["法定代表人", "问题"], ["手机", "问题"], ["学历", "问题"]],
         {"kyName": "  ", "lawMan": "", "cellphone": "\r\n", "schoolrecord": ""})
    case("03 超长/超长（东南大学）/超长（东南大学）.xml",
         [["课题名称", "问题"], ["邮编", "问题"]],
         {"kyName": "城市河流水质黑臭地方标准研究与示范工程应用推广评估方法", "unitPost": "210096789",
          "declareDept": "东南大学"})
    case("04 代码/代码（苏州大学）/代码（苏州大学）.xml",
         [["课题子类别", "问题"], ["地区", "问题"], ["项目级别", "问题"], ["学历", "问题"]],
         {"kySort2": "0203", "Place": "9999", "itemLevel": "5", "schoolrecord": "07",
          "declareDept": "苏州大学"})
    case("05 类别/类别（扬州大学）/类别（扬州大学）.xml",
         [["课题类别", "问题"]],
         {"kySort1": "04", "declareDept": "扬州大学"})
    case("06 日期/日期（江南大学）/日期（江南大学）.xml",
         [["填报日期", "问题"]],
         {"fillTime": "2023-02-30", "declareDept": "江南大学"})
    case("06 日期/未来（常州大学）/未来（常州大学）.xml",
         [["填报日期", "问题"]],
         {"fillTime": "2999-01-01", "declareDept": "常州大学"})
    case("07 金额/金额（南通大学）/金额（南通大学）.xml",
         [["总投入", "问题"], ["自筹经费", "问题"]],
         {"devotion": "1..2", "selffina": "-3", "declareDept": "南通大学"})
    case("07 金额/经费（盐城工学院）/经费（盐城工学院）.xml",
         [["申请经费", "警告"]],
         {"devotion": "50", "applyOutlay": "80.5", "selffina": "0", "declareDept": "盐城工学院"})
    case("08 附件/附件（淮阴工学院）/附件（淮阴工学院）.xml",
         [["附件", "问题"], ["附件", "问题"], ["附件", "问题"], ["附件", "问题"]],
         {"attach": "申报书.doc;缺少.pdf;空白.doc;资料;../外面.doc", "declareDept": "淮阴工学院"},
         ["申报书.doc"])
    folder = os.path.join(ROOT, "08 附件/附件（淮阴工学院）")
    open(os.path.join(folder, "空白.doc"), "wb").close()
    os.makedirs(os.path.join(folder, "资料"))
    with open(os.path.join(folder, "资料", "说明.txt"), "wb") as f:
        f.write("资料".encode("utf-8"))
    case("09 多余文件/多余（泰州学院）/多余（泰州学院）.xml",
         [["附件", "警告"]],
         {"declareDept": "泰州学院"})
    with open(os.path.join(ROOT, "09 多余文件/多余（泰州学院）/旧版申报书.doc"), "wb") as f:
        f.write(b"old")
    # The same project and unit twice; the good one of 01 shares neither.
    same = {"kyName": "宿迁市农村饮用水源保护研究", "declareDept": "宿迁学院"}
    case("10 重复/第一次（宿迁学院）/第一次（宿迁学院）.xml", [["课题名称", "警告"]], same)
    case("10 重复/第二次（宿迁学院）/第二次（宿迁学院）.xml", [["课题名称", "警告"]], same)

    # A damaged file: the end of an application lost.
    broken = application(dump, os.path.join(ROOT, "11 损坏/损坏（镇江学院）/损坏（镇江学院）.xml"),
                         {"declareDept": "镇江学院"})
    with open(os.path.join(ROOT, "11 损坏/损坏（镇江学院）/损坏（镇江学院）.xml"), "wb") as f:
        f.write(broken[: len(broken) * 2 // 3])
    expected["11 损坏/损坏（镇江学院）/损坏（镇江学院）.xml"] = [["文件", "问题"]]

    # Other XML that is no application: skipped.
    os.makedirs(os.path.join(ROOT, "12 其他"))
    with open(os.path.join(ROOT, "12 其他", "pom.xml"), "wb") as f:
        f.write(b'<?xml version="1.0"?>\n<project><modelVersion>4.0.0</modelVersion>'
                b'<artifactId>demo</artifactId></project>\n')
    expected["12 其他/pom.xml"] = None

    # Archives, as Windows' archiver (GBK names, unflagged) and as others (UTF-8, flagged).
    # The third as some old Windows archivers write it: "\\" between the parts.
    for rel, utf8, person, sep in (("13 压缩包/赵六（苏州科技大学）.zip", False, "赵六", "/"),
                                   ("13 压缩包/孙七（常熟理工学院）.zip", True, "孙七", "/"),
                                   ("13 压缩包/钱八（南京林业大学）.zip", False, "钱八", "\\")):
        unit = rel.split("（")[1].split("）")[0]
        inner = f"{person}（{unit}）"
        tmp = os.path.join(HERE, "tmp-zip")
        shutil.rmtree(tmp, ignore_errors=True)
        data = application(dump, os.path.join(tmp, inner + ".xml"),
                           {"kyPrincipal": person, "declareDept": unit,
                            "kyName": f"{unit}环境监测新技术推广", "kySort1": "02", "kySort2": "0201",
                            "attach": "项目申报书.doc;经费预算.xls"},
                           ["项目申报书.doc", "经费预算.xls"])
        entries = [(inner + "/", b"")] if utf8 else []
        entries += [(f"{inner}{sep}{inner}.xml", data)]
        for name in ("项目申报书.doc", "经费预算.xls"):
            with open(os.path.join(tmp, name), "rb") as f:
                entries.append((f"{inner}{sep}{name}", f.read()))
        shutil.rmtree(tmp)
        os.makedirs(os.path.dirname(os.path.join(ROOT, rel)), exist_ok=True)
        zip_entries(os.path.join(ROOT, rel), entries, utf8)
        expected[f"{rel}/{inner}/{inner}.xml"] = []  # shown with "/" whatever the archive holds

    # The other formats applicants send, each holding one application folder.
    def packed(rel, person, unit, pack):
        inner = f"{person}（{unit}）"
        tmp = os.path.join(HERE, "tmp-pack")
        shutil.rmtree(tmp, ignore_errors=True)
        application(dump, os.path.join(tmp, inner, inner + ".xml"),
                    {"kyPrincipal": person, "declareDept": unit, "kyName": f"{unit}固废资源化研究"})
        target = os.path.join(ROOT, rel)
        pack(tmp, inner, target)
        shutil.rmtree(tmp)
        expected[f"{rel}/{inner}/{inner}.xml"] = []

    def seven_zip(tmp, inner, target):
        subprocess.run(["7z", "a", "-bd", "-bso0", target, inner], cwd=tmp, check=True)

    def tar_gz(tmp, inner, target):
        # Names as GBK bytes, as an archiver on a Chinese Windows writes them.
        with tarfile.open(target, "w:gz", format=tarfile.GNU_FORMAT, encoding="gbk") as t:
            t.add(os.path.join(tmp, inner), arcname=inner)

    def rar(tmp, inner, target):
        names = [f"{inner}/="] + [f"{inner}/{n}={os.path.join(tmp, inner, n)}"
                                  for n in sorted(os.listdir(os.path.join(tmp, inner)))]
        subprocess.run([sys.executable, MAKE_RAR, "4", target] + names, check=True)

    packed("13 压缩包/周九（江苏大学）.7z", "周九", "江苏大学", seven_zip)
    packed("13 压缩包/吴十（南京工业大学）.tar.gz", "吴十", "南京工业大学", tar_gz)
    packed("13 压缩包/郑一（南京邮电大学）.rar", "郑一", "南京邮电大学", rar)

    # An archive that holds one application file twice: the first is checked, both named.
    tmp = os.path.join(HERE, "tmp-pack")
    shutil.rmtree(tmp, ignore_errors=True)
    inner = "两份（金陵科技学院）"
    data = application(dump, os.path.join(tmp, inner + ".xml"),
                       {"declareDept": "金陵科技学院", "kyName": "城市内涝预警研究"})
    entries = [(f"{inner}/{inner}.xml", data)]
    for name in ("申报书.doc", "预算表.xls"):
        with open(os.path.join(tmp, name), "rb") as f:
            entries.append((f"{inner}/{name}", f.read()))
    entries.append((f"{inner}/{inner}.xml", data[: len(data) // 2]))
    shutil.rmtree(tmp)
    warnings.simplefilter("ignore", UserWarning)  # zipfile warns of the name held twice
    with zipfile.ZipFile(os.path.join(ROOT, "13 压缩包", inner + ".zip"), "w") as z:
        for name, payload in entries:
            z.writestr(zipfile.ZipInfo(name, date_time=(2024, 3, 5, 9, 0, 0)), payload)
    expected[f"13 压缩包/{inner}.zip/{inner}/{inner}.xml"] = [["文件", "问题"]]

    # A comment before the root element: it loads, but with no record.
    rel = "11 损坏/注释（南京审计大学）/注释（南京审计大学）.xml"
    data = application(dump, os.path.join(ROOT, rel), {"declareDept": "南京审计大学"})
    at = data.index(b"?>") + 2
    with open(os.path.join(ROOT, rel), "wb") as f:
        f.write(data[:at] + "\r\n<!-- 由其他系统导出 -->".encode("gb2312") + data[at:])
    expected[rel] = [["文件", "问题"]]

    # Entries of the named folder that yield no application.
    os.makedirs(os.path.join(ROOT, "14 没有申报", "王二（徐州工程学院）"))
    with open(os.path.join(ROOT, "14 没有申报", "王二（徐州工程学院）", "申报书.docx"), "wb") as f:
        f.write(b"docx")
    expected["14 没有申报"] = "没有申报文件"
    with zipfile.ZipFile(os.path.join(ROOT, "15 空压缩包.zip"), "w") as z:
        z.writestr(zipfile.ZipInfo("申报书.doc", date_time=(2024, 3, 5, 9, 0, 0)), b"doc")
    expected["15 空压缩包.zip"] = "没有申报文件"
    with open(os.path.join(ROOT, "16 格式.arj"), "wb") as f:
        f.write(b"\x60\xea an ARJ header, a format not read")
    expected["16 格式.arj"] = "无法读取的压缩格式"

    with open(os.path.join(HERE, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(expected, f, ensure_ascii=False, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
