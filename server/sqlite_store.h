// The board in one SQLite file, DIR/rungs.db, in WAL mode. One connection,
// used by one thread at a time, and a second that copies the log into the
// database behind it.
#pragma once

#include <memory>
#include <string>

#include "store.h"

// Opens (making it if need be) DIR/rungs.db and brings its schema up to
// date. Null, with the reason in `error`, when it cannot.
std::unique_ptr<Store> OpenSqliteStore(const std::string& dir, std::string* error);
