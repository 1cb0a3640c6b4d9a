#!/usr/bin/env python3
"""Listens on the desktop's accessibility bus (AT-SPI) for what screen
readers are told of the named application: each new accessible name of its
window (told without their focus moving), printed as one JSON string a line,
and each focus change and caret move of its entries, printed as
{"entry": "focused" | "unfocused" | "caret"}. With --announcements it also
listens for announcements, as newer readers do, printed as
{"announcement": text}. Prints null first, once it listens.

Usage: listen_announcements.py <application name> [--announcements]
"""
import json
import sys

import pyatspi


def main(name, announcements):
    def of_game(event, role):
        try:
            return event.source.getRole() == role and event.host_application.name == name
        except Exception:
            return False

    def on_name_changed(event):
        if of_game(event, pyatspi.ROLE_FRAME):
            print(json.dumps(event.any_data), flush=True)

    def on_entry_event(event):
        if not of_game(event, pyatspi.ROLE_ENTRY):
            return
        if event.type.startswith("object:state-changed:focused"):
            what = "focused" if event.detail1 else "unfocused"
        else:
            what = "caret"
        print(json.dumps({"entry": what}), flush=True)

    def on_announcement(event):
        if of_game(event, pyatspi.ROLE_FRAME):
            print(json.dumps({"announcement": event.any_data}), flush=True)

    if announcements:
        pyatspi.Registry.registerEventListener(on_announcement, "object:announcement")
    pyatspi.Registry.registerEventListener(on_name_changed, "object:property-change:accessible-name")
    pyatspi.Registry.registerEventListener(on_entry_event, "object:state-changed:focused", "object:text-caret-moved")
    print(json.dumps(None), flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main(sys.argv[1], "--announcements" in sys.argv[2:])
