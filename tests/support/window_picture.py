"""What the window checks read of the game's window on their display: its
picture (ImageMagick's `import`), and the boxes the window draws over the
game's picture for its own lines, found by their fill (the overlay's box
colour, which the game's pictures do not use where the boxes go).

    from support.window_picture import WindowPicture
    picture = WindowPicture(window_id)
    box = picture.box(12, 48)  # (left, top, width, height), or None
"""

import subprocess

BOX_FILL = (16, 24, 64)
PICTURE = (832, 624)


class WindowPicture:
    """The window's pixels now, read in the game picture's coordinates (the
    window shows the picture at 832 x 624, letterboxed if it is larger)."""

    def __init__(self, window, save_as=None):
        ppm = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"],
                             capture_output=True, check=True).stdout
        if save_as:
            subprocess.run(["convert", "ppm:-", save_as], input=ppm, check=True)
        fields = ppm.split(maxsplit=4)  # P6, width, height, 255, pixels
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = fields[4]
        scale = min(self.width / PICTURE[0], self.height / PICTURE[1])
        self.scale = scale
        self.left = (self.width - PICTURE[0] * scale) / 2
        self.top = (self.height - PICTURE[1] * scale) / 2

    def at(self, x, y):
        """The colour at the picture's (x, y)."""
        wx = int(self.left + (x + 0.5) * self.scale)
        wy = int(self.top + (y + 0.5) * self.scale)
        i = (wy * self.width + wx) * 3
        return tuple(self.pixels[i:i + 3])

    def is_fill(self, x, y):
        return all(abs(a - b) <= 2 for a, b in zip(self.at(x, y), BOX_FILL))

    def box(self, x, y, search=8):
        """The box of the window's own whose fill is at or just right of and
        below (x, y): (left, top, width, height), or None. Its letters start
        a margin in from its edges, so its top row and its left column are
        fill alone."""
        for dy in range(search):
            for dx in range(search):
                if self.is_fill(x + dx, y + dy):
                    return self._box_from(x + dx, y + dy)
        return None

    def _box_from(self, x, y):
        while x > 0 and self.is_fill(x - 1, y):
            x -= 1
        while y > 0 and self.is_fill(x, y - 1):
            y -= 1
        right = x
        while right + 1 < PICTURE[0] and self.is_fill(right + 1, y):
            right += 1
        bottom = y
        while bottom + 1 < PICTURE[1] and self.is_fill(x, bottom + 1):
            bottom += 1
        return (x, y, right - x + 1, bottom - y + 1)

    def fill_in_rows(self, top, bottom, left=0, right=PICTURE[0]):
        """How many pixels of rows top..bottom-1 (from left to right) have the
        boxes' fill."""
        return sum(1 for y in range(top, bottom) for x in range(left, right, 2)
                   if self.is_fill(x, y))
