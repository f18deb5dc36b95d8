// Where the window's own lines go over the 832 x 624 picture: clear of the
// texts the game draws on each screen. No SDL here, so the game's tests can
// hold the game's texts against it.
#pragma once

// A line's box: its letters (14 pixels) with a margin around them.
inline constexpr int kOverlayMargin = 12;
inline constexpr int kOverlayRowHeight = 18;  // a row of a box of several
inline constexpr int kOverlayLineHeight = 28;

// In a game (play, game over, the ending): the band under the HUD's rows
// (SCORE and STAGE at y 10, LIFE at 10 and BONUS at 25, 14-pixel letters),
// left of the game over's "PLESS 3 BUTTON" (x 550) and above the ending's
// "GAME CLEAR!!" (y 160): the viewer's line, the board's line between
// games and the board's notes (one at a time, in five rows at most), from
// the left edge.
inline constexpr int kBelowHudTop = 48;
inline constexpr int kBelowHudRows = 5;
inline constexpr int kBelowHudBottom = kBelowHudTop + kBelowHudRows * kOverlayRowHeight + 10;
inline constexpr int kBelowHudRight = 540;

// On the title screens: under "PLESS 3 BUTTON" (y 410, 18-pixel letters),
// where the title picture ends: the board's line, then the keys' two lines
// (keyboard, pad), centred; the board's notes under them, in four rows at
// most.
inline constexpr int kTitleLinesTop = 448;
inline constexpr int kTitleBoardLineTop = kTitleLinesTop;
inline constexpr int kTitleKeysTop = kTitleBoardLineTop + kOverlayLineHeight + 4;
inline constexpr int kTitleNoteTop = kTitleKeysTop + 2 * kOverlayRowHeight + 12;
inline constexpr int kTitleNoteRows = 4;
inline constexpr int kTitleLinesBottom =
    kTitleNoteTop + kTitleNoteRows * kOverlayRowHeight + 10;  // within the picture's 624

// In a game: the stage times, a head row and one row for each stage
// cleared (four at most), right of the band of the program's lines and
// under the HUD's LIFE and BONUS (x 600, y 10 and 25), ending at the
// picture's right edge.
inline constexpr int kStageTimesTop = kBelowHudTop;
inline constexpr int kStageTimesLeft = kBelowHudRight + 8;
inline constexpr int kStageTimesRows = 4;
inline constexpr int kStageTimesBottom =
    kStageTimesTop + kOverlayLineHeight + kStageTimesRows * kOverlayRowHeight;
