#!/usr/bin/env python3
"""Listens on the desktop's accessibility bus (AT-SPI) for what screen
readers are told without their focus moving: each new accessible name of
the named application's window, printed as one JSON string a line. Prints
null first, once it listens.

Usage: listen_announcements.py <application name>
"""
import json
import sys

import pyatspi


def main(name):
    def on_name_changed(event):
        try:
            told = event.source.getRole() == pyatspi.ROLE_FRAME and event.host_application.name == name
        except Exception:
            return
        if told:
            print(json.dumps(event.any_data), flush=True)

    pyatspi.Registry.registerEventListener(on_name_changed, "object:property-change:accessible-name")
    print(json.dumps(None), flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main(sys.argv[1])
