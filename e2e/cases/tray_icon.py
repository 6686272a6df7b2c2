"""The notification-area icon with a real tray host (trayer): it docks in the
panel, its tooltip reads "Plumora 3.0", it blinks between its two pictures once
a second, and the welcome balloon shows once at start-up, at the icon, and
goes away.

Tooltip text: the tooltip window carries no text of its own that X tools can
read (Qt names every tooltip window after the application, "Plumora 3.0"
whatever it shows, so WM_NAME proves nothing). Its text is therefore read as a
picture and compared with the welcome balloon's message line, whose text is
"Plumora 3.0" too and which Qt draws with the same tooltip font and colours.
The comparison allows the sub-pixel differences of two renderings of one
string (every dark pixel of one must meet ink in the other) but not a
missing, added, moved or different glyph."""

from collections import Counter

from harness import E2EFailure, E2ETimeout, check, wait_for
from mainwindow import MainWindow, TrayIcon

TRAY = True

DARK = 100  # glyph cores: every channel below this
INK = 48    # any drawn pixel (also the glyphs' smoothed edges): this far from the background


def text_lines(pixels, left, top, right, bottom):
    """Bands of rows holding dark pixels within the given box, as (top, bottom)
    pairs, bottom exclusive."""
    bands, start = [], None
    for y in range(top, bottom + 1):
        dark = y < bottom and any(max(pixels.at(x, y)) < DARK for x in range(left, right))
        if dark and start is None:
            start = y
        elif not dark and start is not None:
            bands.append((start, y))
            start = None
    return bands


def glyph_ink(pixels, left, right, band):
    """The ink of one line of text: (width, height, dark pixels, inked pixels),
    the pixel sets relative to the dark pixels' bounding box."""
    top, bottom = band
    region = [(x, y) for y in range(max(0, top - 2), min(pixels.height, bottom + 2)) for x in range(left, right)]
    background = Counter(pixels.at(x, y) for x, y in region).most_common(1)[0][0]
    dark = {(x, y) for x, y in region if max(pixels.at(x, y)) < DARK}
    inked = {(x, y) for x, y in region
             if max(abs(a - b) for a, b in zip(pixels.at(x, y), background)) > INK}
    x0, y0 = min(x for x, _ in dark), min(y for _, y in dark)
    x1, y1 = max(x for x, _ in dark), max(y for _, y in dark)
    return (x1 - x0 + 1, y1 - y0 + 1, {(x - x0, y - y0) for x, y in dark},
            {(x - x0, y - y0) for x, y in inked})


def unmatched(dark, inked):
    """Dark pixels of one text where the other has no ink at all."""
    return sum(1 for pixel in dark if pixel not in inked)


def same_text(a, b):
    """Whether two pictures of a line of text show the same string, lined up
    at their top-left ink; returns (verdict, detail). Two renderings of one
    string differ at most in the smoothing at glyph edges, so a glyph core of
    one never meets blank background in the other."""
    wa, ha, dark_a, ink_a = a
    wb, hb, dark_b, ink_b = b
    if abs(wa - wb) > 1 or abs(ha - hb) > 1:
        return False, f"the text measures {wa}x{ha} px in one and {wb}x{hb} px in the other"
    missing = unmatched(dark_a, ink_b) + unmatched(dark_b, ink_a)
    return missing == 0, f"{missing} dark pixels of one meet blank background in the other"


def read_balloon(s, balloon):
    """The balloon's message line (its last line of text), once painted."""
    g = s.geometry(balloon)
    seen = {}

    def painted():
        pixels = s.pixels(g["x"], g["y"], g["width"], g["height"])
        # The balloon's body: the rows whose right margin shows its background
        # (its arrow and rounded corners let the screen behind show through).
        background = Counter(pixels.at(x, y) for y in range(pixels.height)
                             for x in range(pixels.width)).most_common(1)[0][0]
        body = [y for y in range(pixels.height) if pixels.at(pixels.width - 6, y) == background]
        lines = text_lines(pixels, 3, body[0], g["width"] - 3, body[-1] + 1) if body else []
        seen.update(pixels=pixels, lines=lines)
        return len(lines) >= 2 and pixels
    try:
        pixels = wait_for("the welcome balloon to show its text", painted, timeout=5.0, interval=0.1,
                          alive=s.check_alive)
    except E2ETimeout:
        if "pixels" in seen:
            s.keep_picture(seen["pixels"], "balloon")
        raise E2EFailure(f"the welcome balloon shows no title and message line (text rows: {seen.get('lines')})") \
            from None
    return pixels, glyph_ink(pixels, 3, g["width"] - 3, seen["lines"][-1])


def run(s):
    # The balloon shows with the main window, for three seconds: read it first.
    balloon = s.wait_for_tooltip(timeout=20.0)
    balloon_picture, balloon_text = read_balloon(s, balloon)
    bg = s.geometry(balloon)
    w = MainWindow.wait(s)
    icon = TrayIcon.wait(s)
    g = icon.geometry()
    check(g["width"] >= 16 and g["height"] >= 16, f"the docked tray icon is only {g['width']}x{g['height']} px")
    check(s.map_state(icon.wid) == "IsViewable", "the docked tray icon is not viewable")
    # The balloon points at the icon: it spans the icon's centre across and
    # hangs from the panel's edge where the icon sits.
    cx, cy = icon.centre()
    check(bg["x"] <= cx <= bg["x"] + bg["width"] and abs(bg["y"] - cy) <= g["height"],
          f"the welcome balloon shows at {bg['x']},{bg['y']} ({bg['width']}x{bg['height']}), "
          f"not at the tray icon centred at {cx},{cy}")

    # The balloon's timeout is 3 s: it goes by itself.
    s.wait_gone(balloon, timeout=10.0)

    # Tooltip: rest the pointer on the icon.
    s.move_pointer(20, 1000)
    before = set(s.program_windows())
    s.move_pointer(*icon.centre())
    tip = s.wait_for_tooltip(exclude=before)
    tg = s.geometry(tip)
    seen = {}

    def tip_painted():
        pixels = s.pixels(tg["x"], tg["y"], tg["width"], tg["height"])
        lines = text_lines(pixels, 1, 1, tg["width"] - 1, tg["height"] - 1)
        seen.update(pixels=pixels, lines=lines)
        return len(lines) == 1
    try:
        wait_for("the tooltip to show one line of text", tip_painted, timeout=5.0, interval=0.1, alive=s.check_alive)
    except E2ETimeout:
        s.keep_picture(seen["pixels"], "tooltip")
        raise E2EFailure(f"the tray icon's tooltip shows {len(seen['lines'])} lines of text, expected one") from None
    tip_text = glyph_ink(seen["pixels"], 1, tg["width"] - 1, seen["lines"][0])
    same, detail = same_text(tip_text, balloon_text)
    if not same:
        s.keep_picture(seen["pixels"], "tooltip")
        s.keep_picture(balloon_picture, "balloon")
        raise E2EFailure("the tray icon's tooltip does not read like the balloon's \"Plumora 3.0\": " + detail)
    s.move_pointer(20, 1000)
    s.wait_gone(tip)

    # Blinking: two pictures in turn, one second each.
    shown = icon.watch(changes=6, timeout=15.0)
    first, second = shown[0][1], shown[1][1]
    for i, (_, picture) in enumerate(shown):
        if not picture.same_picture(first if i % 2 == 0 else second):
            s.keep_picture(first, "icon-first")
            s.keep_picture(second, "icon-second")
            s.keep_picture(picture, "icon-third")
            raise E2EFailure(f"after {i} changes the tray icon shows a third picture")
    # The time of the first change says nothing (the watch started at some
    # point of a period). The median of the others stands up to a slow read
    # that misses two quick changes on a busy machine.
    intervals = sorted(b[0] - a[0] for a, b in zip(shown[1:], shown[2:]))
    period = intervals[len(intervals) // 2]
    check(0.75 <= period <= 1.35, f"the tray icon changes its picture every {period:.2f} s (median of "
          f"{', '.join(f'{i:.2f}' for i in intervals)}), expected every second")

    # The pictures: a green and blue globe, and a grey dome in its place.
    def green(picture):
        pixels = (picture.at(x, y) for y in range(picture.height) for x in range(picture.width))
        return sum(1 for r, g, b in pixels if g > r + 40 and g > b + 20)
    globe, dome = sorted((first, second), key=green, reverse=True)
    if green(globe) < 8 or green(dome) != 0:
        s.keep_picture(first, "icon-first")
        s.keep_picture(second, "icon-second")
        raise E2EFailure(f"the blinking pictures hold {green(globe)} and {green(dome)} green pixels: expected a "
                         "globe with green land and a picture without any")
    # The balloon showed once: no balloon or tooltip is back since.
    tips = [wid for wid in s.program_windows() if "TOOLTIP" in s.window_types(wid)]
    check(not tips, f"tooltip windows {tips} are on screen again, with the pointer away from the icon")
    w.wait_shown()  # none of this touched the main window
