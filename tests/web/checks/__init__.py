"""The page's checks, one a file, in the order they run in one browser: each
has its NAME (tools/check-web --only NAME), its TITLE in the summary and
`run(c)`, given a web.game.Context. Each runs alone as well as after the
others: none needs another to have run before it."""

from web.checks import (board, board_play, demos, ghost, layout, links, manifest, offline, page,
                        pads, pause, queries, record, scores, settings, title_time, touch,
                        touch_pause, viewer)

ALL = (title_time, page, pause, layout, record,
       queries,  # before the scores are saved: ?watch=1 finds none
       scores, settings, pads, manifest, offline, touch, touch_pause, links, viewer, board,
       board_play, demos, ghost)
