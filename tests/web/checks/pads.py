"""A pad (the browser's standard mapping): its d-pad and its left stick both
walk and climb in the page; each direction held is recorded as the pad's."""

import re

from support.checking import fail
from web.game import frames_after, no_console_errors, recording_after

NAME = "pads"
TITLE = "pads"

# A pad with the browser's standard mapping (17 buttons, 4 axes), which the
# check presses: window.rungsCheckPad.
FAKE_PAD = """(() => {
  const buttons = Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}));
  window.rungsCheckPad = {id: 'Check pad (STANDARD GAMEPAD)', index: 0, connected: true,
                          mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0], buttons: buttons};
  navigator.getGamepads = () => [window.rungsCheckPad];
})();"""

HELD = (  # how, what the recording says
    ("buttons[14] = {pressed: true, touched: true, value: 1}", "PAD_LEFT"),
    ("buttons[15] = {pressed: true, touched: true, value: 1}", "PAD_RIGHT"),
    ("buttons[12] = {pressed: true, touched: true, value: 1}", "PAD_UP"),
    ("buttons[13] = {pressed: true, touched: true, value: 1}", "PAD_DOWN"),
    ("axes[0] = -1", "PAD_LEFT"),
    ("axes[0] = 1", "PAD_RIGHT"),
    ("axes[1] = -1", "PAD_UP"),
    ("axes[1] = 1", "PAD_DOWN"),
)


async def run(c):
    page = c.page
    pad = await page.send("Page.addScriptToEvaluateOnNewDocument", source=FAKE_PAD)
    try:
        await page.open(c.base + "index.html?windowed&record")
        await page.wait_for("window.rungsFrames > 30", "the frames")
        # Each direction held for 18 of the game's frames, then let go for as
        # many.
        for how, _ in HELD:
            await page.evaluate("rungsCheckPad." + how)
            await frames_after(page, 18, "the pad held")
            await page.evaluate("(() => { const pad = rungsCheckPad; pad.axes.fill(0);"
                                " pad.buttons.forEach(b => { b.pressed = false; b.value = 0; }); })()")
            await frames_after(page, 18, "the pad let go")
        recorded = await recording_after(page, "the pad's last hold")
    finally:
        await page.send("Page.removeScriptToEvaluateOnNewDocument", identifier=pad["identifier"])
    # A line for each change of the input, with the keys and the pad's
    # directions held ("-" none); the same names twice in a row are one hold.
    lines = [line.split(None, 1)[1] for line in recorded.splitlines()
             if re.match(r"^\d+ ", line) and not re.match(r"^\d+ clock ", line)]
    got = [names for at, names in enumerate(lines)
           if names != "-" and (at == 0 or lines[at - 1] != names)]
    want = [name for _, name in HELD]
    print("pad: the d-pad and the stick recorded as %s" % " ".join(got), flush=True)
    if got != want:
        fail("the pad's d-pad and stick: recorded %r, not %r" % (got, want))
    no_console_errors(page)
