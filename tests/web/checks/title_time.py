"""The time the page takes to show its first frame (?windowed), told and
not judged: bench/web-start.sh measures it over several first visits."""

NAME = "title-time"
TITLE = "time to the title"
TITLE_LIMIT_MS = 500


async def title_time(page, base):
    """Milliseconds from opening the page (?windowed: no question) to its first
    frame, in a browser that has made its first request (a new browser takes
    a moment for that, whatever the page) but has nothing of the page yet."""
    await page.open(base + "LICENSE-DotGothic16.txt")
    await page.open(base + "index.html?windowed")
    await page.wait_for("window.rungsFirstFrameTime !== undefined", "the first frame")
    return await page.evaluate("window.rungsFirstFrameTime")


async def run(c):
    shown = await title_time(c.page, c.base)
    print("title shown %.0f ms after opening the page (target: at most %d; "
          "bench/web-start.sh measures it)" % (shown, TITLE_LIMIT_MS), flush=True)
