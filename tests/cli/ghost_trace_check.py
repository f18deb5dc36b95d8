#!/usr/bin/env python3
"""ghost_trace_check.py GHOST_TRACE GHOST_DEMO_TRACE PLAYER_TRACE: the ghost's
figure on each frame of the player's game (GHOST_TRACE, written by
--ghost-trace) is the figure the ghost's demo drew in its own trace
(GHOST_DEMO_TRACE, a --trace of it) the same count of frames after the start
of the same stage, the stage and its start read from the player's trace
(PLAYER_TRACE); none where the ghost's stage is over or was never reached.
Prints what differs and exits 1, or prints the frames compared."""

import json
import sys

STAGES = 4


def frames(path):
    with open(path, encoding="utf-8") as file:
        return [json.loads(line) for line in file if line.strip()]


def stages(trace):
    """(stage, frames since its start) of each frame, None out of a stage, as
    the race counts them: a stage starts on the game's first frame or where
    its index moves on."""
    out, stage, start = [], -1, 0
    for frame, line in enumerate(trace):
        if not line["in_game"]:
            stage = -1
            out.append(None)
            continue
        if stage != line["stage_index"]:
            stage, start = line["stage_index"], frame
        out.append((stage, frame - start) if stage < STAGES else None)
    return out


def figure(line):
    """The figure's pictures of a trace line, as --ghost-trace writes them."""
    drawn = []
    for draw in line["draws"]:
        if not draw[1].startswith("picture/chara"):
            continue
        turned = draw[0] == "rotated"
        angle = draw[5] if turned else 0
        drawn.append("%d %d %d %s" % (draw[2], draw[3], 1 if turned else 0, "%.6g" % angle))
    return drawn


def main():
    ghost_path, demo_path, player_path = sys.argv[1:4]
    ghost_trace, player = frames(demo_path), frames(player_path)
    # The ghost's figure by (stage, frames since its start): its last game's.
    expected = {}
    for frame, place in enumerate(stages(ghost_trace)):
        if place is not None and place[1] == 0 and place[0] == 0:
            expected = {}  # a later game is the ghost
        if place is not None:
            expected[place] = figure(ghost_trace[frame])
    with open(ghost_path, encoding="utf-8") as file:
        written = [line.split() for line in file]
    places = stages(player)
    wrong = []
    if len(written) != len(player):
        wrong.append("%d lines for %d frames" % (len(written), len(player)))
    for frame, (line, place) in enumerate(zip(written, places)):
        want = ["%d" % frame, "-"]
        if place is not None and place in expected:
            want = ["%d" % frame, "%d" % (place[0] + 1), "%d" % place[1]]
            for draw in expected[place]:
                want += draw.split()
        if line != want:
            wrong.append("frame %d: %s, the trace's %s" % (frame, " ".join(line), " ".join(want)))
    for line in wrong[:10]:
        print(line)
    if wrong:
        sys.exit(1)
    print("%d frames: the ghost where its trace puts the figure" % len(written))


if __name__ == "__main__":
    main()
