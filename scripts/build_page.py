#!/usr/bin/env python3
"""Writes the page as the host serves it: the source page with each console
face it names by file ("unifont.woff2") put inside it, as a WOFF2 subset of
the system's copy holding every character the page prints, plus printable
ASCII and Latin-1 for what a player types. Nothing is left for the engine to
fetch or to find among the machine's fonts.

The page then declares a Content-Security-Policy that allows only itself: its
own inline script and style, by their SHA-256 hashes as built, and the faces
from data: URLs; no connection, frame, worker, object, image, form or base
change. A page with code the policy could not name (an inline handler or a
style attribute) stops the build.

Usage: build_page.py <source.html> <output.html> <name>=<font file>...
"""
import base64
import hashlib
import html
import io
import logging
import re
import sys
import unicodedata

from fontTools import subset
from fontTools.ttLib import TTFont

FACE_REFERENCE = re.compile(r'url\("([\w.-]+)\.woff2"\)')
TYPED = set(map(chr, range(0x20, 0x7F))) | set(map(chr, range(0xA0, 0x100)))
INLINE = re.compile(r"<(script|style)>(.*?)</\1>", re.S)
INLINE_ATTRIBUTE = re.compile(r"<[^>]*\s(on\w+|style)\s*=", re.I)
CHARSET = '<meta charset="UTF-8">'
POLICY = re.compile(r'<meta http-equiv="Content-Security-Policy" content="([^"]*)">')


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


def source_hash(code):
    return "'sha256-" + base64.b64encode(hashlib.sha256(code.encode("utf-8")).digest()).decode() + "'"


def with_policy(page):
    """The page with its policy, naming the hash of each inline script and style."""
    if INLINE_ATTRIBUTE.search(page):
        raise PageError("the page has an inline handler or style attribute, which its policy refuses")
    if POLICY.search(page) or CHARSET not in page:
        raise PageError(f"the page needs {CHARSET} and no policy of its own")
    hashes = {"script": [], "style": []}
    for kind, code in INLINE.findall(page):
        hashes[kind].append(source_hash(code))
    policy = "; ".join(
        [
            "default-src 'none'",
            "script-src " + (" ".join(hashes["script"]) or "'none'"),
            "style-src " + (" ".join(hashes["style"]) or "'none'"),
            "font-src data:",
            "base-uri 'none'",
            "form-action 'none'",
        ]
    )
    meta = f'<meta http-equiv="Content-Security-Policy" content="{html.escape(policy, quote=False)}">'
    return page.replace(CHARSET, f"{CHARSET}\n  {meta}", 1)


def check_policy(page):
    """Stops on inline code that the page's policy does not name as built."""
    policy = html.unescape(POLICY.search(page).group(1))
    if any(tag not in ("<script>", "<style>") for tag in re.findall(r"<(?:script|style)\b[^>]*>", page)):
        raise PageError("the page has a script or style element the build does not hash")
    for kind, code in INLINE.findall(page):
        if source_hash(code) not in policy.split(f"{kind}-src ", 1)[1].split(";", 1)[0].split():
            raise PageError(f"an inline {kind} of the page is not in its policy")


def main(arguments):
    # The faces' old creation dates are not worth a warning on every build.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    source, output, *pairs = arguments
    faces = dict(pair.split("=", 1) for pair in pairs)
    with open(source, encoding="utf-8") as file:
        page = file.read()
    try:
        built = with_policy(build_page(page, faces))
        check_policy(built)
    except PageError as error:
        sys.exit(f"{source}: {error}")
    with open(output, "w", encoding="utf-8", newline="") as file:
        file.write(built)


if __name__ == "__main__":
    main(sys.argv[1:])
