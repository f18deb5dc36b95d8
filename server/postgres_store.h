// The board in PostgreSQL, shared by every rungs-server process pointed at
// the same database: each one serves the board and takes runs from the one
// queue to replay them.
#pragma once

#include <memory>
#include <string>

#include "store.h"

// Connects to the database at `address` (a postgresql:// address, as libpq
// reads it) and brings its schema up to date. `where` says which database it
// is, without a password, for the log. Null, with the reason in `error`, when
// it cannot.
std::unique_ptr<Store> OpenPostgresStore(const std::string& address, std::string* where,
                                         std::string* error);
