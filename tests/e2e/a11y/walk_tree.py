#!/usr/bin/python3
"""Reads running programs' accessible trees over AT-SPI, as a screen reader meets them.

  walk_tree.py check                whether pyatspi is there (exit code 0 or 4)
  walk_tree.py dump APP...          one JSON object: each APP's nodes, in tree order
  walk_tree.py press APP ROLE NAME  does the "press" action of APP's first ROLE node named NAME

Waits (up to ZENTRIK_A11Y_WAIT seconds, 20 by default) for every APP to be on the bus with a
window. Exit codes: 0 done, 1 the program or the node is not there, 4 pyatspi is missing.
"""
import json
import os
import sys
import time

try:
    import pyatspi
except ImportError:
    sys.stderr.write("pyatspi is not installed (Debian: python3-pyatspi)\n")
    sys.exit(4)

# A broken tree must not hang the walk.
MAX_NODES = 5000


def find_app(name, deadline):
    desktop = pyatspi.Registry.getDesktop(0)
    while True:
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.name == name and app.childCount > 0:
                    return app
            except Exception:
                pass
        if time.monotonic() > deadline:
            return None
        time.sleep(0.2)


def describe(acc, path):
    states = acc.getState()
    node = {
        "path": path,
        "role": acc.getRoleName(),
        "name": acc.name or "",
        "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
        "showing": states.contains(pyatspi.STATE_SHOWING),
        "actions": [],
        "text": None,
        "extents": None,
    }
    try:
        action = acc.queryAction()
        node["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    try:
        text = acc.queryText()
        node["text"] = text.getText(0, -1)
    except NotImplementedError:
        pass
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        node["extents"] = [e.x, e.y, e.width, e.height]
    except NotImplementedError:
        pass
    return node


def walk(app):
    nodes = []
    stack = [(app, app.name)]
    while stack and len(nodes) < MAX_NODES:
        acc, path = stack.pop()
        try:
            node = describe(acc, path)
        except Exception as error:  # a node that went away while being read
            nodes.append({"path": path, "error": str(error)})
            continue
        nodes.append(node)
        children = []
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                label = "%s '%s'" % (child.getRoleName(), child.name or "")
                children.append((child, path + " / " + label))
        stack.extend(reversed(children))
    return nodes


def main(argv):
    wait = float(os.environ.get("ZENTRIK_A11Y_WAIT", "20"))
    deadline = time.monotonic() + wait
    if argv == ["check"]:
        return 0
    if len(argv) >= 2 and argv[0] == "dump":
        result = {}
        for name in argv[1:]:
            app = find_app(name, deadline)
            if app is None:
                sys.stderr.write("%s is not on the accessibility bus\n" % name)
                return 1
            result[name] = walk(app)
        json.dump(result, sys.stdout)
        return 0
    if len(argv) == 4 and argv[0] == "press":
        app = find_app(argv[1], deadline)
        if app is None:
            sys.stderr.write("%s is not on the accessibility bus\n" % argv[1])
            return 1
        match = pyatspi.findDescendant(
            app, lambda a: a.getRoleName() == argv[2] and a.name == argv[3])
        if match is None:
            sys.stderr.write("no %s named '%s'\n" % (argv[2], argv[3]))
            return 1
        action = match.queryAction()
        for i in range(action.nActions):
            if action.getName(i).lower() == "press":
                return 0 if action.doAction(i) else 1
        sys.stderr.write("'%s' has no press action\n" % argv[3])
        return 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
