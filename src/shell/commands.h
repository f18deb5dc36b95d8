// The program's commands that play no game: each does its one thing and
// returns the exit status.
#pragma once

#include <string>

#include "shell/options.h"

int ListScores();         // --scores: the saved table, a score a line
int ForgetSavedScores();  // --forget-scores
int ResetSettings();      // --reset-settings: the next game starts with the defaults
// --watch N: the path of the replay of saved score N, "" (with the message)
// when there is none.
std::string SavedReplay(int place);
int SubmitKeptRun(const Options& options);  // --submit FILE --board URL
int PrintRunLink(const Options& options);   // --link FILE [--base URL]
