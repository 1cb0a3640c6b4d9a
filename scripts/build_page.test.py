#!/usr/bin/env python3
"""The page as served carries console faces that draw every character it
prints; the build refuses a page that prints one no face has.

Usage: build_page.test.py <served page> <source page> <unifont> <dotgothic16>
"""
import base64
import html
import io
import logging
import re
import sys
import unittest

from fontTools.ttLib import TTFont

import build_page

EMBEDDED_FACE = re.compile(r'url\("data:font/woff2;base64,([A-Za-z0-9+/=]+)"\)')


class ServedPage(unittest.TestCase):
    def setUp(self):
        with open(SERVED, encoding="utf-8") as file:
            self.served = file.read()
        with open(SOURCE, encoding="utf-8") as file:
            self.source = file.read()
        self.faces = [
            TTFont(io.BytesIO(base64.b64decode(data))) for data in EMBEDDED_FACE.findall(self.served)
        ]

    def test_both_faces_and_the_policy_are_inside_and_nothing_else_changed(self):
        self.assertEqual([face.flavor for face in self.faces], ["woff2", "woff2"])
        names = iter(["unifont", "dotgothic16"])
        without_faces = EMBEDDED_FACE.sub(lambda _: f'url("{next(names)}.woff2")', self.served)
        self.assertEqual(re.sub(r"\n  <meta http-equiv=[^>]*>", "", without_faces, count=1), self.source)

    def test_the_policy_allows_the_page_itself_and_nothing_else(self):
        policy = html.unescape(build_page.POLICY.search(self.served).group(1))
        script, style = (
            re.search(rf"<{kind}>(.*?)</{kind}>", self.served, re.S).group(1) for kind in ("script", "style")
        )
        self.assertEqual(
            policy.split("; "),
            [
                "default-src 'none'",
                f"script-src {build_page.source_hash(script)}",
                f"style-src {build_page.source_hash(style)}",
                "font-src data:",
                "base-uri 'none'",
                "form-action 'none'",
            ],
        )
        build_page.check_policy(self.served)

    def test_every_character_printed_or_typed_is_in_a_face(self):
        covered = set().union(*(set(map(chr, face.getBestCmap())) for face in self.faces))
        needed = build_page.printed_characters(self.source) | build_page.TYPED
        missing = sorted(f"U+{ord(c):04X}" for c in needed - covered)
        self.assertEqual(missing, [])
        # The full-width art and the title's Chinese characters among them.
        self.assertEqual(set("　（）＜＝＿｜￣伪页") - covered, set())

    def test_each_face_keeps_its_copyright_and_licence(self):
        for face in self.faces:
            names = {record.nameID for record in face["name"].names}
            self.assertLessEqual({0, 1, 13}, names, face["name"].getDebugName(1))


class BuildingAPage(unittest.TestCase):
    FACES = {}

    def build(self, page):
        return build_page.build_page(page, self.FACES)

    def test_a_character_no_face_has_stops_the_build(self):
        page = '<style>@font-face { src: url("unifont.woff2"); }</style><p>ok \U0001F600 \u2603</p>'
        with self.assertRaises(build_page.PageError) as raised:
            self.build(page)
        self.assertEqual(
            str(raised.exception), "the page prints characters that no console face has: U+1F600"
        )

    def test_a_face_not_given_stops_the_build(self):
        with self.assertRaises(build_page.PageError) as raised:
            self.build('<style>@font-face { src: url("missing.woff2"); }</style>')
        self.assertIn("missing", str(raised.exception))

    def test_the_subset_holds_what_a_player_types_even_if_the_page_never_prints_it(self):
        built = self.build('<style>@font-face { src: url("unifont.woff2"); }</style>')
        (data,) = EMBEDDED_FACE.findall(built)
        cmap = TTFont(io.BytesIO(base64.b64decode(data))).getBestCmap()
        self.assertLessEqual({ord(c) for c in "Zz~ßÿ£é"}, set(cmap))
        self.assertNotIn(ord("伪"), cmap)


class PagePolicy(unittest.TestCase):
    PAGE = '<head>\n  <meta charset="UTF-8">\n  <style>p { color: red; }</style>\n</head>\n<script>go();</script>'

    def test_code_that_changes_after_the_hashes_were_taken_is_refused(self):
        built = build_page.with_policy(self.PAGE)
        build_page.check_policy(built)
        for changed in (built.replace("go();", "go(); steal();"), built.replace("red", "blue")):
            with self.assertRaises(build_page.PageError):
                build_page.check_policy(changed)

    def test_code_the_policy_cannot_name_stops_the_build(self):
        cases = [
            self.PAGE.replace("<script>", '<script onload="go()">'),
            self.PAGE.replace("</head>", '<p style="color: red">x</p></head>'),
            self.PAGE.replace("</head>", '<p onclick="go()">x</p></head>'),
        ]
        for page in cases:
            with self.subTest(page=page), self.assertRaises(build_page.PageError):
                build_page.check_policy(build_page.with_policy(page))

    def test_a_page_without_its_charset_or_with_a_policy_of_its_own_stops_the_build(self):
        for page in (self.PAGE.replace('<meta charset="UTF-8">', ""), build_page.with_policy(self.PAGE)):
            with self.subTest(page=page), self.assertRaises(build_page.PageError):
                build_page.with_policy(page)


if __name__ == "__main__":
    SERVED, SOURCE, unifont, dotgothic16 = sys.argv[1:5]
    BuildingAPage.FACES = {"unifont": unifont, "dotgothic16": dotgothic16}
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    unittest.main(argv=sys.argv[:1])
