#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The Python module `quelmora` as built (PYTHONPATH names build/python).

Every way of handing over an image (paths, file bytes, arrays in the
layouts NumPy makes) reads the same code; wrong arguments and unreadable
images fail with their own errors. The codes themselves are the library's
business and are tested there.
"""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import numpy

import quelmora

TEXT = "Quelmora grüße"
CORNERS = [(24, 24), (174, 24), (174, 174), (24, 174)]
QRENCODE = ["qrencode", "-l", "M", "-v", "2", "-m", "4"]


def grey_pixels(text):
    """qrencode's picture of the code at 6 pixels a module, as a HxW uint8 array."""
    ascii_art = subprocess.run(QRENCODE + ["-s", "1", "-t", "ASCII", "-o", "-", text],
                               check=True, stdout=subprocess.PIPE).stdout.decode()
    rows = [line[0::2] for line in ascii_art.splitlines() if line]
    modules = numpy.array([[0 if c == "#" else 255 for c in row] for row in rows], numpy.uint8)
    return numpy.kron(modules, numpy.ones((6, 6), numpy.uint8))


class ModuleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = Path(cls.folder.name)
        cls.png = folder / "code.png"
        subprocess.run(QRENCODE + ["-s", "6", "-o", cls.png, TEXT], check=True)
        # A name that is not UTF-8 reaches Python as surrogates (os.fsdecode).
        cls.latin1 = os.path.join(os.fsencode(folder), b"caf\xe9.png")
        os.link(cls.png, cls.latin1)
        cls.grey = grey_pixels(TEXT)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def assertReadsTheCode(self, codes, corners=CORNERS):
        self.assertEqual(len(codes), 1, codes)
        code = codes[0]
        self.assertEqual((code.text, code.bytes, code.version, code.ec_level, code.symbology),
                         (TEXT, TEXT.encode(), 2, "M", "QR-Code"))
        self.assertIsNotNone(code.position)
        for (x, y), (ex, ey) in zip(code.position, corners):
            self.assertLessEqual(abs(x - ex), 2, code.position)
            self.assertLessEqual(abs(y - ey), 2, code.position)

    def test_every_kind_of_image_reads_the_code(self):
        grey = self.grey
        wide = numpy.full((grey.shape[0], grey.shape[1] + 37), 255, numpy.uint8)
        wide[:, :grey.shape[1]] = grey
        rgb = numpy.dstack([grey] * 3)
        cases = {
            "str path": str(self.png),
            "pathlib path": self.png,
            "non-UTF-8 name": os.fsdecode(self.latin1),
            "file bytes": self.png.read_bytes(),
            "file bytearray": bytearray(self.png.read_bytes()),
            "file memoryview": memoryview(self.png.read_bytes()),
            "grey": grey,
            "grey HxWx1": grey[:, :, numpy.newaxis],
            "RGB": rgb,
            "RGBA": numpy.dstack([grey] * 3 + [numpy.full_like(grey, 255)]),
            "BGR": (rgb[:, :, ::-1].copy(), "bgr"),
            "rows longer than the image": wide[:, :grey.shape[1]],
            "every other column": numpy.repeat(grey, 2, axis=1)[:, ::2],
            "column-major": numpy.asfortranarray(grey),
            "flipped twice": numpy.flipud(numpy.fliplr(numpy.flipud(numpy.fliplr(grey)))),
            "memoryview of pixels": memoryview(grey),
        }
        for name, image in cases.items():
            with self.subTest(name):
                if isinstance(image, tuple):
                    codes = quelmora.read_codes(image[0], pixel_format=image[1])
                else:
                    codes = quelmora.read_codes(image)
                self.assertReadsTheCode(codes)

    def test_rotated_pixels_give_rotated_corners(self):
        # numpy.rot90 is a view with a negative stride: the module packs it.
        # Turned a quarter to the left, the symbol's top left lies bottom left.
        self.assertReadsTheCode(quelmora.read_codes(numpy.rot90(self.grey)),
                                [(24, 174), (24, 24), (174, 24), (174, 174)])

    def test_engines(self):
        for engine, decoder in (("qr-first", None), ("reader-only", None),
                                ("zbar-only", "zbar"), ("window-rows", "zbar")):
            with self.subTest(engine):
                codes = quelmora.read_codes(self.png, engine=engine)
                self.assertEqual([c.bytes for c in codes], [TEXT.encode()])
                if decoder:
                    self.assertEqual(codes[0].decoder, decoder)

    def test_images_without_codes_and_unreadable_ones(self):
        blank = numpy.full((120, 160), 255, numpy.uint8)
        self.assertEqual(quelmora.read_codes(blank), [])
        result = quelmora.read(blank)
        self.assertEqual((result.status, result.codes), ("nothing-found", []))
        self.assertEqual(quelmora.read(self.png).status, "decoded")
        cases = {
            "missing file": (str(self.png) + ".gone", {}, "unreadable"),
            "bytes of no image": (b"not an image at all", {}, "unreadable"),
            "beyond max_pixels": (self.grey, {"max_pixels": 1000}, "too-large"),
            "no pixels": (numpy.zeros((0, 0), numpy.uint8), {}, "invalid-options"),
            "a setting zbar refuses": (self.png, {"engine": "zbar-only",
                                                  "zbar_settings": ["no.such"]},
                                       "invalid-options"),
        }
        for name, (image, options, status) in cases.items():
            with self.subTest(name):
                with self.assertRaises(quelmora.ReadError) as raised:
                    quelmora.read_codes(image, **options)
                self.assertEqual(raised.exception.status, status)
                self.assertTrue(str(raised.exception))
                # read() says the same without raising.
                self.assertEqual(quelmora.read(image, **options).status, status)

    def test_wrong_arguments(self):
        grey = self.grey
        cases = {
            "float pixels": (TypeError, grey.astype(numpy.float32), {}),
            "16-bit pixels": (TypeError, grey.astype(numpy.uint16), {}),
            "four dimensions": (ValueError, grey.reshape(1, 1, *grey.shape), {}),
            "two channels": (ValueError, numpy.dstack([grey] * 2), {}),
            "bgr of four channels": (ValueError, numpy.dstack([grey] * 4),
                                     {"pixel_format": "bgr"}),
            "unknown pixel format": (ValueError, grey, {"pixel_format": "cmyk"}),
            "unknown engine": (ValueError, self.png, {"engine": "fastest"}),
            "unknown stage": (ValueError, self.png, {"stages": ["plain", "magic"]}),
            "not an image": (TypeError, 42, {}),
        }
        for name, (error, image, options) in cases.items():
            with self.subTest(name):
                with self.assertRaises(error):
                    quelmora.read_codes(image, **options)

    def test_stages_name_the_attempts_that_run(self):
        light_on_dark = 255 - self.grey
        cases = {
            "none": ([], self.grey, []),
            "plain": (["plain"], self.grey, [TEXT]),
            "plain on light on dark": (["plain"], light_on_dark, []),
            "inverted": (["plain", "inverted"], light_on_dark, [TEXT]),
        }
        for name, (stages, image, texts) in cases.items():
            with self.subTest(name):
                codes = quelmora.read_codes(image, stages=stages)
                self.assertEqual([c.text for c in codes], texts)


if __name__ == "__main__":
    unittest.main()
