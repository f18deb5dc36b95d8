// A run kept for the board when it could not be sent: a demo file in the
// scores folder, `board-run-TICKET.demo`, whose first line names its ticket
// ("# board ticket TICKET", a demo comment, so it plays as any demo too).
// rungs --submit sends it later.
#pragma once

#include <string>

#include "board/board.h"

// Keeps `demo` played on `ticket` for the board at `url` as `name`. Returns
// the line that tells the player how to send it ("the run is kept; send it
// ... with: rungs --submit ..."), or why it could not be kept.
std::string KeepBoardRun(const std::string& url, const std::string& name, const BoardTicket& ticket,
                         const std::string& demo);

// A kept run's text split into its ticket and its demo. False, with
// "PATH:1: ..." in `error`, when its first line names no ticket.
bool ReadKeptRun(const std::string& text, const std::string& path, std::string* ticket,
                 std::string* demo, std::string* error);
