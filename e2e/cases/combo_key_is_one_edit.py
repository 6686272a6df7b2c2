"""A key typed into a combo box's field is one edit, also when the box
completes it to an item: the box's command runs once, on the completed text.
With the colour box's text selected, p writes the tags for pink (and not
first those for p); V in the font box writes the tags for Verdana once."""

from mainwindow import MainWindow


def run(s):
    w = MainWindow.wait(s)
    # A double click selects the field's one word without editing it, so the
    # key typed next replaces the whole text.
    w.click(w.combo_text_field("colour"), repeat=2)
    s.type("p")
    w.send_to_clipboard(b" [pink] [/pink] ")
    # Sending to the clipboard left the whole text selected: the font tags
    # wrap it.
    w.click(w.combo_text_field("font"), repeat=2)
    s.type("V")
    w.send_to_clipboard(b"[font=Verdana]  [pink] [/pink] [/font=Verdana] ")
