# Writes an archive from a JSON list of entries, for the office window's tests of opening
# archived applications. Usage: make-archive.py OUT KIND ENTRIES.json, KIND one of zip
# (deflated), zip-stored, tar. Each entry has a "name" (written as it is, "..", "/" and "\"
# included) and one of: "file" (a file's bytes), "hex" (the bytes), "app" with "attach" (an
# application file whose attach value is replaced), "link" (a symbolic link to that target),
# "hardlink" (tar only: a hard link to that name).
import io
import json
import sys
import tarfile
import zipfile

out, kind, entries_file = sys.argv[1], sys.argv[2], sys.argv[3]
with open(entries_file, encoding='utf-8') as f:
    entries = json.load(f)


def data(entry):
    if 'file' in entry:
        with open(entry['file'], 'rb') as f:
            return f.read()
    if 'app' in entry:
        with open(entry['app'], 'rb') as f:
            xml = f.read()
        old = '申报书.doc;预算表.xls'.encode('gb2312')
        assert old in xml
        return xml.replace(old, entry['attach'].encode('gb18030'))
    return bytes.fromhex(entry.get('hex', ''))


if kind.startswith('zip'):
    method = zipfile.ZIP_STORED if kind == 'zip-stored' else zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(out, 'w', method) as z:
        for entry in entries:
            info = zipfile.ZipInfo(entry['name'], (2026, 12, 30, 9, 0, 0))
            info.compress_type = method
            info.create_system = 3
            if 'link' in entry:
                info.external_attr = 0o120777 << 16
                z.writestr(info, entry['link'])
            else:
                info.external_attr = 0o100644 << 16
                z.writestr(info, data(entry))
else:
    with tarfile.open(out, 'w', format=tarfile.GNU_FORMAT) as t:
        for entry in entries:
            info = tarfile.TarInfo(entry['name'])
            info.mtime = 1798621200
            if 'link' in entry:
                info.type = tarfile.SYMTYPE
                info.linkname = entry['link']
                t.addfile(info)
            elif 'hardlink' in entry:
                info.type = tarfile.LNKTYPE
                info.linkname = entry['hardlink']
                t.addfile(info)
            else:
                payload = data(entry)
                info.size = len(payload)
                info.mode = 0o644
                t.addfile(info, io.BytesIO(payload))
