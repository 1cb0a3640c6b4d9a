#!/usr/bin/env python3
"""Writes the page as the host serves it: the source page with each console
face it names by file ("unifont.woff2") put inside it, as a WOFF2 subset of
the system's copy holding every character the page prints, plus printable
ASCII and Latin-1 for what a player types. Nothing is left for the engine to
fetch or to find among the machine's fonts.

Usage: build_page.py <source.html> <output.html> <name>=<font file>...
"""
import base64
import io
import logging
import re
import sys
import unicodedata

from fontTools import subset
from fontTools.ttLib import TTFont

FACE_REFERENCE = re.compile(r'url\("([\w.-]+)\.woff2"\)')
TYPED = set(map(chr, range(0x20, 0x7F))) | set(map(chr, range(0xA0, 0x100)))


class PageError(Exception):
    pass


def printed_characters(page):
    """Every character of the page's own text (its texts are written out in
    full, none made from escapes), spaces such as U+3000 included."""
    return {c for c in page if c.isprintable() or unicodedata.category(c) == "Zs"}


def subset_face(path, characters):
    font = TTFont(path)
    options = subset.Options()
    options.flavor = "woff2"
    # Keep the names that carry the copyright and the licence with the face.
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    # fontTools 4.38 stops on Unifont's OS/2 ranges when it prunes them.
    options.prune_unicode_ranges = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in characters if ord(c) in font.getBestCmap()])
    subsetter.subset(font)
    out = io.BytesIO()
    font.flavor = "woff2"
    font.save(out)
    return out.getvalue()


def covered(path):
    return set(map(chr, TTFont(path).getBestCmap()))


def build_page(page, faces):
    """faces: name -> font file. Returns the page with its faces inside."""
    needed = printed_characters(page) | TYPED
    named = set(FACE_REFERENCE.findall(page))
    unknown = named - faces.keys()
    if unknown:
        raise PageError("the page names faces that were not given: " + ", ".join(sorted(unknown)))
    coverage = set().union(*(covered(faces[name]) for name in named))
    missing = sorted(printed_characters(page) - coverage)
    if missing:
        raise PageError(
            "the page prints characters that no console face has: "
            + " ".join(f"U+{ord(c):04X}" for c in missing)
        )
    data = {
        name: base64.b64encode(subset_face(faces[name], needed)).decode("ascii")
        for name in named
    }
    return FACE_REFERENCE.sub(
        lambda match: f'url("data:font/woff2;base64,{data[match.group(1)]}")', page
    )


def main(arguments):
    # The faces' old creation dates are not worth a warning on every build.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    source, output, *pairs = arguments
    faces = dict(pair.split("=", 1) for pair in pairs)
    with open(source, encoding="utf-8") as file:
        page = file.read()
    try:
        built = build_page(page, faces)
    except PageError as error:
        sys.exit(f"{source}: {error}")
    with open(output, "w", encoding="utf-8", newline="") as file:
        file.write(built)


if __name__ == "__main__":
    main(sys.argv[1:])
