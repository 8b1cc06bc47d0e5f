#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Makes the sample QR images of Samples/ and their manifest.

Each sample is encoded with qrencode and then worked on with ImageMagick's
convert, so that the set shows which image quality still decodes: a clean
code, a web address, a contact card, accented text, a small code, a turned
one, a smudged one, one that looks photographed, and a light-on-dark one that
only the program's own QRCode reader reads. Noise is seeded, so
running this again gives the same pictures.

Samples/manifest.tsv lists, for each image, the decoder expected to read it
("zbar" for zbarimg, "qrcode" for the program's own QRCode reader when zbar
cannot) and the exact text, with backslash, tab, LF and CR written as
\\\\, \\t, \\n and \\r.

Usage: scripts/make-samples.py   (needs qrencode and imagemagick)
"""

import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = os.path.join(ROOT, "Samples")
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"

VCARD = (
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "N:Lindqvist;Maren;;;\r\n"
    "FN:Maren Lindqvist\r\n"
    "ORG:Drovanik\r\n"
    "TEL;TYPE=WORK,VOICE:+1-555-0142\r\n"
    "EMAIL:maren.lindqvist@quelmora.example\r\n"
    "URL:https://www.quelmora.example/\r\n"
    "END:VCARD\r\n"
)

# name, decoder, text, qrencode options, convert steps after the encoder
SAMPLES_TABLE = [
    ("01-clean.png", "zbar",
     "Quelmora sample 1: a clean QR code, straight from the encoder.",
     ["-l", "M", "-s", "10", "-m", "4"], []),
    ("02-web-address.gif", "zbar",
     "https://www.quelmora.example/samples/",
     ["-l", "M", "-s", "8", "-m", "4"], []),
    ("03-contact-card.bmp", "zbar", VCARD,
     ["-l", "L", "-s", "6", "-m", "4"], ["-type", "Palette", "-compress", "None"]),
    ("04-accents.jpg", "zbar",
     "Crème brûlée à Zürich, naïve façade, Ærøskøbing – Łódź",
     ["-l", "Q", "-s", "8", "-m", "4"], ["-quality", "88"]),
    ("05-small.png", "zbar",
     "Quelmora sample 5: two pixels a module",
     ["-l", "M", "-s", "2", "-m", "2"], []),
    ("06-turned.png", "zbar",
     "Quelmora sample 6: turned by 25 degrees",
     ["-l", "M", "-s", "8", "-m", "4"],
     ["-background", "white", "-rotate", "25", "+repage"]),
    ("07-smudged.png", "zbar",
     "Quelmora sample 7: a smudge over the middle, mended by error correction",
     ["-l", "H", "-s", "8", "-m", "4"],
     ["-fill", "#7a6a58", "-draw", "ellipse 180,175 46,30 0,360",
      "-fill", "#b8a890", "-draw", "ellipse 215,200 26,18 0,360"]),
    ("08-photographed.jpg", "zbar",
     "Quelmora sample 8: photographed at an angle, a little blurred",
     ["-l", "Q", "-s", "8", "-m", "6"],
     ["-bordercolor", "white", "-border", "40",
      "-virtual-pixel", "white", "-background", "#d9d3c7",
      "-distort", "Perspective",
      "0,0 52,38  %[fx:w-1],0 %[fx:w-30],8  0,%[fx:h-1] 18,%[fx:h-50]  "
      "%[fx:w-1],%[fx:h-1] %[fx:w-70],%[fx:h-30]",
      "-level", "12%,92%",
      "(", "+clone", "-sparse-color", "Barycentric",
      "0,0 #fffaf0 %[fx:w-1],%[fx:h-1] #a89f90", ")",
      "-compose", "Multiply", "-composite",
      "-blur", "0x1.1",
      "-seed", "8", "-attenuate", "0.5", "+noise", "Gaussian",
      "-resize", "80%", "-quality", "82"]),
    # Light modules on a dark ground: zbar gives up, the second reader reads it.
    ("09-light-on-dark.png", "qrcode",
     "Quelmora sample 9: light on dark, read by the second reader",
     ["-l", "M", "-s", "8", "-m", "4"], ["-negate"]),
]


def escape(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\n", "\\n").replace("\r", "\\r"))


def make(name, text, encoder_options, steps, work):
    encoded = os.path.join(work, "encoded.png")
    subprocess.run(["qrencode", "-8", "-o", encoded] + encoder_options,
                   input=text.encode("utf-8"), check=True)
    target = os.path.join(SAMPLES, name)
    # A plain Windows 3 bitmap opens everywhere.
    output = "BMP3:" + target if name.endswith(".bmp") else target
    # Strip dates and other chunks that would change the file at every run.
    subprocess.run([CONVERT, encoded] + steps +
                   ["-strip", "-define", "png:exclude-chunks=date,time", output],
                   check=True)


def main():
    os.makedirs(SAMPLES, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name, _, text, options, steps in SAMPLES_TABLE:
            make(name, text, options, steps, work)
    with open(os.path.join(SAMPLES, "manifest.tsv"), "w", encoding="utf-8",
              newline="\n") as manifest:
        manifest.write("image\tdecoder\texpected\n")
        for name, decoder, text, _, _ in SAMPLES_TABLE:
            manifest.write(f"{name}\t{decoder}\t{escape(text)}\n")
    print(f"made {len(SAMPLES_TABLE)} samples in {SAMPLES}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
