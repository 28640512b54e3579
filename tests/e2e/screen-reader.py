"""Reads Quelt's window as a screen reader does, over the AT-SPI bus.

Usage: screen-reader.py QUELT. Starts QUELT on $DISPLAY with accessibility on, walks every
object of its window and prints one JSON object: "nodes" (role, name, description and the
names of the labels it is labelled by, for each), "typed" (what the fields 课题名称 and 邮编
hold after text was set through AT-SPI EditableText, as dictation sets it) and "alert" (the
message box that 保存 then shows). Run inside dbus-run-session, with Debian's python3.
"""
import json
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi

EIGHTY_BYTES = "蓝" * 40


def application_of(pid, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


def labelled_by(accessible):
    names = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def walk(accessible, found, depth=0):
    if accessible is None or depth > 60:
        return
    found.append((accessible, {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "description": accessible.description,
        "labelledBy": labelled_by(accessible),
    }))
    for i in range(accessible.childCount):
        walk(accessible.getChildAtIndex(i), found, depth + 1)


def find(found, role, name):
    for accessible, node in found:
        if node["role"] == role and node["name"] == name:
            return accessible
    return None


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    program = subprocess.Popen([sys.argv[1]], env=env)
    result = {"nodes": [], "typed": {}, "alert": None}
    try:
        app = application_of(program.pid)
        if app is None:
            print(json.dumps({"error": "the program never appeared on the bus"}))
            return 1
        found = []
        walk(app, found)
        result["nodes"] = [node for _, node in found]

        for name, text in (("课题名称", EIGHTY_BYTES), ("邮编", "21x0A8")):
            field = find(found, "text", name)
            if field is None:
                continue
            field.queryEditableText().setTextContents(text)
            time.sleep(0.2)
            content = field.queryText()
            result["typed"][name] = content.getText(0, content.characterCount)

        save = find(found, "push button", "保存")
        if save is not None:
            # The press returns only once the message box it opens is closed: waited for
            # a second, then the box is looked for.
            Atspi.set_timeout(1000, 30000)
            try:
                save.queryAction().doAction(0)
            except Exception:
                pass
            deadline = time.time() + 20
            while time.time() < deadline and result["alert"] is None:
                time.sleep(0.2)
                for i in range(app.childCount):
                    window = app.getChildAtIndex(i)
                    if window is not None and window.getRoleName() == "alert":
                        result["alert"] = {"name": window.name, "description": window.description}
    finally:
        program.kill()
        program.wait()
    print(json.dumps(result, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
