// The SQL of the board's two stores, in one place. Statements are written
// once, with PostgreSQL's numbered parameters ($1, $2...); the SQLite store
// sends each $N as ?N, SQLite's own numbered parameter, so the numbers mean
// the same in both. Every value goes in as a parameter, a run's status too
// (as RunStatusText writes it), never into a statement's text; only the
// schema's steps, fixed once released, name a status as it is stored. What
// only one dialect has follows the statements they share.
#pragma once

#include <array>

// The schema, one step a version: a database at version N gets the steps
// after N at start, each with the new version. The same tables and columns
// in both dialects, each step beside its twin. Steps are only ever added at
// the end, and never changed once released.
inline constexpr std::array<const char*, 4> SQLITE_MIGRATIONS = {
    // 1: tickets, and runs with their queue.
    "CREATE TABLE tickets ("
    "  ticket TEXT PRIMARY KEY,"
    "  clock INTEGER NOT NULL,"
    "  expires INTEGER NOT NULL,"
    "  used INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE runs ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  name TEXT NOT NULL,"
    "  demo TEXT NOT NULL,"
    "  submitted INTEGER NOT NULL,"
    "  status TEXT NOT NULL,"
    "  score INTEGER NOT NULL DEFAULT 0,"
    "  stage INTEGER NOT NULL DEFAULT 0,"
    "  frames INTEGER NOT NULL DEFAULT 0,"
    "  error TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX runs_by_status ON runs (status, id);"
    "CREATE INDEX runs_by_name ON runs (status, name, score DESC, id);",
    // 2: each name's best listed run, kept with every verdict, for the board
    // and the ranks to read in the order of its index; filled from the runs
    // listed before.
    "CREATE TABLE best_runs ("
    "  name TEXT PRIMARY KEY,"
    "  id INTEGER NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  stage INTEGER NOT NULL,"
    "  frames INTEGER NOT NULL,"
    "  submitted INTEGER NOT NULL);"
    "CREATE INDEX best_runs_by_place ON best_runs (score DESC, id);"
    "INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
    "  SELECT name, id, score, stage, frames, submitted FROM ("
    "    SELECT name, id, score, stage, frames, submitted,"
    "           ROW_NUMBER() OVER (PARTITION BY name ORDER BY score DESC, id) AS nth"
    "    FROM runs WHERE status = 'listed')"
    "  WHERE nth = 1;"
    "DROP INDEX runs_by_name;",
    // 3: each run's ticket, so that the same run sent again is known; the
    // size of its demo, kept when a refused run's demo is removed, and
    // whether the demo is still kept.
    "ALTER TABLE runs ADD COLUMN ticket TEXT;"
    "ALTER TABLE runs ADD COLUMN demo_bytes INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN demo_kept INTEGER NOT NULL DEFAULT 1;"
    "UPDATE runs SET demo_bytes = length(CAST(demo AS BLOB));"
    "CREATE UNIQUE INDEX runs_by_ticket ON runs (ticket);"
    "CREATE INDEX runs_demos_kept ON runs (status, demo_kept, submitted);",
    // 4: the tickets by expiry, for a new ticket's sweep of the expired to
    // read only those; and how many names have their best at each score
    // (scores are multiples of 100 below 1,000,000: at most 10,000 rows)
    // and in each block of 10,000 points (at most 100), kept by best_runs'
    // own triggers in the transaction that changes a best, so that a rank
    // sums at most 100 blocks and 100 scores. Filled from the bests kept
    // before.
    "CREATE INDEX tickets_by_expiry ON tickets (expires);"
    "CREATE TABLE score_counts ("
    "  score INTEGER PRIMARY KEY,"
    "  names INTEGER NOT NULL);"
    "INSERT INTO score_counts (score, names)"
    "  SELECT score, COUNT(*) FROM best_runs GROUP BY score;"
    "CREATE TABLE score_blocks ("
    "  block INTEGER PRIMARY KEY,"
    "  names INTEGER NOT NULL);"
    "INSERT INTO score_blocks (block, names)"
    "  SELECT score / 10000, SUM(names) FROM score_counts GROUP BY score / 10000;"
    "CREATE TRIGGER best_runs_counted_in AFTER INSERT ON best_runs BEGIN"
    "  INSERT INTO score_counts (score, names) VALUES (new.score, 1)"
    "    ON CONFLICT (score) DO UPDATE SET names = names + 1;"
    "  INSERT INTO score_blocks (block, names) VALUES (new.score / 10000, 1)"
    "    ON CONFLICT (block) DO UPDATE SET names = names + 1;"
    "END;"
    "CREATE TRIGGER best_runs_counted_out AFTER DELETE ON best_runs BEGIN"
    "  UPDATE score_counts SET names = names - 1 WHERE score = old.score;"
    "  UPDATE score_blocks SET names = names - 1 WHERE block = old.score / 10000;"
    "END;"
    "CREATE TRIGGER best_runs_counted_moved AFTER UPDATE OF score ON best_runs"
    "  WHEN old.score <> new.score BEGIN"
    "  UPDATE score_counts SET names = names - 1 WHERE score = old.score;"
    "  UPDATE score_blocks SET names = names - 1 WHERE block = old.score / 10000;"
    "  INSERT INTO score_counts (score, names) VALUES (new.score, 1)"
    "    ON CONFLICT (score) DO UPDATE SET names = names + 1;"
    "  INSERT INTO score_blocks (block, names) VALUES (new.score / 10000, 1)"
    "    ON CONFLICT (block) DO UPDATE SET names = names + 1;"
    "END;",
};

inline constexpr std::array<const char*, 4> POSTGRES_MIGRATIONS = {
    // 1: tickets, and runs with their queue.
    "CREATE TABLE tickets ("
    "  ticket TEXT PRIMARY KEY,"
    "  clock BIGINT NOT NULL,"
    "  expires BIGINT NOT NULL,"
    "  used INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE runs ("
    "  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  demo TEXT NOT NULL,"
    "  submitted BIGINT NOT NULL,"
    "  status TEXT NOT NULL,"
    "  score INTEGER NOT NULL DEFAULT 0,"
    "  stage INTEGER NOT NULL DEFAULT 0,"
    "  frames BIGINT NOT NULL DEFAULT 0,"
    "  error TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX runs_by_status ON runs (status, id);"
    "CREATE INDEX runs_by_name ON runs (status, name, score DESC, id);",
    // 2: as SQLite's 2.
    "CREATE TABLE best_runs ("
    "  name TEXT PRIMARY KEY,"
    "  id BIGINT NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  stage INTEGER NOT NULL,"
    "  frames BIGINT NOT NULL,"
    "  submitted BIGINT NOT NULL);"
    "CREATE INDEX best_runs_by_place ON best_runs (score DESC, id);"
    "INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
    "  SELECT name, id, score, stage, frames, submitted FROM ("
    "    SELECT name, id, score, stage, frames, submitted,"
    "           ROW_NUMBER() OVER (PARTITION BY name ORDER BY score DESC, id) AS nth"
    "    FROM runs WHERE status = 'listed') AS ranked"
    "  WHERE nth = 1;"
    "DROP INDEX runs_by_name;",
    // 3: as SQLite's 3.
    "ALTER TABLE runs ADD COLUMN ticket TEXT,"
    "  ADD COLUMN demo_bytes BIGINT NOT NULL DEFAULT 0,"
    "  ADD COLUMN demo_kept INTEGER NOT NULL DEFAULT 1;"
    "UPDATE runs SET demo_bytes = octet_length(demo);"
    "CREATE UNIQUE INDEX runs_by_ticket ON runs (ticket);"
    "CREATE INDEX runs_demos_kept ON runs (status, demo_kept, submitted);",
    // 4: as SQLite's 4. A best only ever rises, so a change of score takes
    // the counts' rows before the blocks', in each the lower score's before
    // the higher's: two servers listing at once take them in one order.
    "CREATE INDEX tickets_by_expiry ON tickets (expires);"
    "CREATE TABLE score_counts ("
    "  score INTEGER PRIMARY KEY,"
    "  names INTEGER NOT NULL);"
    "INSERT INTO score_counts (score, names)"
    "  SELECT score, COUNT(*) FROM best_runs GROUP BY score;"
    "CREATE TABLE score_blocks ("
    "  block INTEGER PRIMARY KEY,"
    "  names INTEGER NOT NULL);"
    "INSERT INTO score_blocks (block, names)"
    "  SELECT score / 10000, SUM(names) FROM score_counts GROUP BY score / 10000;"
    "CREATE FUNCTION best_runs_counted() RETURNS trigger LANGUAGE plpgsql AS $$"
    " BEGIN"
    "  IF TG_OP <> 'INSERT' THEN"
    "    UPDATE score_counts SET names = names - 1 WHERE score = OLD.score;"
    "  END IF;"
    "  IF TG_OP <> 'DELETE' THEN"
    "    INSERT INTO score_counts (score, names) VALUES (NEW.score, 1)"
    "      ON CONFLICT (score) DO UPDATE SET names = score_counts.names + 1;"
    "  END IF;"
    "  IF TG_OP <> 'INSERT' THEN"
    "    UPDATE score_blocks SET names = names - 1 WHERE block = OLD.score / 10000;"
    "  END IF;"
    "  IF TG_OP <> 'DELETE' THEN"
    "    INSERT INTO score_blocks (block, names) VALUES (NEW.score / 10000, 1)"
    "      ON CONFLICT (block) DO UPDATE SET names = score_blocks.names + 1;"
    "  END IF;"
    "  RETURN NULL;"
    " END $$;"
    "CREATE TRIGGER best_runs_counted AFTER INSERT OR DELETE ON best_runs"
    "  FOR EACH ROW EXECUTE FUNCTION best_runs_counted();"
    "CREATE TRIGGER best_runs_counted_moved AFTER UPDATE OF score ON best_runs"
    "  FOR EACH ROW WHEN (OLD.score <> NEW.score) EXECUTE FUNCTION best_runs_counted();",
};

static_assert(SQLITE_MIGRATIONS.size() == POSTGRES_MIGRATIONS.size(),
              "a schema version means the same tables in both stores");

// --- Shared by both stores -------------------------------------------------

// The schema's version (0 for a new database), and a step taken.
inline constexpr const char* SQL_MAKE_SCHEMA_VERSION =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";
inline constexpr const char* SQL_SCHEMA_VERSION =
    "SELECT COALESCE(MAX(version), 0) FROM schema_version";
inline constexpr const char* SQL_ADD_SCHEMA_VERSION =
    "INSERT INTO schema_version (version) VALUES ($1)";

// $1: calendar seconds before which expired tickets are forgotten.
inline constexpr const char* SQL_FORGET_TICKETS = "DELETE FROM tickets WHERE expires < $1";
inline constexpr const char* SQL_ADD_TICKET =
    "INSERT INTO tickets (ticket, clock, expires) VALUES ($1, $2, $3)";
// The ticket $1, as TicketRow reads it; PostgreSQL locks its row as well.
inline constexpr const char* SQL_FIND_TICKET =
    "SELECT clock, expires, used FROM tickets WHERE ticket = $1";
inline constexpr const char* SQL_USE_TICKET = "UPDATE tickets SET used = 1 WHERE ticket = $1";
// $1 name, $2 demo, $3 submitted, $4 queued, $5 the ticket, $6 the demo's
// size in bytes.
inline constexpr const char* SQL_QUEUE_RUN =
    "INSERT INTO runs (name, demo, submitted, status, ticket, demo_bytes)"
    " VALUES ($1, $2, $3, $4, $5, $6) RETURNING id";
// The run that used the ticket $1, and 1 when its demo is $2 (else 0).
inline constexpr const char* SQL_RUN_OF_TICKET =
    "SELECT id, CASE WHEN demo = $2 THEN 1 ELSE 0 END FROM runs WHERE ticket = $1";

// The verdicts on the run $1, while it is in the status its store's claim
// leaves it in (the last parameter). $2 listed, $3 score, $4 stage, $5 frames;
// or $2 refused, $3 why.
inline constexpr const char* SQL_LIST_RUN =
    "UPDATE runs SET status = $2, score = $3, stage = $4, frames = $5"
    " WHERE id = $1 AND status = $6";
inline constexpr const char* SQL_REFUSE_RUN =
    "UPDATE runs SET status = $2, error = $3 WHERE id = $1 AND status = $4";

// Removes the demos of at most $3 runs in status $1 (refused) submitted
// before the calendar second $2, the oldest first.
inline constexpr const char* SQL_FORGET_DEMOS =
    "UPDATE runs SET demo = '', demo_kept = 0 WHERE id IN"
    " (SELECT id FROM runs WHERE status = $1 AND demo_kept = 1 AND submitted < $2"
    "  ORDER BY submitted LIMIT $3)";

// Keeps the run $1, when it is $2 (listed), as its name's best when it is
// better than the one kept: a higher score, or the same from an earlier
// submission. With PostgreSQL two servers listing runs of one name at once
// take turns on its row.
inline constexpr const char* SQL_KEEP_BEST =
    "INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
    " SELECT name, id, score, stage, frames, submitted FROM runs"
    " WHERE id = $1 AND status = $2"
    " ON CONFLICT (name) DO UPDATE SET id = excluded.id, score = excluded.score,"
    " stage = excluded.stage, frames = excluded.frames, submitted = excluded.submitted"
    " WHERE excluded.score > best_runs.score"
    " OR (excluded.score = best_runs.score AND excluded.id < best_runs.id)";

// The run $1. Its first six columns are the board's row (SQL_BOARD's).
inline constexpr const char* SQL_FIND_RUN =
    "SELECT id, name, score, stage, frames, submitted, status, error FROM runs WHERE id = $1";
// The demo of the run $1 when it is $2 (listed) and its demo is kept.
inline constexpr const char* SQL_LISTED_DEMO =
    "SELECT demo FROM runs WHERE id = $1 AND status = $2 AND demo_kept = 1";
// $1 rows from the $2th (from 0). The score at that place is found from the
// counts: the block whose names, summed from the highest block down, pass
// $2, then the score in that block the same way; the rows are read from
// the index from that score on, passing over only the names tied at it
// before the $2th, where an OFFSET alone would read every row before.
inline constexpr const char* SQL_BOARD =
    "WITH blocks AS (SELECT block, names, SUM(names) OVER (ORDER BY block DESC) AS through"
    "  FROM score_blocks),"
    " block AS (SELECT block, through - names AS before FROM blocks WHERE through > $2"
    "  ORDER BY block DESC LIMIT 1),"
    " scores AS (SELECT score, names, SUM(names) OVER (ORDER BY score DESC) AS through"
    "  FROM score_counts WHERE score >= (SELECT block FROM block) * 10000"
    "  AND score < ((SELECT block FROM block) + 1) * 10000),"
    " place AS (SELECT score, (SELECT before FROM block) + through - names AS before"
    "  FROM scores WHERE (SELECT before FROM block) + through > $2"
    "  ORDER BY score DESC LIMIT 1)"
    " SELECT id, name, score, stage, frames, submitted FROM best_runs"
    " WHERE score <= (SELECT score FROM place) ORDER BY score DESC, id"
    " LIMIT $1 OFFSET COALESCE($2 - (SELECT before FROM place), 0)";
// $3 rows after the place of score $1 and run $2, in the board's order:
// those tied at $1 after run $2, and those of lower scores, each a range of
// the index read in its order (a condition on the score alone with the id
// left to a filter would read every name tied at $1 before $2 as well).
inline constexpr const char* SQL_BOARD_AFTER =
    "SELECT * FROM (SELECT id, name, score, stage, frames, submitted FROM best_runs"
    "  WHERE score = $1 AND id > $2 ORDER BY id LIMIT $3) AS tied"
    " UNION ALL SELECT * FROM (SELECT id, name, score, stage, frames, submitted FROM best_runs"
    "  WHERE score < $1 ORDER BY score DESC, id LIMIT $3) AS lower"
    " ORDER BY score DESC, id LIMIT $3";
// $3 rows before that place, the nearest first.
inline constexpr const char* SQL_BOARD_BEFORE =
    "SELECT * FROM (SELECT id, name, score, stage, frames, submitted FROM best_runs"
    "  WHERE score = $1 AND id < $2 ORDER BY id DESC LIMIT $3) AS tied"
    " UNION ALL SELECT * FROM (SELECT id, name, score, stage, frames, submitted FROM best_runs"
    "  WHERE score > $1 ORDER BY score, id DESC LIMIT $3) AS higher"
    " ORDER BY score, id DESC LIMIT $3";
// The best of the name $1 with the names' bests ahead of it (counted as
// SQL_AHEAD counts them), then at most ROWS_AROUND_BEST (10) rows on each
// side of it from each of the four ranges of SQL_BOARD_BEFORE and
// SQL_BOARD_AFTER, their count -1: in one statement, for one round trip.
// The caller puts the rows in the board's order and keeps the 10 nearest on
// each side. The count is written out, not a parameter: PostgreSQL plans a
// prepared LIMIT $N as a tenth of the table, and so planned this statement
// anew on every call.
inline constexpr const char* SQL_BEST_AROUND =
    "WITH best AS (SELECT id, name, score, stage, frames, submitted FROM best_runs"
    "  WHERE name = $1)"
    " SELECT id, name, score, stage, frames, submitted,"
    "  COALESCE((SELECT SUM(names) FROM score_blocks WHERE block > best.score / 10000), 0)"
    "  + COALESCE((SELECT SUM(names) FROM score_counts WHERE score > best.score"
    "     AND score < (best.score / 10000 + 1) * 10000), 0)"
    "  + (SELECT COUNT(*) FROM best_runs WHERE score = best.score AND id < best.id)"
    "  FROM best"
    " UNION ALL SELECT * FROM (SELECT id, name, score, stage, frames, submitted, -1"
    "  FROM best_runs WHERE score = (SELECT score FROM best) AND id < (SELECT id FROM best)"
    "  ORDER BY id DESC LIMIT 10) AS tied_above"
    " UNION ALL SELECT * FROM (SELECT id, name, score, stage, frames, submitted, -1"
    "  FROM best_runs WHERE score > (SELECT score FROM best)"
    "  ORDER BY score, id DESC LIMIT 10) AS higher"
    " UNION ALL SELECT * FROM (SELECT id, name, score, stage, frames, submitted, -1"
    "  FROM best_runs WHERE score = (SELECT score FROM best) AND id > (SELECT id FROM best)"
    "  ORDER BY id LIMIT 10) AS tied_below"
    " UNION ALL SELECT * FROM (SELECT id, name, score, stage, frames, submitted, -1"
    "  FROM best_runs WHERE score < (SELECT score FROM best)"
    "  ORDER BY score DESC, id LIMIT 10) AS lower";
// The names' bests ahead of run $1 on the board, less its own name's: those
// of a higher block and of a higher score in its block summed from their
// counts, those of its score read from the index.
inline constexpr const char* SQL_AHEAD =
    "WITH run AS (SELECT name, score, id FROM runs WHERE id = $1)"
    " SELECT COALESCE((SELECT SUM(names) FROM score_blocks WHERE block > run.score / 10000), 0)"
    " + COALESCE((SELECT SUM(names) FROM score_counts WHERE score > run.score"
    "    AND score < (run.score / 10000 + 1) * 10000), 0)"
    " + (SELECT COUNT(*) FROM best_runs WHERE score = run.score AND id < run.id)"
    " - (SELECT COUNT(*) FROM best_runs WHERE name = run.name"
    "    AND (score > run.score OR (score = run.score AND id < run.id)))"
    " FROM run";
// Whether the database answers.
inline constexpr const char* SQL_ANSWER = "SELECT 1";

// --- SQLite's own ----------------------------------------------------------

// Claims the oldest run in status $2 (queued) by turning it $1 (verifying).
inline constexpr const char* SQLITE_CLAIM_RUN =
    "UPDATE runs SET status = $1 WHERE id ="
    " (SELECT id FROM runs WHERE status = $2 ORDER BY id LIMIT 1) RETURNING id, demo";
// Turns every run in status $2 (verifying) to $1 (queued).
inline constexpr const char* SQLITE_REQUEUE = "UPDATE runs SET status = $1 WHERE status = $2";

// --- PostgreSQL's own ------------------------------------------------------

// One server at a time brings the schema up to date, under the advisory
// lock $1.
inline constexpr const char* POSTGRES_MIGRATION_LOCK = "SELECT pg_advisory_xact_lock($1)";
// The oldest run in status $1 (queued) that no other server holds, its row
// locked to the end of the transaction.
inline constexpr const char* POSTGRES_CLAIM_RUN =
    "SELECT id, demo FROM runs WHERE status = $1 ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED";
