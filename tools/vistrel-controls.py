#!/usr/bin/env python3
"""Writes the 3D view's list of controls, "vistrel-controls.pdf".

    python3 tools/vistrel-controls.py [output]

The keys and their defaults come from the 3D view's own settings table
(plugins/Vistrel/VistrelSettings.cpp: the "UI.Keys.*" rows; the defaults in
plugins/Vistrel/VistrelSettings.h), so the list shows what a new user has.
The output (default: plugins/Vistrel/resources/vistrel-controls.pdf) is
committed; the build copies it into the 3D view's resources folder
("Resources (default)/Vistrel"). Run this again after a key or its default
changes: the Vistrel test program checks that the file lists every default
key.

The PDF is written by hand: one page, the standard Helvetica fonts, text
streams left uncompressed so that a test can read them back. Each table row
is one text object (BT ... ET) whose first string is the key.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SETTINGS_CPP = os.path.join(ROOT, "plugins", "Vistrel", "VistrelSettings.cpp")
SETTINGS_H = os.path.join(ROOT, "plugins", "Vistrel", "VistrelSettings.h")
DEFAULT_OUT = os.path.join(ROOT, "plugins", "Vistrel", "resources", "vistrel-controls.pdf")

# What each binding does, in the user's words.
ACTIONS = {
    "UI.Keys.Forward": "Move forward (while held)",
    "UI.Keys.Backward": "Move backward (while held)",
    "UI.Keys.Left": "Move left (while held)",
    "UI.Keys.Right": "Move right (while held)",
    "UI.Keys.Up": "Rise (while held)",
    "UI.Keys.Down": "Sink (while held)",
    "UI.Keys.PauseToggle": "Pause or resume rendering",
    "UI.Keys.ScreenCapture": "Save a screen capture to an image file",
    "UI.Keys.HfEditor": "Heightfield tools on or off",
    "UI.Keys.MoveModeToggle": "Switch between walking and hovering",
    "UI.Keys.TexLodBiasDecr": "Sharper texture (texture detail bias -1)",
    "UI.Keys.TexLodBiasIncr": "Softer texture (texture detail bias +1)",
    "UI.Keys.TexLodBiasAuto": "Automatic texture detail",
    "UI.Keys.TurboToggle": "Turbo (three times the speed) on or off",
    "UI.Keys.Teleport": "Teleport to a saved position",
    "UI.Keys.RoamTriIncr": "More terrain triangles (finer mesh)",
    "UI.Keys.RoamTriDecr": "Fewer terrain triangles (faster)",
    "UI.Keys.FogDistDecr": "Shorter far distance",
    "UI.Keys.FogDistIncr": "Longer far distance",
    "UI.Keys.SkyboxRotLft": "Turn the sky box left",
    "UI.Keys.SkyboxRotRgt": "Turn the sky box right",
    "UI.Keys.RenderModeToggle": "Next render mode: textured, polygon, wireframe",
}

MOUSE = [
    ("Left drag", "Look around (in navigation)"),
    ("Right click", "Mouse-look on or off: move the mouse to look, no button held"),
    ("Wheel", "Zoom in or out (1x to 8x)"),
    ("Left button", "Editing tools: apply the tool or brush under the mouse"),
    ("Right drag", "Editing tools: look around"),
    ("Wheel", "Editing tools: brush radius (1 to 200 pixels)"),
]

NOTES = [
    "Movement keys work with Shift too; the other keys are compared exactly (P is not p).",
    "Walking keeps the camera two metres above the ground; hovering only keeps it",
    "above the ground. The keys are the 3D view's settings UI.Keys.*; this list shows",
    "their defaults.",
]


def key_label(ch):
    """The key as the list shows it; the test names keys the same way."""
    return {" ": "Space", "\t": "Tab"}.get(ch, ch)


def c_char(literal):
    """The character of a C++ character literal's body ('w', '\\t', '\\\\')."""
    if literal.startswith("\\"):
        return {"t": "\t", "\\": "\\", "'": "'", "n": "\n", "0": "\0"}[literal[1:]]
    return literal


def default_keys():
    """[(setting name, default character)] in the order of the settings table."""
    cpp = open(SETTINGS_CPP, encoding="utf-8").read()
    h = open(SETTINGS_H, encoding="utf-8").read()
    rows = re.findall(r'\{"(UI\.Keys\.[A-Za-z]+)",\s*(?:kChar|QEV_TYPE_CHAR),\s*F\(keys\[(kKey[A-Za-z]+)\]\)\}', cpp)
    enum = re.search(r"enum EVistrelKey \{(.*?)\};", h, re.S).group(1)
    names = [n.strip() for n in enum.split(",") if n.strip()]
    names = [n for n in names if n != "kKeyCount"]
    init = re.search(r"std::array<char, kKeyCount> keys\{(.*?)\};", h, re.S).group(1)
    chars = [c_char(m) for m in re.findall(r"'((?:\\.|[^'\\]))'", init)]
    if len(chars) != len(names):
        sys.exit("vistrel-controls: %d key defaults for %d keys" % (len(chars), len(names)))
    default_of = dict(zip(names, chars))
    if not rows or len(rows) != len(names):
        sys.exit("vistrel-controls: %d UI.Keys rows for %d keys" % (len(rows), len(names)))
    out = []
    for setting, enum_name in rows:
        if setting not in ACTIONS:
            sys.exit("vistrel-controls: no action text for " + setting)
        out.append((setting, default_of[enum_name]))
    return out


def pdf_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


class Page:
    def __init__(self):
        self.ops = []
        self.y = 800

    def row(self, cells, font="F1", size=10, step=14):
        """One line: (x, text) cells, the first cell's text first."""
        parts = ["BT", "/%s %d Tf" % (font, size)]
        last_x = 0
        for i, (x, text) in enumerate(cells):
            parts.append("%d %d Td" % (x, self.y) if i == 0 else "%d 0 Td" % (x - last_x))
            parts.append(pdf_string(text) + " Tj")
            last_x = x
        parts.append("ET")
        self.ops.append(" ".join(parts))
        self.y -= step

    def rule(self):
        self.ops.append("0.5 w 50 %d m 545 %d l S" % (self.y + 2, self.y + 2))
        self.y -= 4

    def gap(self, height=8):
        self.y -= height


def build_page(keys):
    p = Page()
    p.row([(50, "Vorn 3D view (Vistrel): list of controls")], font="F2", size=16, step=28)
    p.row([(50, "Keys")], font="F2", size=12, step=18)
    p.row([(50, "Key"), (110, "Action"), (390, "Setting")], font="F2", step=6)
    p.rule()
    p.gap(6)
    for setting, ch in keys:
        p.row([(50, key_label(ch)), (110, ACTIONS[setting]), (390, setting)])
    p.row([(50, "Esc"), (110, "Hide the 3D window (fixed)")])
    p.gap()
    p.row([(50, "Mouse")], font="F2", size=12, step=18)
    for what, action in MOUSE:
        p.row([(50, what), (130, action)])
    p.gap()
    for line in NOTES:
        p.row([(50, line)], size=9, step=12)
    p.gap()
    p.row([(50, "The menus of the 3D window hold the other commands.")], size=9, step=12)
    return "\n".join(p.ops) + "\n"


def write_pdf(path, content):
    data = content.encode("latin-1")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
        b"/Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> /Contents 6 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        b"<< /Length %d >>\nstream\n" % len(data) + data + b"endstream",
        b"<< /Title (Vorn 3D view: list of controls) /Producer (tools/vistrel-controls.py) >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, len(objects), xref)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(out)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    write_pdf(path, build_page(default_keys()))
    print("wrote " + path)


if __name__ == "__main__":
    main()
