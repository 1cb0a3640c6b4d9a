#!/usr/bin/env python3
"""Reads the game as a screen reader does, through the desktop's
accessibility bus (AT-SPI), and prints one JSON object: the applications'
names and, for the game, its windows' names, its logs' politeness, its
entries' and images' names, its headings' levels and texts, its landmarks,
and how many texts that would be read out hold full-width cells.

Usage: read_accessibility.py <application name>
"""
import json
import sys

import pyatspi

FULL_WIDTH = range(0xFF00, 0xFFF0)


def attributes(node):
    try:
        return dict(pair.split(":", 1) for pair in node.getAttributes())
    except Exception:
        return {}


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return ""


def read(application):
    found = {"windows": [child.name for child in application if child is not None and child.getRole() == pyatspi.ROLE_FRAME], "logs": [], "entries": [], "images": [], "headings": [], "landmarks": [], "fullWidthTexts": 0}

    def walk(node):
        for child in node:
            if child is None:
                continue
            role = child.getRole()
            if role == pyatspi.ROLE_LOG:
                found["logs"].append(attributes(child).get("live"))
            elif role == pyatspi.ROLE_ENTRY:
                found["entries"].append(child.name)
            elif role == pyatspi.ROLE_IMAGE:
                found["images"].append(child.name)
            elif role == pyatspi.ROLE_HEADING:
                level = attributes(child).get("level")
                found["headings"].append([level and int(level), child.name or text_of(child)])
            elif role == pyatspi.ROLE_LANDMARK:
                found["landmarks"].append(attributes(child).get("xml-roles"))
            if role == pyatspi.ROLE_IMAGE:
                # A screen reader says an image by its name; what it holds
                # is presentation.
                continue
            if any(ord(c) in FULL_WIDTH for c in text_of(child)):
                found["fullWidthTexts"] += 1
            walk(child)

    walk(application)
    return found


def main(name):
    desktop = pyatspi.Registry.getDesktop(0)
    applications = [app for app in desktop if app is not None]
    report = {"applications": [app.name for app in applications]}
    game = next((app for app in applications if app.name == name), None)
    if game is not None:
        report["game"] = read(game)
    print(json.dumps(report))


if __name__ == "__main__":
    main(sys.argv[1])
