#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz harnesses into tests/fuzz/<harness>/seeds/.

Seeds are small members of the test corpus (tests/corpus), the fonts of tests/fixtures/fonts, pictures
made here with ImageMagick, libtiff's tools and OpenJPEG's encoder, and a few inputs written out below.
Run it from anywhere; it needs qpdf, ImageMagick (convert), tiffcp and opj_compress (scripts/setup
installs them). Running it again gives the same seeds."""

import base64
import json
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "corpus")
FONTS = os.path.join(HERE, "..", "fixtures", "fonts", "cases")


def seeds(harness):
    folder = os.path.join(HERE, harness, "seeds")
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    return folder


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pdf_objects(pdf):
    """The objects of a PDF as qpdf gives them: number -> (dictionary, raw stream data or None)."""
    text = subprocess.run(["qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=none", pdf],
                          check=True, capture_output=True).stdout
    objects = {}
    for key, value in json.loads(text)["qpdf"][1].items():
        if not key.startswith("obj:"):
            continue
        number = int(key.split(":")[1].split()[0])
        if "stream" in value:
            stream = value["stream"]
            objects[number] = (stream["dict"], base64.b64decode(stream.get("data", "")))
        else:
            objects[number] = (value.get("value"), None)
    return objects


def reference(value):
    return int(value.split()[0]) if isinstance(value, str) and value.endswith(" R") else None


def images(pdf, kind):
    """The image streams of a PDF whose last filter is `kind`, with their dictionaries."""
    objects = pdf_objects(pdf)
    for number, (dictionary, data) in sorted(objects.items()):
        if data is None or not isinstance(dictionary, dict) or dictionary.get("/Subtype") != "/Image":
            continue
        filters = dictionary.get("/Filter")
        last = filters[-1] if isinstance(filters, list) and filters else filters
        if last == kind:
            yield dictionary, data, objects


# --- JBIG2: a flags byte, the globals (with their two-byte length) when flag 1 is set, the stream.
JBIG2_SEEDS = ["bitmap-template1-customat-tpgdon", "bitmap-template2-tpgdon", "bitmap-template3-customat",
               "bitmap-mmr", "bitmap-initially-unknown-size", "bitmap-stripe-initially-unknown-height",
               "bitmap-randomaccess", "bitmap-refine-customat-tpgron", "bitmap-refine-template1",
               "bitmap-symbol-texttoprighttranspose", "bitmap-symbol-textrefine-negative-delta-width",
               "bitmap-symbol-symbolrefineseveral", "bitmap-symbol-context-reuse", "bitmap-symbol-symhuff-texthuff",
               "bitmap-symbol-texthuffrefineB15", "bitmap-symbol-symhuffrefineseveral", "bitmap-symbol-empty",
               "bitmap-halftone-10bpp-mmr", "bitmap-halftone-skip-grid-template2", "bitmap-halftone-refine",
               "bitmap-composite-or-xor-replace", "bitmap-p32-eof", "jbig2_file_header", "jbig2_symbol_offset"]


def jbig2_seeds():
    folder = seeds("jbig2")
    for name in JBIG2_SEEDS:
        for dictionary, data, objects in images(os.path.join(CORPUS, "jbig2", name + ".pdf"), "/JBIG2Decode"):
            parms = dictionary.get("/DecodeParms") or {}
            globals_number = reference(parms.get("/JBIG2Globals")) if isinstance(parms, dict) else None
            if globals_number:
                globals_data = objects[globals_number][1]
                seed = b"\x01" + struct.pack(">H", len(globals_data)) + globals_data + data
            else:
                seed = b"\x00" + data
            write(folder, name, seed)
            break


# --- CCITT: settings (coding, flags, fill order 1), width and height, the coded rows.
def ccitt_seed(coding, width, height, data, byte_align=False):
    settings = coding | (4 if byte_align else 0) | 0x10
    return struct.pack(">BHH", settings, width, height) + data


def tiff_strip(path):
    """The first strip of a little- or big-endian TIFF with one image."""
    data = read(path)
    endian = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack(endian + "I", data[4:8])[0]
    count = struct.unpack(endian + "H", data[ifd:ifd + 2])[0]
    tags = {}
    for i in range(count):
        entry = data[ifd + 2 + 12 * i: ifd + 14 + 12 * i]
        tag, kind, _ = struct.unpack(endian + "HHI", entry[:8])
        value = struct.unpack(endian + ("H" if kind == 3 else "I"), entry[8:10] if kind == 3 else entry[8:12])[0]
        tags[tag] = value
    return data[tags[273]: tags[273] + tags[279]]


def ccitt_seeds():
    folder = seeds("ccitt")
    for name in ["imagemagick-CCITTFaxDecode", "ccitt_EndOfBlock_false"]:
        for dictionary, data, _ in images(os.path.join(CORPUS, "ccitt", name + ".pdf"), "/CCITTFaxDecode"):
            parms = dictionary.get("/DecodeParms") or {}
            if isinstance(parms, list):
                parms = parms[-1] or {}
            k = parms.get("/K", 0)
            coding = 0 if k < 0 else 1 if k == 0 else 2
            write(folder, name, ccitt_seed(coding, min(parms.get("/Columns", 1728), 4095),
                                           min(dictionary.get("/Height", 1), 4095), data,
                                           parms.get("/EncodedByteAlign", False)))
            break
    with tempfile.TemporaryDirectory() as temp:
        picture = os.path.join(temp, "picture.tif")
        run("convert", "-size", "40x12", "pattern:checkerboard", "-monochrome", "-depth", "1", picture)
        for coding, name, option in [(0, "group4", "g4"), (1, "group3-1d", "g3:1d"), (2, "group3-2d", "g3:2d")]:
            coded = os.path.join(temp, name + ".tif")
            run("tiffcp", "-c", option, picture, coded)
            write(folder, name, ccitt_seed(coding, 40, 12, tiff_strip(coded)))


# --- JPEG 2000: the small codestreams of the corpus, and JP2 files made here.
def jpx_seeds():
    folder = seeds("jpx")
    for name in ["p0_11.j2k", "p0_12.j2k", "p0_09.j2k", "p1_01.j2k"]:
        write(folder, name, read(os.path.join(CORPUS, "jpx", name)))
    with tempfile.TemporaryDirectory() as temp:
        for name, options in [("rgb.jp2", ["-size", "8x8", "gradient:red-blue"]),
                              ("grey-alpha.jp2", ["-size", "8x8", "gradient:", "-alpha", "set"])]:
            source = os.path.join(temp, name + ".png")
            run("convert", *options, source)
            target = os.path.join(temp, name)
            run("opj_compress", "-i", source, "-o", target, "-n", "2")
            write(folder, name, read(target))


# --- Pictures of the platform codecs, a few codings each.
IMAGE_SEEDS = {
    "jpeg": [("baseline.jpg", ["-size", "16x16", "plasma:fractal", "-seed", "1"], ["-quality", "50"]),
             ("grey.jpg", ["-size", "16x8", "gradient:"], []),
             ("progressive.jpg", ["-size", "16x16", "gradient:red-blue"], ["-interlace", "Plane"]),
             ("cmyk.jpg", ["-size", "8x8", "gradient:cyan-yellow"], ["-colorspace", "CMYK"]),
             ("restarts.jpg", ["-size", "24x16", "gradient:green-white"], ["-define", "jpeg:restart-interval=1"])],
    "png": [("grey.png", ["-size", "8x8", "gradient:"], ["-depth", "8"]),
            ("palette.png", ["-size", "8x8", "gradient:red-blue", "-colors", "4", "-alpha", "set"],
             ["PNG8:"]),
            ("rgba16.png", ["-size", "6x6", "gradient:red-none"], ["-depth", "16"]),
            ("interlaced.png", ["-size", "9x9", "gradient:green-black"], ["-interlace", "PNG"]),
            ("bilevel.png", ["-size", "16x4", "pattern:checkerboard", "-monochrome"], [])],
    "gif": [("still.gif", ["-size", "8x8", "gradient:red-blue", "-colors", "8"], []),
            ("interlaced.gif", ["-size", "9x9", "pattern:checkerboard"], ["-interlace", "GIF"]),
            ("animated.gif", ["-size", "6x6", "xc:red", "-size", "6x6", "xc:none", "-dispose", "Background"],
             ["-loop", "0"])],
    "tiff": [("lzw.tif", ["-size", "8x8", "gradient:red-blue"], ["-compress", "LZW"]),
             ("packbits.tif", ["-size", "8x8", "gradient:"], ["-compress", "RLE"]),
             ("deflate16.tif", ["-size", "6x6", "gradient:green-white"], ["-compress", "Zip", "-depth", "16"]),
             ("jpeg.tif", ["-size", "16x16", "gradient:red-blue"], ["-compress", "JPEG"]),
             ("group4.tif", ["-size", "16x8", "pattern:checkerboard", "-monochrome"], ["-compress", "Group4"]),
             ("cmyk-tiled.tif", ["-size", "16x16", "gradient:cyan-yellow", "-colorspace", "CMYK"],
              ["-define", "tiff:tile-geometry=16x16"]),
             ("palette-alpha.tif", ["-size", "8x8", "gradient:red-none", "-colors", "4"], []),
             ("oriented.tif", ["-size", "8x6", "gradient:red-blue"], ["-orient", "RightTop"])],
    "bmp": [("bilevel.bmp", ["-size", "9x5", "pattern:checkerboard", "-monochrome"], ["-type", "Bilevel"]),
            ("palette4.bmp", ["-size", "8x8", "gradient:red-blue", "-colors", "16"], ["BMP3:"]),
            ("rle8.bmp", ["-size", "8x8", "gradient:red-blue", "-colors", "200"], ["-compress", "RLE", "BMP3:"]),
            ("rgb24.bmp", ["-size", "5x3", "gradient:green-white"], ["-type", "TrueColor", "BMP3:"]),
            ("argb32.bmp", ["-size", "4x4", "gradient:red-none"], ["-type", "TrueColorAlpha"])],
}


def exif_orientation(jpeg, orientation):
    """The JPEG file with an APP1 "Exif" segment after its start of image, whose first directory holds
    the Orientation (big-endian, one SHORT)."""
    tiff = b"MM\x00\x2a" + struct.pack(">IH", 8, 1) + struct.pack(">HHIHH", 274, 3, 1, orientation, 0)
    payload = b"Exif\x00\x00" + tiff + struct.pack(">I", 0)
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload + jpeg[2:]


def image_seeds():
    with tempfile.TemporaryDirectory() as temp:
        for kind, pictures in IMAGE_SEEDS.items():
            folder = seeds("image_" + kind)
            for name, source, options in pictures:
                prefix = [o for o in options if o.endswith(":")]
                options = [o for o in options if not o.endswith(":")]
                target = os.path.join(temp, name)
                run("convert", *source, *options, (prefix[0] if prefix else "") + target)
                write(folder, name, read(target))
        jpeg = os.path.join(HERE, "image_jpeg", "seeds")
        write(jpeg, "oriented.jpg", exif_orientation(read(os.path.join(jpeg, "baseline.jpg")), 6))


# --- PDF files: small members of the corpus.
LOAD_SEEDS = ["pdf/outline_goto_action.pdf", "pdf/nested_outline.pdf", "pdf/page-inherit-mediabox.pdf",
              "pdf/hello_world_rotated.pdf", "damaged/bad2.pdf", "damaged/bad6.pdf", "damaged/bad12.pdf",
              "damaged/bug1020226.pdf", "damaged/xref_command_missing.pdf", "damaged/PDFBOX-4352-0.pdf",
              "encrypted/issue6010_1.pdf", "encrypted/saslprep-r6.pdf", "encrypted/issue7665.pdf",
              "encrypted/auth-event-ef-open.pdf"]
RENDER_SEEDS = ["pdf/simpletype3font.pdf", "pdf/Type3WordSpacing.pdf", "pdf/Embedded_font.pdf",
                "pdf/TrueType_without_cmap.pdf", "pdf/text_clip_cff_cid.pdf", "pdf/rotation.pdf",
                "pdf/boundingBox_invalid.pdf", "pdf/issue6413.pdf", "jbig2/bitmap-symbol-textcomposite.pdf",
                "jbig2/bitmap-halftone.pdf", "ccitt/imagemagick-CCITTFaxDecode.pdf", "jpx/bug_jpx.pdf",
                "encrypted/issue21579.pdf"]


def pdf_seeds():
    for harness, members in [("pdf_load", LOAD_SEEDS), ("pdf_render", RENDER_SEEDS)]:
        folder = seeds(harness)
        for member in members:
            write(folder, os.path.basename(member), read(os.path.join(CORPUS, member)))


# --- Content streams for the page of the content harness (its resources are named there).
CONTENT_SEEDS = {
    "paths": b"1 0 0 RG 0 0 1 rg 2 w 1 J 1 j [4 2] 0 d 10 10 m 100 10 l 100 100 50 150 10 100 c h B\n"
             b"q 0.5 0 0 0.5 20 20 cm 0 0 50 50 re W n 0 g 0 0 100 100 re f Q\n"
             b"0.2 0.4 0.6 0.1 k 30 30 m 60 90 v 90 30 y f* 0.5 G 5 5 40 40 re S",
    "text": b"BT /F1 12 Tf 10 180 Td (Hello) Tj 0 -14 Td 2 Tc 3 Tw 110 Tz [(W) 120 (orld)] TJ T* (line) '\n"
            b"1 2 (quote) \" 1 Tr /F2 10 Tf <00010002000A> Tj 7 Tr /F3 20 Tf (aab) Tj /F4 9 Tf (ABab) Tj ET",
    "images": b"q 50 0 0 50 10 10 cm /Im1 Do Q q 1 0 0 rg 40 0 0 40 70 70 cm /Im2 Do Q\n"
              b"q /GS1 gs 1 0 0 1 100 100 cm /Fm1 Do Q\n"
              b"q 20 0 0 20 150 20 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\x80\xff\x40 EI Q",
    "colour": b"/CS1 cs 1 sc 0 0 50 50 re f /CS2 cs 0.7 scn 50 0 50 50 re f /CS4 cs 0.2 0.8 scn 100 0 50 50 re f\n"
              b"/CS5 cs 50 20 -30 scn 150 0 50 50 re f /Pattern cs /P1 scn 0 50 50 50 re f\n"
              b"/CS3 cs 1 0 0 /P1 scn 50 50 50 50 re f /Pattern cs /P2 scn 100 50 50 50 re f /Sh2 sh",
    "shading": b"q 0 0 200 100 re W n /Sh1 sh Q /GS2 gs /DeviceRGB CS 0 1 0 SC 4 w 0 0 m 200 200 l S",
    "marked": b"/OC /OC1 BDC 0 0 100 100 re f EMC /Span << /ActualText (x) >> BDC BT /F1 9 Tf (y) Tj ET EMC\n"
              b"BX /Unknown 1 2 3 foo EX q 1 0 0 1 5 5 cm d0 Q",
}


def content_seeds():
    folder = seeds("content")
    for name, content in CONTENT_SEEDS.items():
        write(folder, name, content)


# --- Fonts: a kind byte (the harness's font dictionary), then the program.
def type1_font():
    """A small Type 1 font: clear text, the private part encrypted with eexec, the trailer of zeros."""
    def charstring(*items):
        out = bytearray()
        for item in items:
            if isinstance(item, int):
                out += bytes([item + 139]) if -107 <= item <= 107 else bytes([255]) + struct.pack(">i", item)
            else:
                out += item
        return bytes(out)

    hsbw, rlineto, closepath, endchar, rmoveto = b"\x0d", b"\x05", b"\x09", b"\x0e", b"\x15"
    glyphs = {".notdef": charstring(0, 500, hsbw, endchar),
              "A": charstring(20, 600, hsbw, 0, 0, rmoveto, 100, 0, rlineto, -50, 100, rlineto, closepath, endchar),
              "B": charstring(20, 600, hsbw, 0, 0, rmoveto, 0, 100, rlineto, 0, b"\x0a", closepath, endchar)}
    subrs = [charstring(90, -50, rlineto, b"\x0b")]
    private = (b"dup /Private 8 dict dup begin\n/RD {string currentfile exch readstring pop} executeonly def\n"
               b"/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n/lenIV -1 def\n"
               b"/BlueValues [-10 0 500 510] def\n/Subrs %d array\n" % len(subrs))
    for i, s in enumerate(subrs):
        private += b"dup %d %d RD " % (i, len(s)) + s + b" NP\n"
    private += b"ND\n2 index /CharStrings %d dict dup begin\n" % len(glyphs)
    for name, s in glyphs.items():
        private += b"/%s %d RD " % (name.encode(), len(s)) + s + b" ND\n"
    private += b"end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
    private += b"mark currentfile closefile\n"
    r, encrypted = 55665, bytearray()
    for plain in b"\x00\x00\x00\x00" + private:
        cipher = plain ^ (r >> 8)
        r = ((cipher + r) * 52845 + 22719) & 0xFFFF
        encrypted.append(cipher)
    clear = (b"%!PS-AdobeFont-1.0: Fuzz 1.0\n12 dict begin\n/FontName /Fuzz def\n/FontType 1 def\n"
             b"/PaintType 0 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 0 600 700} readonly def\n"
             b"/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for dup 65 /A put dup 66 /B put readonly def\n"
             b"currentdict end\ncurrentfile eexec\n")
    return clear + bytes(encrypted) + (b"0" * 64 + b"\n") * 8 + b"cleartomark\n"


def font_seeds():
    truetype = seeds("font_truetype")
    for kind, name in [(0, "lorem.ttf"), (1, "lorem.ttf"), (2, "lorem-symbol.ttf"), (0, "fan-out.ttf")]:
        write(truetype, "%d-%s" % (kind, name), bytes([kind]) + read(os.path.join(FONTS, name)))
    cff = seeds("font_cff")
    for kind, name in [(0, "lorem.cff"), (3, "lorem-cid.otf")]:
        write(cff, "%d-%s" % (kind, name), bytes([kind]) + read(os.path.join(FONTS, name)))
    type1 = seeds("font_type1")
    for kind in (0, 1):
        write(type1, "%d-fuzz.pfa" % kind, bytes([kind]) + type1_font())


if __name__ == "__main__":
    jbig2_seeds()
    ccitt_seeds()
    jpx_seeds()
    image_seeds()
    pdf_seeds()
    content_seeds()
    font_seeds()
