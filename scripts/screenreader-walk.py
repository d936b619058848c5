#!/usr/bin/python3
# What a screen reader gets of the running program, read over AT-SPI as Orca reads it; run by
# scripts/screenreader-test with the program started on its display. Types into the windows with xdotool,
# and runs menu commands through their accessible actions, as a screen reader user can.
#
# Checks: the record lists are lists whose items are their rows, by text, with no header cells and no
# actions, and announce each row that is added and each row the arrow keys reach; no field has a hidden
# part of its own; the Decimal places pop-up is named by its label, holds its rows "0" to "4" as items with
# no actions and its chosen row as the one selected; a message box has one focused object, its default
# button; the formula pictures carry their formulas as description; Esc and Ctrl+W close the help and About
# windows.
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

COMB_TITLE = "Combining Means±SEM"
RATIO_TITLE = "Statistics of ratios, products, sums and differences"
TABLE_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TABLE_COLUMN_HEADER,
               pyatspi.ROLE_TABLE_ROW_HEADER, pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_ROW_HEADER}

failures = []
events = []  # (kind, role, name, parent's name) of the object each event is about, as they arrived


def fail(message):
    failures.append(message)
    print("screenreader-walk: FAIL: " + message, file=sys.stderr)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def record(event):
    # children-changed comes from the parent, with the child as its data; other events from the object.
    try:
        if event.type.startswith("object:children-changed"):
            child, parent = event.any_data, event.source
        else:
            child, parent = event.source, event.source.parent
        events.append((event.type, child.getRole(), child.name, parent.name if parent else None))
    except Exception:  # an object gone by the time the event is read
        pass


def pump(seconds):
    # AT-SPI events arrive through the GLib main loop.
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_for(find, what, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        pump(0.1)
    fail("no " + what + " within %d s" % seconds)
    app = application()
    if app is not None:
        print("the program's windows: %r" % [(w.getRoleName(), w.name) for w in items(app)], file=sys.stderr)
    sys.exit(1)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Tarvane":
            return app
    return None


def frame(title):
    app = application()
    if app is None:
        return None
    for k in range(app.childCount):
        child = app.getChildAtIndex(k)
        if child is not None and child.getRole() == pyatspi.ROLE_FRAME and child.name == title \
                and child.getState().contains(pyatspi.STATE_SHOWING):
            return child
    return None


def walk(node):
    yield node
    for k in range(node.childCount):
        child = node.getChildAtIndex(k)
        if child is not None:
            yield from walk(child)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(k) for k in range(action.nActions)]


def items(node):
    return [node.getChildAtIndex(k) for k in range(node.childCount)]


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "50", text], check=True)


def focus_window(title):
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                            capture_output=True, text=True).stdout.split()
    if not check(window, "no X window titled " + title):
        sys.exit(1)
    # No window manager runs here, so the keyboard is handed over directly.
    subprocess.run(["timeout", "5", "xdotool", "windowfocus", "--sync", window[0]], check=True)
    time.sleep(0.3)


def press_menu_item(name):
    app = application()
    for node in walk(app):
        if node.getRole() == pyatspi.ROLE_MENU_ITEM and node.name == name:
            node.queryAction().doAction(0)
            pump(0.5)
            return
    fail("no menu item " + name)


def check_calculator(title, list_rows):
    """The controls of a calculator window: lists of rows, plain fields. list_rows: name -> rows."""
    window = wait_for(lambda: frame(title), "window " + title)
    lists = {}
    for node in walk(window):
        role = node.getRole()
        where = "%s: %s %r" % (title, node.getRoleName(), node.name)
        check(role not in TABLE_ROLES, where + " is part of a table")
        if role == pyatspi.ROLE_TEXT:
            check(node.childCount == 0, where + " has %d parts of its own" % node.childCount)
        if role == pyatspi.ROLE_LIST and node.name in list_rows:
            lists[node.name] = node
    for name, rows in list_rows.items():
        if not check(name in lists, "%s: no list %r" % (title, name)):
            continue
        shown = items(lists[name])
        check([item.getRole() for item in shown] == [pyatspi.ROLE_LIST_ITEM] * len(shown),
              "%s: %r holds %s" % (title, name, [item.getRoleName() for item in shown]))
        check([item.name for item in shown] == rows,
              "%s: %r reads %r, not %r" % (title, name, [item.name for item in shown], rows))
        for item in shown:
            check(not actions(item), "%s: row %r of %r has actions %s" % (title, item.name, name, actions(item)))
    return lists


def check_decimal_places(title, places):
    """The Decimal places pop-up: its label's text as name, its rows as items to choose by key only."""
    window = wait_for(lambda: frame(title), "window " + title)
    popups = [n for n in walk(window) if n.getRole() == pyatspi.ROLE_COMBO_BOX]
    if not check(len(popups) == 1, "%s: %d combo boxes" % (title, len(popups))):
        return
    popup = popups[0]
    check(popup.name == "Decimal places", "%s: the Decimal places pop-up is named %r" % (title, popup.name))
    labels = [target.name for relation in popup.getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for target in (relation.getTarget(k) for k in range(relation.getNTargets()))]
    check(labels == ["Decimal places"], "%s: the pop-up is labelled by %r" % (title, labels))
    lists = items(popup)
    if not check(len(lists) == 1 and lists[0].getRole() == pyatspi.ROLE_LIST,
                 "%s: the pop-up holds %r" % (title, [n.getRoleName() for n in lists])):
        return
    rows = items(lists[0])
    check([row.name for row in rows] == ["0", "1", "2", "3", "4"],
          "%s: the pop-up's rows read %r" % (title, [row.name for row in rows]))
    for row in rows:
        check(row.getRole() == pyatspi.ROLE_LIST_ITEM and not actions(row),
              "%s: pop-up row %r is a %s with actions %s" % (title, row.name, row.getRoleName(), actions(row)))
    chosen = [row.name for row in rows if row.getState().contains(pyatspi.STATE_SELECTED)]
    check(chosen == [places], "%s: the pop-up's selected rows are %r, not %r" % (title, chosen, [places]))
    print("%s: pop-up %r, rows %s, no actions, %r chosen" % (title, popup.name, [row.name for row in rows], chosen))


def check_message_box(text, button):
    """The message box on screen: one focused object, its default button."""
    app = application()
    boxes = [w for w in items(app) if w.getRole() == pyatspi.ROLE_ALERT and w.name == text]
    if not check(len(boxes) == 1, "no message box %r: %r" % (text, [(w.getRoleName(), w.name) for w in items(app)])):
        return
    focused = [(n.getRoleName(), n.name) for n in walk(boxes[0]) if n.getState().contains(pyatspi.STATE_FOCUSED)]
    check(focused == [("push button", button)], "message box %r reports the focused objects %r" % (text, focused))
    print("message box %r: focused %r" % (text, focused))


def check_added(list_name, rows):
    added = [e[2] for e in events if e[0].startswith("object:children-changed:add") and e[3] == list_name]
    check(added == rows, "%r announced the new rows %r, not %r" % (list_name, added, rows))


def check_formulas(title, menu_item, first_lines, close_keys):
    press_menu_item(menu_item)
    window = wait_for(lambda: frame(title), "window " + title)
    images = [n for n in walk(window) if n.getRole() == pyatspi.ROLE_IMAGE]
    if check(len(images) == 1, "%s: %d pictures" % (title, len(images))):
        lines = images[0].description.split("\n")
        check(len(lines) == len(first_lines) and all(l.startswith(s) for l, s in zip(lines, first_lines)),
              "%s: the picture is described as %r" % (title, images[0].description))
        print("%s: picture %r, %d formula lines" % (title, images[0].name, len(lines)))
    check_closes(title, close_keys)


def check_closes(title, close_keys):
    focus_window(title)
    key(close_keys)
    end = time.monotonic() + 5
    while frame(title) is not None and time.monotonic() < end:
        pump(0.1)
    check(frame(title) is None, "%s stayed open after %s" % (title, close_keys))
    print("%s closed by %s" % (title, close_keys))


def main():
    wait_for(application, "application Tarvane on the accessibility bus")
    for kind in ("object:children-changed", "object:state-changed:focused"):
        pyatspi.Registry.registerEventListener(record, kind)
    pump(0.5)

    # The combining calculator as it opens, then with two entries stored as one dataset.
    check_calculator(COMB_TITLE, {"Entered data": ["Entered data"],
                                  "Summary of combined values": ["Summary of combined values"]})
    check_decimal_places(COMB_TITLE, "3")
    # Enter with nothing typed: the message box, then its OK from the keyboard.
    focus_window(COMB_TITLE)
    key("Return")
    wait_for(lambda: next((w for w in items(application()) if w.getRole() == pyatspi.ROLE_ALERT), None),
             "message box")
    pump(0.5)
    check_message_box("Data not all entered!", "OK")
    key("Return")
    end = time.monotonic() + 5
    while any(w.getRole() == pyatspi.ROLE_ALERT for w in items(application())) and time.monotonic() < end:
        pump(0.1)
    focus_window(COMB_TITLE)
    type_text("10"); key("Tab"); type_text("1"); key("Tab"); type_text("10"); key("Return")
    key("Return")
    key("alt+s")
    pump(1)
    entered = ["1   10 ± 1     n = 10", "2   10 ± 1     n = 10", "*" * 20]
    stored = ["1   10.000 ± 0.688  n = 20"]
    check_calculator(COMB_TITLE, {"Entered data": ["Entered data"] + entered,
                                  "Summary of combined values": ["Summary of combined values"] + stored})
    check_added("Entered data", entered)
    check_added("Summary of combined values", stored)
    print("Combining: lists of their rows, new rows announced")

    # Tab to the entered-data list (8 controls on from the mean field), then Down: the second row is read.
    del events[:]
    key(*["Tab"] * 8)
    pump(0.5)
    key("Down")
    pump(0.5)
    focused = [e for e in events if e[0].startswith("object:state-changed:focused") and e[1] == pyatspi.ROLE_LIST_ITEM]
    check(focused and focused[-1][2] == entered[0] and focused[-1][3] == "Entered data",
          "Down in the entered-data list announced %r" % (focused,))
    print("Down in the list announces %r" % (focused[-1][2] if focused else None))

    # The two-variable calculator after one calculation.
    press_menu_item("Two variable statistics")
    wait_for(lambda: frame(RATIO_TITLE), "window " + RATIO_TITLE)
    del events[:]
    focus_window(RATIO_TITLE)
    for k, value in enumerate(["10", "1", "4", "5", "0.5", "4"]):
        if k:
            key("Tab")
        type_text(value)
    key("Return")
    pump(1)
    lists = check_calculator(RATIO_TITLE, {"Entered data": ["Entered data", "1 X1= 10±1 (4) : X2= 5±0.5 (4)"]})
    check_decimal_places(RATIO_TITLE, "3")
    summary = [n for n in walk(frame(RATIO_TITLE)) if n.getRole() == pyatspi.ROLE_LIST and n.name == "Summary of statistics"]
    if check(summary, "no list 'Summary of statistics'"):
        rows = [item.name for item in items(summary[0])]
        starts = ["Summary of statistics", "X/Y= 2.000 ", "X*Y= 50.000 ", "X+Y= 15.000 ", "X-Y= 5.000 ", "1 *****************"]
        check(len(rows) == len(starts) and all(r.startswith(s) for r, s in zip(rows, starts)),
              "'Summary of statistics' reads %r" % rows)
        check_added("Summary of statistics", rows[1:])
    print("Two-variable: lists of their rows, new rows announced")

    check_formulas("Combining means and SEMs", "Combining means",
                   ["Entry k", "N =", "mean =", "SEM =", "Q =", "The same"], "Escape")
    check_formulas("SEMs of ratios, products, sums & differences", "Two variable combinations",
                   ["x:", "V_X =", "SD(X/Y) =", "SD(X×Y) =", "SD(X+Y) = SD(X−Y) =", "SEM ="], "ctrl+w")
    press_menu_item("About Tarvane")
    wait_for(lambda: frame("About TarvaneX"), "window About TarvaneX")
    check_closes("About TarvaneX", "Escape")
    press_menu_item("Using TarvaneX")
    wait_for(lambda: frame("Using TarvaneX"), "window Using TarvaneX")
    check_closes("Using TarvaneX", "ctrl+w")

    if failures:
        sys.exit(1)
    print("screenreader-walk: PASS")


main()
