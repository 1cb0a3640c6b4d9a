#!/usr/bin/env python3
"""Puts the caret on an output line of the named application as a screen
reader reading it back does (Orca's browse mode): through the accessibility
bus, on the first text that is the given line. Prints true where it found
the line, false where not.

Usage: put_reader_caret.py <application name> <line>
"""
import json
import sys

import pyatspi


def main(name, line):
    desktop = pyatspi.Registry.getDesktop(0)
    game = next((app for app in desktop if app is not None and app.name == name), None)

    def find(node):
        for child in node:
            if child is None:
                continue
            try:
                text = child.queryText()
                if text.getText(0, text.characterCount) == line and child.getRole() != pyatspi.ROLE_ENTRY:
                    return text
            except NotImplementedError:
                pass
            found = find(child)
            if found is not None:
                return found
        return None

    text = find(game) if game is not None else None
    print(json.dumps(text is not None and text.setCaretOffset(0)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
