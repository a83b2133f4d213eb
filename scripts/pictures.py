#!/usr/bin/env python3
"""Writes the program's pictures into resources/:

  CHECK.BMP, DWNARROW.BMP        a done item's check mark and the more-lines
                                 arrow of a day cell (7 x 9)
  HOLIDAY.BMP, MUSLIM.BMP,       the holiday and calendar symbols of day cells,
  STARDAVD.BMP, CROSS.BMP        day lists and printed pages (11 x 11)
  colors.BMP, clone.BMP,         the icons above the day list: colour, clone,
  bulb.BMP, check.BMP,           new item, zip to the log and delete
  Trash.BMP
  FLASH.ICO                      the tray icon's second face while it flashes
                                 (16, 32 and 48 pixels)
  toolbar/<button>.BMP           the faces of the main window's and the day
                                 screen's tool buttons (16 x 16, smaller where
                                 the button is)

The bitmaps are 24-bit; their bottom-left pixel is white, the colour left out
where a picture is drawn transparent (white inside a picture is drawn as
0xFCFCFC so that it stays). The icon is 32-bit with an alpha channel.

  pictures.py [--out DIR]        write them into DIR (default: resources/
                                 beside this script)
"""

import argparse
import os
import struct

WHITE = (0xFF, 0xFF, 0xFF)     # the transparent background
PAPER = (0xFC, 0xFC, 0xFC)     # white that stays white
INK = (0x30, 0x34, 0x40)
GREY = (0x80, 0x84, 0x90)
LIGHT = (0xC8, 0xCC, 0xD4)
GRID = (0xA0, 0xA8, 0xB8)
BLUE = (0x2F, 0x5F, 0xB0)
NAVY = (0x1F, 0x3A, 0x70)
SKY = (0x9C, 0xC4, 0xF0)
RED = (0xD0, 0x30, 0x30)
DARKRED = (0x90, 0x18, 0x18)
GREEN = (0x20, 0x90, 0x30)
DARKGREEN = (0x10, 0x60, 0x20)
PALEGREEN = (0xB8, 0xE0, 0xB0)
YELLOW = (0xF8, 0xD8, 0x40)
GOLD = (0xC8, 0x90, 0x10)
PALEYELLOW = (0xFF, 0xF0, 0x90)
ORANGE = (0xF0, 0x90, 0x20)
BROWN = (0x80, 0x50, 0x28)
VIOLET = (0x60, 0x30, 0x90)


class Picture:
    """A picture of w x h pixels, (0, 0) the top-left one."""

    def __init__(self, w, h, background=WHITE):
        self.w, self.h = w, h
        self.px = [[background] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        """The rectangle with corners (x0, y0) and (x1, y1), both inside."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def box(self, x0, y0, x1, y1, edge, inside=None):
        if inside is not None:
            self.fill(x0, y0, x1, y1, inside)
        for x in range(x0, x1 + 1):
            self.put(x, y0, edge)
            self.put(x, y1, edge)
        for y in range(y0, y1 + 1):
            self.put(x0, y, edge)
            self.put(x1, y, edge)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c):
        """Pixels whose centres lie within r of (cx, cy); half-pixel centres allowed."""
        for y in range(self.h):
            for x in range(self.w):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def ring(self, cx, cy, r, c, width=1.0):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if r - width < d <= r + 0.25:
                    self.put(x, y, c)

    def art(self, x0, y0, rows, palette):
        """Pixels from rows of characters; a character missing from the palette is left alone."""
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch in palette:
                    self.put(x0 + i, y0 + j, palette[ch])


def bmp(pic):
    """A 24-bit BMP file of the picture: rows bottom up, each padded to 4 bytes."""
    if pic.px[pic.h - 1][0] != WHITE:
        raise ValueError("the bottom-left pixel must be the white background")
    row_bytes = (pic.w * 3 + 3) // 4 * 4
    data = bytearray()
    for y in range(pic.h - 1, -1, -1):
        row = bytearray()
        for (r, g, b) in pic.px[y]:
            row += bytes((b, g, r))
        data += row + bytes(row_bytes - len(row))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, pic.w, pic.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def ico(pictures):
    """An icon file of square pictures, 32 bits a pixel; WHITE is the transparent background."""
    images = []
    for pic in pictures:
        s = pic.w
        header = struct.pack("<IiiHHIIiiII", 40, s, s * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        rows = bytearray()
        for y in range(s - 1, -1, -1):
            for c in pic.px[y]:
                r, g, b = c
                rows += bytes((b, g, r, 0 if c == WHITE else 0xFF))
        mask_row = ((s + 31) // 32) * 4
        images.append((s, header + bytes(rows) + bytes(mask_row * s)))
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for s, img in images:
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for _, img in images:
        out += img
    return bytes(out)


# ---------------------------------------------------------------------------
# Day cells and day lists


def check_mark():
    p = Picture(7, 9)
    p.art(0, 0, [
        ".......",
        "......g",
        ".....gg",
        "g...gg.",
        "gg.gg..",
        ".ggg...",
        "..g....",
        ".......",
        ".......",
    ], {"g": DARKGREEN})
    return p


def down_arrow():
    p = Picture(7, 9)
    p.art(0, 0, [
        "..bbb..",
        "..bbb..",
        "..bbb..",
        "bbbbbbb",
        ".bbbbb.",
        "..bbb..",
        "...b...",
        ".......",
        ".......",
    ], {"b": NAVY})
    return p


def holiday():
    # A gold star.
    p = Picture(11, 11)
    p.art(0, 0, [
        ".....o.....",
        "....oyo....",
        "....oyo....",
        "oooooyooooo",
        ".oyyyyyyyo.",
        "..oyyyyyo..",
        "...oyyyo...",
        "..oyyoyyo..",
        "..oyo.oyo..",
        ".ooo...ooo.",
        "...........",
    ], {"o": GOLD, "y": YELLOW})
    return p


def crescent():
    # A crescent with a star beside it.
    p = Picture(11, 11)
    p.art(0, 0, [
        "...ggg.....",
        ".ggg.......",
        ".gg........",
        "gg......g..",
        "gg.....ggg.",
        "gg......g..",
        "gg.........",
        ".gg........",
        ".ggg.......",
        "...ggg.....",
        "...........",
    ], {"g": GREEN})
    return p


def six_star():
    # Two interlaced triangles.
    p = Picture(11, 11)
    p.art(0, 0, [
        ".....b.....",
        "....b.b....",
        "bbbbbbbbbbb",
        ".bb.....bb.",
        "..b.....b..",
        ".b.......b.",
        "..b.....b..",
        ".bb.....bb.",
        "bbbbbbbbbbb",
        "....b.b....",
        ".....b.....",
    ], {"b": BLUE})
    return p


def cross():
    p = Picture(11, 11)
    p.fill(4, 0, 6, 9, VIOLET)
    p.fill(1, 2, 9, 4, VIOLET)
    return p


# ---------------------------------------------------------------------------
# The icons above the day list


def colors_icon():
    # Stretched into a 12 x 12 square: four colours in a frame.
    p = Picture(12, 12)
    p.box(0, 0, 11, 11, INK)
    p.fill(1, 1, 5, 5, RED)
    p.fill(6, 1, 10, 5, YELLOW)
    p.fill(1, 6, 5, 10, GREEN)
    p.fill(6, 6, 10, 10, BLUE)
    round_corners(p, 0, 0, 11, 11)
    return p


def clone_icon():
    # Two pages, one behind the other.
    p = Picture(13, 13)
    p.box(0, 0, 7, 9, GREY, LIGHT)
    p.box(4, 3, 11, 12, INK, PAPER)
    for y in (6, 8, 10):
        p.line(6, y, 9, y, GRID)
    return p


def bulb_icon():
    p = Picture(12, 14)
    p.disc(5.5, 4.5, 4.6, GOLD)
    p.disc(5.5, 4.5, 3.7, YELLOW)
    p.put(4, 3, PAPER)
    p.put(4, 2, PAPER)
    p.put(3, 3, PAPER)
    p.fill(4, 9, 7, 9, YELLOW)
    p.put(3, 9, GOLD)
    p.put(8, 9, GOLD)
    p.fill(4, 10, 7, 12, GREY)
    p.line(4, 11, 7, 11, LIGHT)
    p.fill(5, 13, 6, 13, INK)
    return p


def check_icon():
    p = Picture(12, 12)
    p.art(0, 0, [
        "............",
        "..........gg",
        ".........ggg",
        "........ggg.",
        ".......ggg..",
        "gg....ggg...",
        "ggg..ggg....",
        ".gggggg.....",
        "..gggg......",
        "...gg.......",
        "............",
        "............",
    ], {"g": GREEN})
    return p


def trash_icon():
    p = Picture(13, 14)
    p.fill(5, 0, 7, 0, GREY)
    p.fill(1, 1, 11, 2, GREY)
    p.line(1, 1, 11, 1, INK)
    p.box(2, 3, 10, 13, INK, LIGHT)
    for x in (4, 6, 8):
        p.line(x, 5, x, 11, GREY)
    return p


# ---------------------------------------------------------------------------
# The tray icon's flash face: the program's calendar page, in alarm colours,
# with an exclamation mark.


def flash_face(size):
    p = Picture(size, size)
    m = max(1, size // 16)
    top = m + max(1, size // 8)
    header = top + max(2, size // 5)
    p.box(m, top, size - m - 1, size - m - 1, DARKRED, PALEYELLOW)
    p.fill(m + 1, top + 1, size - m - 2, header - 1, ORANGE)
    for rx in (size // 3, size - size // 3 - 1):
        for y in range(max(0, top - max(1, size // 8)), top + max(1, size // 10)):
            p.put(rx, y, INK)
            if size >= 32:
                p.put(rx + 1, y, INK)
    # The exclamation mark, in the middle of the page below the header.
    cx = size // 2
    bar = max(1, size // 10)
    body_top = header + max(1, size // 12)
    body_bottom = size - m - 2 - max(1, size // 12)
    dot = max(1, size // 10)
    stem_bottom = body_bottom - dot - max(1, size // 16)
    x0 = cx - bar // 2 - (1 if bar % 2 == 0 else 0)
    if bar == 1:
        x0 = cx - 1
        bar = 2
    p.fill(x0, body_top, x0 + bar - 1, stem_bottom, RED)
    p.fill(x0, body_bottom - dot + 1, x0 + bar - 1, body_bottom, RED)
    return p


# ---------------------------------------------------------------------------
# Tool buttons


def page(p, x0, y0, x1, y1, header=True):
    """A calendar page: its frame, a blue header band."""
    p.box(x0, y0, x1, y1, NAVY, PAPER)
    if header:
        p.fill(x0 + 1, y0 + 1, x1 - 1, y0 + 3, BLUE)
    round_corners(p, x0, y0, x1, y1)


def round_corners(p, x0, y0, x1, y1):
    for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
        p.put(x, y, WHITE)


def month_grid(p, x0, y0, x1, y1, cols, rows):
    """Grid lines inside the page area (x0, y0)-(x1, y1)."""
    for c in range(1, cols):
        x = x0 + (x1 - x0) * c // cols
        p.line(x, y0, x, y1, GRID)
    for r in range(1, rows):
        y = y0 + (y1 - y0) * r // rows
        p.line(x0, y, x1, y, GRID)


def full_month():
    p = Picture(16, 16)
    page(p, 0, 1, 15, 15)
    month_grid(p, 1, 5, 14, 14, 4, 3)
    p.fill(5, 9, 7, 11, RED)
    return p


def split_month():
    p = Picture(16, 16)
    page(p, 0, 1, 15, 15)
    p.line(7, 2, 7, 14, NAVY)
    month_grid(p, 1, 5, 6, 14, 2, 3)
    for y, c in ((6, RED), (8, GREEN), (10, BLUE), (12, GREY)):
        p.line(9, y, 13, y, c)
    return p


def phone_month():
    p = Picture(16, 16)
    page(p, 0, 1, 15, 15)
    p.line(7, 2, 7, 14, NAVY)
    month_grid(p, 1, 5, 6, 14, 2, 3)
    # A person: head and shoulders.
    p.disc(11, 7, 1.6, BROWN)
    p.fill(9, 10, 13, 13, BLUE)
    p.put(9, 10, PAPER)
    p.put(13, 10, PAPER)
    return p


def notes():
    p = Picture(16, 16)
    p.box(1, 1, 14, 14, GOLD, PALEYELLOW)
    for y in (4, 7, 10):
        p.line(3, y, 12, y, GREY)
    # The folded corner.
    p.fill(11, 11, 14, 14, WHITE)
    p.line(11, 14, 14, 11, GOLD)
    p.line(11, 11, 11, 14, GOLD)
    p.line(11, 11, 14, 11, GOLD)
    p.put(12, 12, YELLOW)
    p.put(1, 14, GOLD)
    return p


def clock(size=12):
    p = Picture(size, size)
    c = (size - 1) / 2
    p.disc(c, c, c + 0.3, NAVY)
    p.disc(c, c, c - 0.8, PAPER)
    mid = size // 2
    p.line(mid, mid, mid, 2, INK)
    p.line(mid, mid, size - 3, mid, RED)
    return p


def details():
    # A magnifier over a line of text.
    p = Picture(12, 12)
    p.ring(4.5, 4.5, 3.8, NAVY, 1.3)
    p.disc(4.5, 4.5, 2.6, SKY)
    p.line(7, 7, 10, 10, BROWN)
    p.line(8, 7, 11, 10, BROWN)
    return p


def week():
    p = Picture(16, 16)
    page(p, 0, 1, 15, 15)
    for x in (2, 4, 6, 8, 10, 12):
        p.line(x, 5, x, 14, GRID)
    for x, y0, y1, c in ((3, 6, 8, RED), (5, 9, 12, GREEN), (9, 6, 10, BLUE), (11, 11, 13, ORANGE)):
        p.line(x, y0, x, y1, c)
    return p


def day():
    p = Picture(16, 16)
    page(p, 0, 1, 15, 15)
    for y in (6, 8, 10, 12):
        p.line(2, y, 3, y, GREY)
        p.line(5, y, 13, y, GRID)
    p.fill(5, 7, 12, 9, SKY)
    p.line(5, 7, 5, 9, BLUE)
    return p


def new_item():
    p = Picture(16, 16)
    p.box(1, 0, 11, 13, INK, PAPER)
    for y in (3, 5, 7):
        p.line(3, y, 9, y, GRID)
    p.fill(10, 8, 12, 15, GREEN)
    p.fill(7, 10, 15, 12, GREEN)
    return p


def delete_mark():
    p = Picture(14, 14)
    for k in range(-1, 2):
        p.line(2 + k, 2, 11 + k, 11, RED)
        p.line(11 + k, 2, 2 + k, 11, RED)
    return p


def magnifier():
    p = Picture(16, 16)
    p.ring(6, 6, 5, NAVY, 1.6)
    p.disc(6, 6, 3.5, SKY)
    p.put(4, 4, PAPER)
    p.put(5, 3, PAPER)
    for k in range(0, 2):
        p.line(9 + k, 10, 13 + k, 14, BROWN)
        p.line(10 + k, 9, 14, 13 - k, BROWN)
    return p


def bills():
    # Two bank notes.
    p = Picture(16, 16)
    p.box(3, 2, 15, 9, DARKGREEN, PALEGREEN)
    p.box(0, 6, 12, 13, DARKGREEN, PALEGREEN)
    p.disc(6, 9.5, 1.8, GREEN)
    p.put(2, 8, GREEN)
    p.put(10, 11, GREEN)
    return p


def calculator():
    p = Picture(16, 16)
    p.box(2, 0, 13, 15, INK, LIGHT)
    p.fill(4, 2, 11, 4, PALEGREEN)
    p.line(8, 3, 10, 3, DARKGREEN)
    for y in (7, 10, 13):
        for x in (4, 7, 10):
            p.fill(x, y, x + 1, y + 1, INK if (x, y) != (10, 13) else RED)
    return p


def message():
    # A speech balloon with lines of text.
    p = Picture(16, 16)
    p.box(0, 1, 15, 10, NAVY, PAPER)
    for y in (4, 7):
        p.line(3, y, 12, y, GREY)
    p.art(3, 11, [
        "nn..",
        "n...",
        "....",
    ], {"n": NAVY})
    p.line(3, 10, 5, 10, PAPER)
    p.put(3, 10, NAVY)
    p.put(4, 11, PAPER)
    p.put(3, 12, NAVY)
    return p


def in_out():
    # The board: a row a person, green in, red out.
    p = Picture(16, 16)
    p.box(0, 1, 15, 14, INK, PAPER)
    for y, c in ((4, GREEN), (7, RED), (10, GREEN)):
        p.fill(2, y, 3, y + 1, c)
        p.line(6, y, 13, y, GREY)
    p.put(0, 14, INK)
    return p


def cards():
    # Index cards in a box, one with a tab.
    p = Picture(16, 16)
    p.box(3, 1, 14, 9, GREY, PAPER)
    p.box(1, 3, 12, 11, INK, PAPER)
    p.fill(3, 2, 6, 3, BLUE)
    p.line(3, 6, 10, 6, GRID)
    p.line(3, 8, 8, 8, GRID)
    p.fill(0, 10, 15, 15, BROWN)
    p.line(0, 10, 15, 10, GOLD)
    round_corners(p, 0, 10, 15, 15)
    return p


def schedule():
    p = Picture(16, 16)
    page(p, 0, 1, 13, 13)
    month_grid(p, 1, 5, 12, 12, 3, 2)
    p.disc(11, 11.5, 4.4, NAVY)
    p.disc(11, 11.5, 3.4, PAPER)
    p.line(11, 12, 11, 9, INK)
    p.line(11, 12, 13, 12, RED)
    return p


def log_book():
    # A bound book with ticked lines.
    p = Picture(16, 16)
    p.box(1, 0, 14, 15, DARKGREEN, PAPER)
    p.fill(1, 0, 3, 15, GREEN)
    for y in (4, 8, 12):
        p.art(5, y - 2, ["...g", "g.g.", ".g.."], {"g": GREEN})
        p.line(10, y, 12, y, GREY)
    return p


def ledger():
    # A page of two money columns and a double rule under the total.
    p = Picture(16, 16)
    p.box(1, 0, 14, 15, INK, PAPER)
    p.line(8, 1, 8, 14, RED)
    for y in (3, 5, 7, 9):
        p.line(3, y, 6, y, GREY)
        p.line(10, y, 12, y, GREY)
    p.line(9, 11, 13, 11, INK)
    p.line(9, 13, 13, 13, INK)
    return p


def stopwatch():
    p = Picture(16, 16)
    p.fill(6, 0, 9, 1, INK)
    p.fill(7, 2, 8, 2, INK)
    p.disc(7.5, 9.5, 6.2, NAVY)
    p.disc(7.5, 9.5, 5.0, PAPER)
    p.line(8, 10, 8, 5, RED)
    p.put(7, 10, INK)
    p.put(8, 10, INK)
    p.put(13, 3, NAVY)
    p.put(12, 4, NAVY)
    return p


def exit_door():
    p = Picture(16, 16)
    p.box(1, 0, 9, 15, BROWN, PALEYELLOW)
    p.fill(2, 1, 8, 14, GOLD)
    p.put(7, 8, INK)
    p.line(8, 7, 14, 7, RED)
    p.line(8, 8, 14, 8, RED)
    p.art(12, 5, ["r..", "rr.", "rrr", "rrr", "rr.", "r.."], {"r": RED})
    return p


def phone():
    # A telephone handset.
    p = Picture(16, 16)
    p.art(0, 0, [
        "................",
        ".kkk............",
        "kkkkk...........",
        "kkkkk...........",
        "kkkk............",
        ".kkk............",
        "..kkk...........",
        "...kkk..........",
        "....kkk.........",
        ".....kkk........",
        "......kkk..kkk..",
        ".......kkkkkkkkk",
        "........kkkkkkkk",
        "...........kkkk.",
        "................",
        "................",
    ], {"k": INK})
    return p


def envelope():
    p = Picture(16, 16)
    p.box(0, 3, 15, 13, NAVY, PAPER)
    p.line(0, 3, 7, 9, NAVY)
    p.line(15, 3, 8, 9, NAVY)
    return p


def left_arrow():
    p = Picture(12, 12)
    p.art(0, 0, [
        "............",
        "....b.......",
        "...bb.......",
        "..bbbbbbbbb.",
        ".bbbbbbbbbb.",
        "..bbbbbbbbb.",
        "...bb.......",
        "....b.......",
        "............",
    ], {"b": NAVY})
    return p


TOOLBAR = {
    "FullScrnClndrBtn": full_month,
    "SpltScrnClndrBtn": split_month,
    "PhonBookClndrBtn": phone_month,
    "memoBtn": notes,
    "EmpFreeTimeBtn": clock,
    "DetailBtn": details,
    "WeekBtn": week,
    "DayBtn": day,
    "NewBtn": new_item,
    "delBtn": delete_mark,
    "HuntBtn": magnifier,
    "billBtn": bills,
    "CalcBtn": calculator,
    "MsgBtn": message,
    "InOutBtn": in_out,
    "ProjBtn": cards,
    "ScheduleBtn": schedule,
    "logBtn": log_book,
    "GenLdgrBtn": ledger,
    "WatchBtn": stopwatch,
    "ExitBtn": exit_door,
    "leftBtn": left_arrow,
    "dialBtn": phone,
    "emailBtn": envelope,
}

PICTURES = {
    "CHECK.BMP": check_mark,
    "DWNARROW.BMP": down_arrow,
    "HOLIDAY.BMP": holiday,
    "MUSLIM.BMP": crescent,
    "STARDAVD.BMP": six_star,
    "CROSS.BMP": cross,
    "colors.BMP": colors_icon,
    "clone.BMP": clone_icon,
    "bulb.BMP": bulb_icon,
    "check.BMP": check_icon,
    "Trash.BMP": trash_icon,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.join(here, "..", "resources"))
    args = parser.parse_args()
    for name, draw in PICTURES.items():
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(bmp(draw()))
    with open(os.path.join(args.out, "FLASH.ICO"), "wb") as f:
        f.write(ico([flash_face(s) for s in (48, 32, 16)]))
    toolbar = os.path.join(args.out, "toolbar")
    os.makedirs(toolbar, exist_ok=True)
    for name, draw in TOOLBAR.items():
        with open(os.path.join(toolbar, name + ".BMP"), "wb") as f:
            f.write(bmp(draw()))


if __name__ == "__main__":
    main()
