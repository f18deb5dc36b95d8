// The SQL of the board's two stores, in one place. Statements are written
// once, with PostgreSQL's numbered parameters ($1, $2...); the SQLite store
// sends each $N as ?N, SQLite's own numbered parameter, so the numbers mean
// the same in both. Every value goes in as a parameter, a run's status too
// (as RunStatusText writes it), never into a statement's text; only the
// schema's steps, fixed once released, name a status as it is stored. What
// only one dialect has follows the statements they share.
#pragma once

#include <array>

// 6: the names that belong to their players: one row a name, by its
// skeleton (names.h), with the spelling it is listed under (that of its
// first run or ticket), the SHA-256 of its owner's key once a run of it is
// listed, whether the operator hid it, and its attempts (the tickets taken
// for it, look-alikes with it); each ticket's owner key (its SHA-256);
// whether the operator hid a run. The names of the runs sent before are put
// in by the server as it takes this step (FillNames in each store: a
// skeleton is ICU's, not SQL's), each with its runs so far as its attempts.
inline constexpr const char* SQLITE_NAMES_STEP =
    "CREATE TABLE names ("
    "  skeleton TEXT PRIMARY KEY,"
    "  spelling TEXT NOT NULL UNIQUE,"
    "  owner_hash TEXT,"
    "  hidden INTEGER NOT NULL DEFAULT 0,"
    "  attempts INTEGER NOT NULL DEFAULT 0);"
    "ALTER TABLE tickets ADD COLUMN key_hash TEXT;"
    "ALTER TABLE runs ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0;";
inline constexpr const char* POSTGRES_NAMES_STEP =
    "CREATE TABLE names ("
    "  skeleton TEXT PRIMARY KEY,"
    "  spelling TEXT NOT NULL UNIQUE,"
    "  owner_hash TEXT,"
    "  hidden INTEGER NOT NULL DEFAULT 0,"
    "  attempts BIGINT NOT NULL DEFAULT 0);"
    "ALTER TABLE tickets ADD COLUMN key_hash TEXT;"
    "ALTER TABLE runs ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0;";

// The schema, one step a version: a database at version N gets the steps
// after N at start, each with the new version. The same tables and columns
// in both dialects, each step beside its twin. Steps are only ever added at
// the end, and never changed once released.
inline constexpr std::array<const char*, 6> SQLITE_MIGRATIONS = {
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
    // 5: tickets as attempts of a name: each ticket's name, issue, first
    // report and state (live, used or replaced), the progress reports of
    // its game, (tickets live at the upgrade are ended, having no name; each
    // name's attempts are counted with the names, in step 6).
    // Each run's arrival, the frame its clock is anchored at, its copy key
    // and its pace, slowed runs apart; the listed runs before have their
    // game time alone.
    "ALTER TABLE tickets ADD COLUMN name TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE tickets ADD COLUMN issued_ms INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE tickets ADD COLUMN started_ms INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE tickets ADD COLUMN state TEXT NOT NULL DEFAULT 'live';"
    "ALTER TABLE tickets ADD COLUMN reports INTEGER NOT NULL DEFAULT 0;"
    "UPDATE tickets SET state = CASE WHEN used = 1 THEN 'used' ELSE 'replaced' END;"
    "CREATE INDEX tickets_by_name ON tickets (name, state);"
    "CREATE TABLE progress ("
    "  ticket TEXT NOT NULL,"
    "  arrived_ms INTEGER NOT NULL,"
    "  frame INTEGER NOT NULL,"
    "  paused INTEGER NOT NULL,"
    "  digest TEXT NOT NULL);"
    "CREATE INDEX progress_by_ticket ON progress (ticket, arrived_ms);"
    "ALTER TABLE runs ADD COLUMN submitted_ms INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN anchor INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN copy_key TEXT;"
    "ALTER TABLE runs ADD COLUMN game_seconds REAL NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN wall_seconds REAL NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN paused_seconds REAL NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN slowed INTEGER NOT NULL DEFAULT 0;"
    "UPDATE runs SET game_seconds = frames / 60.0, submitted_ms = submitted * 1000;"
    "CREATE INDEX runs_by_copy_key ON runs (copy_key) WHERE copy_key IS NOT NULL;"
    "CREATE INDEX runs_slowed ON runs (slowed, status, name, score DESC, id);",
    // 6: the names (above).
    SQLITE_NAMES_STEP,
};

inline constexpr std::array<const char*, 6> POSTGRES_MIGRATIONS = {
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
    // 5: as SQLite's 5.
    "ALTER TABLE tickets ADD COLUMN name TEXT NOT NULL DEFAULT '',"
    "  ADD COLUMN issued_ms BIGINT NOT NULL DEFAULT 0,"
    "  ADD COLUMN started_ms BIGINT NOT NULL DEFAULT 0,"
    "  ADD COLUMN state TEXT NOT NULL DEFAULT 'live',"
    "  ADD COLUMN reports BIGINT NOT NULL DEFAULT 0;"
    "UPDATE tickets SET state = CASE WHEN used = 1 THEN 'used' ELSE 'replaced' END;"
    "CREATE INDEX tickets_by_name ON tickets (name, state);"
    "CREATE TABLE progress ("
    "  ticket TEXT NOT NULL,"
    "  arrived_ms BIGINT NOT NULL,"
    "  frame BIGINT NOT NULL,"
    "  paused INTEGER NOT NULL,"
    "  digest TEXT NOT NULL);"
    "CREATE INDEX progress_by_ticket ON progress (ticket, arrived_ms);"
    "ALTER TABLE runs ADD COLUMN submitted_ms BIGINT NOT NULL DEFAULT 0,"
    "  ADD COLUMN anchor BIGINT NOT NULL DEFAULT 0,"
    "  ADD COLUMN copy_key TEXT,"
    "  ADD COLUMN game_seconds DOUBLE PRECISION NOT NULL DEFAULT 0,"
    "  ADD COLUMN wall_seconds DOUBLE PRECISION NOT NULL DEFAULT 0,"
    "  ADD COLUMN paused_seconds DOUBLE PRECISION NOT NULL DEFAULT 0,"
    "  ADD COLUMN slowed INTEGER NOT NULL DEFAULT 0;"
    "UPDATE runs SET game_seconds = frames / 60.0, submitted_ms = submitted * 1000;"
    "CREATE INDEX runs_by_copy_key ON runs (copy_key) WHERE copy_key IS NOT NULL;"
    "CREATE INDEX runs_slowed ON runs (slowed, status, name, score DESC, id);",
    // 6: as SQLite's 6.
    POSTGRES_NAMES_STEP,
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

// $1: calendar seconds before which expired tickets are forgotten, their
// reports first.
inline constexpr const char* SQL_FORGET_REPORTS =
    "DELETE FROM progress WHERE ticket IN (SELECT ticket FROM tickets WHERE expires < $1)";
inline constexpr const char* SQL_FORGET_TICKETS = "DELETE FROM tickets WHERE expires < $1";
// $4 its name, $5 issued (milliseconds), $6 live, $7 its owner key's hash
// (NULL for none).
inline constexpr const char* SQL_ADD_TICKET =
    "INSERT INTO tickets (ticket, clock, expires, name, issued_ms, state, key_hash)"
    " VALUES ($1, $2, $3, $4, $5, $6, NULLIF($7, ''))";
// The name $1's tickets in state $3 (live) become $2 (replaced).
inline constexpr const char* SQL_REPLACE_TICKETS =
    "UPDATE tickets SET state = $2 WHERE name = $1 AND state = $3";
// One more attempt of the name of skeleton $1 (kept by SQL_ADD_NAME); its
// attempts with it.
inline constexpr const char* SQL_COUNT_ATTEMPT =
    "UPDATE names SET attempts = attempts + 1 WHERE skeleton = $1 RETURNING attempts";
// For the step that brings the names: each name's runs so far are its
// attempts.
inline constexpr const char* SQL_RUNS_AS_ATTEMPTS =
    "UPDATE names SET attempts = counted.runs"
    " FROM (SELECT name, COUNT(*) AS runs FROM runs GROUP BY name) AS counted"
    " WHERE counted.name = names.spelling";
// The ticket $1, as TicketRow reads it (its state's text fifth);
// PostgreSQL locks its row as well.
inline constexpr const char* SQL_FIND_TICKET =
    "SELECT clock, expires, used, name, state, issued_ms, started_ms, reports"
    " FROM tickets WHERE ticket = $1";
// $2 used.
inline constexpr const char* SQL_USE_TICKET =
    "UPDATE tickets SET used = 1, state = $2 WHERE ticket = $1";
// $1 name, $2 demo, $3 submitted, $4 queued, $5 the ticket, $6 the demo's
// size in bytes, $7 submitted in milliseconds.
inline constexpr const char* SQL_QUEUE_RUN =
    "INSERT INTO runs (name, demo, submitted, status, ticket, demo_bytes, submitted_ms)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id";
// A report on the ticket $1: $2 its arrival (milliseconds), $3 its frame,
// $4 1 when paused, $5 its digest; the ticket counts it, and its first
// report starts its game.
inline constexpr const char* SQL_ADD_REPORT =
    "INSERT INTO progress (ticket, arrived_ms, frame, paused, digest) VALUES ($1, $2, $3, $4, $5)";
inline constexpr const char* SQL_COUNT_REPORT =
    "UPDATE tickets SET reports = reports + 1,"
    " started_ms = CASE WHEN started_ms = 0 THEN $2 ELSE started_ms END WHERE ticket = $1";
// The ticket $1's issue, and its reports in the order they came.
inline constexpr const char* SQL_TICKET_ISSUED = "SELECT issued_ms FROM tickets WHERE ticket = $1";
inline constexpr const char* SQL_REPORTS =
    "SELECT arrived_ms, frame, paused, digest FROM progress WHERE ticket = $1"
    " ORDER BY arrived_ms, frame";
// The run that used the ticket $1, and 1 when its demo is $2 (else 0).
inline constexpr const char* SQL_RUN_OF_TICKET =
    "SELECT id, CASE WHEN demo = $2 THEN 1 ELSE 0 END FROM runs WHERE ticket = $1";

// The first run in status $2 (listed) with the copy key $1, other than $3:
// read by the copy keys' index, which holds only the runs that have one (so
// that the runs from before, all without, cannot make it look like a scan).
inline constexpr const char* SQL_LISTED_COPY =
    "SELECT id FROM runs WHERE copy_key = $1 AND status = $2 AND id <> $3 ORDER BY id LIMIT 1";
// The verdicts on the run $1, while it is in the status its store's claim
// leaves it in ($6). $2 listed, $3 score, $4 stage, $5 frames, $7 the frame
// its clock is anchored at, $8 its copy key, $9 game, $10 wall and $11
// paused seconds, $12 1 when slowed; or $2 refused, $3 why.
inline constexpr const char* SQL_LIST_RUN =
    "UPDATE runs SET status = $2, score = $3, stage = $4, frames = $5, anchor = $7,"
    " copy_key = $8, game_seconds = $9, wall_seconds = $10, paused_seconds = $11, slowed = $12"
    " WHERE id = $1 AND status = $6";
inline constexpr const char* SQL_REFUSE_RUN =
    "UPDATE runs SET status = $2, error = $3 WHERE id = $1 AND status = $4";

// Removes the demos of at most $3 runs in status $1 (refused) submitted
// before the calendar second $2, the oldest first.
inline constexpr const char* SQL_FORGET_DEMOS =
    "UPDATE runs SET demo = '', demo_kept = 0 WHERE id IN"
    " (SELECT id FROM runs WHERE status = $1 AND demo_kept = 1 AND submitted < $2"
    "  ORDER BY submitted LIMIT $3)";

// Keeps the run $1, when it is $2 (listed), not slowed, and neither it nor
// its name is hidden, as its name's best when it is
// better than the one kept: a higher score, or the same from an earlier
// submission. With PostgreSQL two servers listing runs of one name at once
// take turns on its row.
inline constexpr const char* SQL_KEEP_BEST =
    "INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
    " SELECT name, id, score, stage, frames, submitted FROM runs"
    " WHERE id = $1 AND status = $2 AND slowed = 0 AND hidden = 0"
    " AND NOT EXISTS (SELECT 1 FROM names WHERE spelling = runs.name AND hidden = 1)"
    " ON CONFLICT (name) DO UPDATE SET id = excluded.id, score = excluded.score,"
    " stage = excluded.stage, frames = excluded.frames, submitted = excluded.submitted"
    " WHERE excluded.score > best_runs.score"
    " OR (excluded.score = best_runs.score AND excluded.id < best_runs.id)";

// The run $1. Its first six columns are the board's row (SQL_BOARD's), and
// its last six the facts SQLITE_RUN_FACTS adds to a row.
inline constexpr const char* SQL_FIND_RUN =
    "SELECT id, name, score, stage, frames, submitted, status, error,"
    " id, game_seconds, wall_seconds, paused_seconds, slowed,"
    " COALESCE((SELECT attempts FROM names WHERE names.spelling = runs.name), 0)"
    " FROM runs WHERE id = $1";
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
// The slowed list: $3 rows from the $4th of each name's best run in status
// $1 (listed) with slowed $2 (1).
inline constexpr const char* SQL_SLOWED_BOARD =
    "SELECT id, name, score, stage, frames, submitted FROM ("
    "  SELECT id, name, score, stage, frames, submitted,"
    "         ROW_NUMBER() OVER (PARTITION BY name ORDER BY score DESC, id) AS nth"
    "  FROM runs WHERE slowed = $2 AND status = $1 AND hidden = 0"
    "  AND NOT EXISTS (SELECT 1 FROM names WHERE spelling = runs.name AND hidden = 1)) AS bests"
    " WHERE nth = 1 ORDER BY score DESC, id LIMIT $3 OFFSET $4";
// The other names' bests ahead of the run $3 on the slowed list.
inline constexpr const char* SQL_SLOWED_AHEAD =
    "WITH run AS (SELECT name, score, id FROM runs WHERE id = $3),"
    " bests AS (SELECT name, score, id,"
    "           ROW_NUMBER() OVER (PARTITION BY name ORDER BY score DESC, id) AS nth"
    "           FROM runs WHERE slowed = $2 AND status = $1 AND hidden = 0"
    "  AND NOT EXISTS (SELECT 1 FROM names WHERE spelling = runs.name AND hidden = 1))"
    " SELECT COUNT(*) FROM bests, run WHERE bests.nth = 1 AND bests.name <> run.name"
    " AND (bests.score > run.score OR (bests.score = run.score AND bests.id < run.id))";
// --- The names (names.h) -----------------------------------------------------

// The name of skeleton $1: its spelling, its owner key's hash (empty while
// no one owns it) and whether it is hidden.
inline constexpr const char* SQL_FIND_NAME =
    "SELECT spelling, COALESCE(owner_hash, ''), hidden FROM names WHERE skeleton = $1";
// A new name, of skeleton $1 and spelling $2, unless its skeleton has one.
inline constexpr const char* SQL_ADD_NAME =
    "INSERT INTO names (skeleton, spelling) VALUES ($1, $2) ON CONFLICT DO NOTHING";
// The owner key's hash $2 that the ticket $1 carries.
inline constexpr const char* SQL_SET_TICKET_KEY =
    "UPDATE tickets SET key_hash = $2 WHERE ticket = $1";
// The ticket $1's name and key hash (empty when it has none).
inline constexpr const char* SQL_FIND_TICKET_KEY =
    "SELECT name, COALESCE(key_hash, '') FROM tickets WHERE ticket = $1";
// The name of the run $1 becomes its owner's, the player whose key its
// ticket carries, when no one owns it yet.
inline constexpr const char* SQL_OWN_NAME =
    "UPDATE names SET owner_hash ="
    " (SELECT t.key_hash FROM runs r JOIN tickets t ON t.ticket = r.ticket WHERE r.id = $1)"
    " WHERE spelling = (SELECT name FROM runs WHERE id = $1) AND owner_hash IS NULL";
// The name of the run $1 when it is owned and its ticket does not carry
// the owner's key: another player took the name while the run waited.
inline constexpr const char* SQL_OWNED_BY_ANOTHER =
    "SELECT r.name FROM runs r JOIN names n ON n.spelling = r.name"
    " LEFT JOIN tickets t ON t.ticket = r.ticket"
    " WHERE r.id = $1 AND n.owner_hash IS NOT NULL"
    " AND (t.key_hash IS NULL OR t.key_hash <> n.owner_hash)";
// A row when the run $1 or its name is hidden.
inline constexpr const char* SQL_RUN_HIDDEN =
    "SELECT 1 FROM runs WHERE id = $1"
    " AND (hidden = 1 OR EXISTS (SELECT 1 FROM names WHERE spelling = runs.name AND hidden = 1))";
// The operator's: the run $1, or the name of skeleton $1, hidden ($2 = 1) or
// shown again ($2 = 0); a name's owner forgotten. Each gives the name.
inline constexpr const char* SQL_HIDE_RUN =
    "UPDATE runs SET hidden = $2 WHERE id = $1 RETURNING name";
inline constexpr const char* SQL_HIDE_NAME =
    "UPDATE names SET hidden = $2 WHERE skeleton = $1 RETURNING spelling";
inline constexpr const char* SQL_RELEASE_NAME =
    "UPDATE names SET owner_hash = NULL WHERE skeleton = $1 RETURNING spelling";
// The best of the name $1 found again from its runs in status $2 (listed),
// leaving out the hidden: its row is taken away, then its best unhidden
// run kept, if it has one and the name is not hidden.
inline constexpr const char* SQL_FORGET_BEST = "DELETE FROM best_runs WHERE name = $1";
inline constexpr const char* SQL_FIND_BEST =
    "INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
    " SELECT name, id, score, stage, frames, submitted FROM runs"
    " WHERE name = $1 AND status = $2 AND hidden = 0 AND slowed = 0"
    " AND NOT EXISTS (SELECT 1 FROM names WHERE spelling = $1 AND hidden = 1)"
    " ORDER BY score DESC, id LIMIT 1";
// For the step that brings the names: every name runs were sent under, in
// the order of its first run; and the runs of the name $1 put under $2.
inline constexpr const char* SQL_NAMES_OF_RUNS =
    "SELECT name FROM runs GROUP BY name ORDER BY MIN(id)";
inline constexpr const char* SQL_RENAME_RUNS = "UPDATE runs SET name = $2 WHERE name = $1";

// Whether the database answers.
inline constexpr const char* SQL_ANSWER = "SELECT 1";

// --- SQLite's own ----------------------------------------------------------

// The facts of the runs whose ids are in the JSON array $1: id, game, wall
// and paused seconds, slowed, and its name's attempts.
inline constexpr const char* SQLITE_RUN_FACTS =
    "SELECT runs.id, game_seconds, wall_seconds, paused_seconds, slowed,"
    " COALESCE(names.attempts, 0) FROM runs LEFT JOIN names ON names.spelling = runs.name"
    " WHERE runs.id IN (SELECT value FROM json_each($1))";

// Claims the oldest run in status $2 (queued) by turning it $1 (verifying).
inline constexpr const char* SQLITE_CLAIM_RUN =
    "UPDATE runs SET status = $1 WHERE id ="
    " (SELECT id FROM runs WHERE status = $2 ORDER BY id LIMIT 1)"
    " RETURNING id, demo, COALESCE(ticket, ''), submitted_ms";
// Turns every run in status $2 (verifying) to $1 (queued).
inline constexpr const char* SQLITE_REQUEUE = "UPDATE runs SET status = $1 WHERE status = $2";

// --- PostgreSQL's own ------------------------------------------------------

// As SQLITE_RUN_FACTS, the ids in the array $1 ('{1,2,3}').
inline constexpr const char* POSTGRES_RUN_FACTS =
    "SELECT runs.id, game_seconds, wall_seconds, paused_seconds, slowed,"
    " COALESCE(names.attempts, 0) FROM runs LEFT JOIN names ON names.spelling = runs.name"
    " WHERE runs.id = ANY($1::bigint[])";
// Two servers listing runs of one copy key at once take turns: the second
// finds the first's listed.
inline constexpr const char* POSTGRES_COPY_LOCK =
    "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))";

// One server at a time brings the schema up to date, under the advisory
// lock $1.
inline constexpr const char* POSTGRES_MIGRATION_LOCK = "SELECT pg_advisory_xact_lock($1)";
// The oldest run in status $1 (queued) that no other server holds, its row
// locked to the end of the transaction.
inline constexpr const char* POSTGRES_CLAIM_RUN =
    "SELECT id, demo, COALESCE(ticket, ''), submitted_ms FROM runs WHERE status = $1"
    " ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED";
// The names of skeletons $1 and spellings $2 (each list written one a line:
// no name holds a line's end), unless their skeletons have names.
inline constexpr const char* POSTGRES_ADD_NAMES =
    "INSERT INTO names (skeleton, spelling)"
    " SELECT * FROM unnest(string_to_array($1, E'\\n'), string_to_array($2, E'\\n'))"
    " ON CONFLICT DO NOTHING";
