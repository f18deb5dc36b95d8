// The board beside the picture: a server that replays every run it is sent
// and lists the best run of each name (docs/server.md). The page shows its
// best 20 (or its slowed list), each with the name's attempts and the run's
// game time and "watch", which plays the run's replay from its link
// (share.js); under the list, one line says what the board proves.
//
// When the program plays for the board (--board, which page.js passes for a
// live game), a game is played under the player's name, given on the title
// and remembered in the browser beside the key the board gave for it: the
// name's key goes with every ticket and run of the name, so the name stays
// the player's. The program asks for a game's ticket as its instructions
// show (the ticket is asked for with the name and its key), reports the
// game's progress while it is played (sent at once, behind the frames, the
// newest replacing one not sent yet; the page itself reports the game as
// standing still while the page is hidden or without focus), and sends the
// run as the game ends (the result panel offers "Submit to the board as
// NAME" when the board could not take it then). A line beside
// the picture says what the board makes of the game: for the board as NAME,
// asking for its ticket (a game started before it comes is not for the
// board, and is said so as it starts), the name the board does not take,
// and the answer to a submission, for a while. A board that cannot be
// reached changes nothing in the game: the panel says "board offline", and
// the line that this game is not for the board.
//   window.RungsBoard.open(address)   shows the board at `address`
//   window.RungsBoard.playFor()       the program plays for it
//   window.RungsBoard.ticketWanted()  the program wants a game's ticket
//   window.RungsBoard.progress(ticket, demo, paused)  a report of a game
//   window.RungsBoard.offerRun(ticket, demo)  a game on `ticket` ended
// Every text from the board goes into the page as text, never as markup.
'use strict';

window.RungsBoard = (function () {
  const rowsShown = 20;
  const readEvery = 60 * 1000; // the board read again, milliseconds
  const askAgainAfter = 60 * 1000; // a ticket that did not come
  const pollEvery = 2000; // a run waiting for its replay
  const pollsAtMost = 150;
  const waitAtMost = 10 * 1000; // for any one answer
  const longestName = 16;
  const nameKey = 'rungs-board-name';
  const keysKey = 'rungs-board-keys'; // {board: {name: key}}
  // The latest second a game's clock may start at: the program's (tables.js).
  const latestClock = RungsTables.latestClockSeconds;

  const panel = document.getElementById('scores');
  const section = document.getElementById('board');
  const rows = document.getElementById('board-rows');
  const none = document.getElementById('board-none');
  const offline = document.getElementById('board-offline');
  const bestTab = document.getElementById('board-best');
  const slowedTab = document.getElementById('board-slowed');
  const nameForm = document.getElementById('board-player');
  const nameField = document.getElementById('board-name');
  const nameButton = document.getElementById('board-play');
  const form = document.getElementById('board-submit');
  const sendButton = document.getElementById('board-send');
  const answer = document.getElementById('board-answer');
  const saidFor = 12; // seconds a submission's answer stays beside the picture

  let base = null; // the board's root, ending in "/"
  let list = 'best'; // the list shown: 'best' or 'slowed'
  let wanted = false; // the program waits for a ticket
  let asking = false;
  let askAgain = null;
  let gamesStarted = 0; // games started since the page opened
  const tickets = new Map(); // the tickets the board gave: text -> {name, attempts}
  let offered = null; // the run to submit: {ticket, demo}
  let ticketIn = null; // the ticket handed to the program for the next game
  let playingOn = null; // the ticket of the game under way, or null
  let unreachable = false; // the last ticket asked for did not come
  let nameRefused = ''; // why the board does not take the name given
  let playing = false; // the program plays for the board (it has asked for a ticket)

  // --- The player's name and its key, kept in the browser.

  function storedName() {
    try {
      return localStorage.getItem(nameKey) || '';
    } catch (error) {
      return ''; // no storage: the field starts empty
    }
  }

  function storeName(name) {
    try {
      localStorage.setItem(nameKey, name);
    } catch (error) {
      // no storage: asked again next time
    }
  }

  // A name as the board compares it, near enough for the keys: "Ada" and
  // "ada" are one name there.
  function sameName(name) {
    return name.normalize('NFKC').toLowerCase();
  }

  let keysInPage = null; // the keys, where the browser keeps none

  function storedKeys() {
    if (keysInPage) return keysInPage;
    try {
      const keys = JSON.parse(localStorage.getItem(keysKey) || '{}');
      return keys && typeof keys === 'object' ? keys : {};
    } catch (error) {
      return {};
    }
  }

  // The name's key as kept: {key, owned}, `owned` once a run of the name
  // was listed on a ticket that gave it (the board then gives no other);
  // null when none is kept.
  function keptKey(name) {
    const kept = (storedKeys()[base] || {})[sameName(name)];
    return kept && typeof kept.key === 'string' ? kept : null;
  }

  function keyOf(name) {
    const kept = keptKey(name);
    return kept ? kept.key : '';
  }

  // A key the board gives with a ticket replaces the one kept: the name has
  // no owner then. The key that owns the name is the one given with the
  // ticket of its first listed run, which may be an older one than the
  // newest (two games, the first listed last).
  function keepKey(name, key, owned) {
    const keys = storedKeys();
    if (!keys[base] || typeof keys[base] !== 'object') keys[base] = {};
    keys[base][sameName(name)] = { key: key, owned: owned };
    try {
      localStorage.setItem(keysKey, JSON.stringify(keys));
    } catch (error) {
      // no storage: the key lasts as long as the page
      keysInPage = keys;
    }
  }

  // --- The line beside the picture, and the name field on the title.

  function minutes(seconds) {
    const whole = Math.round(seconds);
    return Math.floor(whole / 60) + ':' + String(whole % 60).padStart(2, '0');
  }

  function attemptsSaid(ticket) {
    const held = tickets.get(ticket);
    return held && isCount(held.attempts) ? ' (attempt ' + held.attempts + ')' : '';
  }

  // What the line says from what the board and the game are at now.
  function sayWhere() {
    if (!base || !playing) return;
    const scene = window.RungsPage.state().scene;
    const name = storedName();
    const before = scene === 'title' || scene === 'instructions';
    let text;
    if (before) {
      if (ticketIn) text = 'Playing for the board as ' + name + attemptsSaid(ticketIn) + '.';
      else if (unreachable || !offline.hidden) {
        text = 'The board cannot be reached: a game started now is not for it.';
      } else if (!name) text = 'A name is needed to play for the board: give yours below.';
      else if (nameRefused) text = nameRefused;
      else if (asking || (wanted && scene === 'instructions')) {
        text = 'Playing for the board as ' + name + ': asking the board for a ticket…';
      } else {
        text = 'Playing for the board as ' + name + ': its ticket is asked for as the game starts.';
      }
    } else if (playingOn) {
      text = 'For the board as ' + tickets.get(playingOn).name + '.';
    } else {
      text = 'This game is not for the board: its ticket had not come when it started.' +
        ' The next one is.';
    }
    window.RungsPage.say('board', text);
    // The name is given on the title, or whenever the board wants another.
    const field = before && (scene === 'title' || !name || nameRefused !== '');
    if (field && nameForm.hidden && !nameField.value) nameField.value = name;
    showPart(nameForm, field);
    nameChanged();
  }

  function showPart(part, shown) {
    if (part.hidden === !shown) return;
    part.hidden = !shown;
    window.dispatchEvent(new Event('resize'));
  }

  // A game starts (on the ticket the program took, or on none), and ends.
  window.addEventListener('rungs-state', (event) => {
    if (!base) return;
    const { state, before } = event.detail;
    if (state.scene === 'playing' && before.scene !== 'playing' && before.scene !== 'over') {
      ++gamesStarted;
      playingOn = ticketIn || playingOn;
      ticketIn = null;
    }
    if (state.scene !== before.scene && state.scene === 'title') {
      playingOn = null;
      lastReport = null;
    }
    sayWhere();
  });

  // The answer to a submission, beside the picture for a while and in the
  // board's panel.
  function tell(text) {
    answer.textContent = text;
    window.RungsPage.say('note', text, saidFor);
  }

  // --- Talking to the board.

  function post(path, body) {
    return fetch(new URL(path, base), {
      method: 'POST',
      cache: 'no-store',
      credentials: 'omit',
      signal: AbortSignal.timeout ? AbortSignal.timeout(waitAtMost) : undefined,
      headers: { 'Content-Type': 'application/json' }, // the board takes JSON alone
      body: JSON.stringify(body),
    });
  }

  // The board's JSON answer to `path` (relative to its root): {status, body}.
  // A board that cannot be reached, or that answers with something that is
  // not JSON, throws.
  async function request(path, body) {
    const response = body
      ? await post(path, body)
      : await fetch(new URL(path, base), {
        cache: 'no-store',
        credentials: 'omit',
        signal: AbortSignal.timeout ? AbortSignal.timeout(waitAtMost) : undefined,
      });
    const got = await response.json();
    if (got === null || typeof got !== 'object') throw new Error('not a JSON object');
    return { status: response.status, body: got };
  }

  function isCount(value) {
    return Number.isSafeInteger(value) && value >= 0;
  }

  function isSeconds(value) {
    return typeof value === 'number' && Number.isFinite(value) && value >= 0;
  }

  function sayOffline(off) {
    if (offline.hidden === !off) return;
    offline.hidden = !off;
    sayWhere();
  }

  function showPanel() {
    section.hidden = false;
    if (panel.hidden) {
      panel.hidden = false;
      window.dispatchEvent(new Event('resize'));
    }
  }

  // --- The best 20, or the slowed list: a run whose frames came slower
  // than the game's 60 a second is listed there, never among the others.

  function cell(line, text, title) {
    const td = document.createElement('td');
    td.textContent = text;
    if (title) td.title = title;
    line.appendChild(td);
  }

  // The run's time: the game's, and on hover the wall clock's and the pauses'.
  function timeTitle(row) {
    if (!isSeconds(row.game_seconds)) return '';
    let title = 'game time ' + minutes(row.game_seconds);
    if (isSeconds(row.wall_seconds)) title += ', played in ' + minutes(row.wall_seconds);
    if (isSeconds(row.paused_seconds) && row.paused_seconds > 0) {
      title += ' (' + minutes(row.paused_seconds) + ' of it paused)';
    }
    return title;
  }

  async function read() {
    const asked = list;
    let rowsRead;
    try {
      const got = await request('api/scores?limit=' + rowsShown +
        (asked === 'slowed' ? '&list=slowed' : ''));
      rowsRead = got.body.scores;
      if (got.status !== 200 || !Array.isArray(rowsRead)) throw new Error('not the board');
      for (const row of rowsRead) {
        if (
          !row || !isCount(row.id) || typeof row.name !== 'string' ||
          !isCount(row.score) || !isCount(row.stage)
        ) {
          throw new Error('not a row of the board');
        }
      }
    } catch (error) {
      if (asked === list) sayOffline(true);
      return;
    }
    if (asked !== list) return; // the other list was chosen meanwhile
    sayOffline(false);
    rows.replaceChildren();
    const mine = sameName(storedName());
    rowsRead.slice(0, rowsShown).forEach((row, index) => {
      const line = document.createElement('tr');
      // The player's own row, by the name the player plays under.
      if (mine && sameName(row.name) === mine) line.className = 'mine';
      cell(line, index + 1);
      cell(line, row.name);
      cell(line, row.score);
      cell(line, row.stage);
      cell(line, isCount(row.attempts) ? row.attempts : '', 'attempts of ' + row.name);
      cell(line, isSeconds(row.game_seconds) ? minutes(row.game_seconds) : '', timeTitle(row));
      const td = document.createElement('td');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'watch';
      button.title = 'Watch the run of ' + row.name;
      button.addEventListener('click', () => {
        button.blur();
        watch(row.id, row);
      });
      td.appendChild(button);
      const race = document.createElement('button');
      race.type = 'button';
      race.textContent = 'race';
      race.title = 'Race the run of ' + row.name;
      race.addEventListener('click', () => {
        race.blur();
        watch(row.id, row, true);
      });
      td.appendChild(race);
      line.appendChild(td);
      rows.appendChild(line);
    });
    none.textContent = list === 'slowed' ? 'No slowed runs.' : 'No runs listed yet.';
    none.hidden = rowsRead.length > 0;
  }

  function choose(chosen) {
    if (list === chosen) return;
    list = chosen;
    bestTab.setAttribute('aria-pressed', String(list === 'best'));
    slowedTab.setAttribute('aria-pressed', String(list === 'slowed'));
    rows.replaceChildren();
    none.hidden = true;
    read();
  }
  bestTab.addEventListener('click', () => {
    bestTab.blur();
    choose('best');
  });
  slowedTab.addEventListener('click', () => {
    slowedTab.blur();
    choose('slowed');
  });

  // A listed run played from its link, as a shared run plays, in the page
  // or full screen as now (the question is not asked again); raced, a game
  // against its ghost (#ghost=). The board's own address stays in the
  // link's query when the page was given one.
  async function watch(id, row, race = false) {
    let link;
    try {
      const response = await fetch(new URL('api/runs/' + id + '/demo', base), {
        cache: 'no-store',
        credentials: 'omit',
      });
      if (!response.ok) throw new Error(response.status);
      link = await RungsShare.makeRunLink(new Uint8Array(await response.arrayBuffer()));
    } catch (error) {
      answer.textContent = 'The run\'s replay could not be fetched.';
      return;
    }
    const query = new URLSearchParams(location.search);
    const kept = new URLSearchParams();
    kept.set(document.fullscreenElement ? 'fullscreen' : 'windowed', '');
    if (query.has('board')) kept.set('board', query.get('board'));
    if (!race) kept.set('board-run', String(id)); // whose run it is, told beside the picture
    const [page, run] = link.split('#');
    location.assign(page + '?' + kept + '#' + (race ? run.replace('run=', 'ghost=') : run));
  }

  // --- Tickets: one for each game the program plays for the board, asked
  // for under the player's name with the name's key. Each ticket is an
  // attempt of its name.

  // Why the board did not give a ticket for `name`, in the player's words,
  // when the name is what to mend; '' otherwise.
  function nameRefusal(status, error, name) {
    const why = String(error || '');
    if (status === 403) {
      return 'The name ' + name + ' belongs to another player on this board: choose another.';
    }
    if (status === 400 || status === 422) {
      return 'The board does not take the name ' + name + (why ? ': ' + why : '') + '.';
    }
    return '';
  }

  async function askTicket() {
    if (!wanted || asking) return;
    const name = storedName();
    if (!name || nameRefused) {
      sayWhere(); // the title asks for a name
      return;
    }
    asking = true;
    clearTimeout(askAgain);
    sayWhere();
    // The run of the game before is sent first: a new ticket of the name
    // would end the ticket the run is sent on.
    await runSent();
    const gamesThen = gamesStarted;
    const key = keyOf(name);
    let ticket = null;
    let refused = '';
    try {
      const got = await request('api/tickets', key ? { name: name, key: key } : { name: name });
      const { ticket: text, clock, attempts, key: given } = got.body;
      if (
        got.status === 201 && typeof text === 'string' && /^[0-9A-Za-z_-]{1,128}$/.test(text) &&
        isCount(clock) && clock <= latestClock
      ) {
        ticket = { text: text, clock: clock, name: name, attempts: attempts, key: '' };
        if (typeof given === 'string' && /^[0-9a-f]{32}$/.test(given)) {
          ticket.key = given;
          keepKey(name, given, false);
        }
      } else {
        refused = nameRefusal(got.status, got.body.error, name);
      }
    } catch (error) {
      // unreachable, or no board there: as a refusal
    }
    asking = false;
    if (refused) {
      nameRefused = refused;
      sayWhere();
      return; // asked again once the player gives a name
    }
    if (!ticket) {
      sayOffline(true);
      unreachable = true;
      sayWhere();
      askAgain = setTimeout(askAgainLater, askAgainAfter);
      return;
    }
    unreachable = false;
    sayOffline(false);
    tickets.set(ticket.text, { name: ticket.name, attempts: ticket.attempts, key: ticket.key });
    // A game that started while the ticket was on its way is not for the
    // board; the ticket stays unused (an attempt abandoned).
    if (gamesStarted !== gamesThen && window.RungsPage.state().scene !== 'title') {
      sayWhere();
      return;
    }
    wanted = false;
    try {
      Module.ccall('rungs_board_ticket', null, ['string', 'number'], [ticket.text, ticket.clock]);
      ticketIn = ticket.text;
    } catch (error) {
      // the program has ended meanwhile
    }
    sayWhere();
  }

  // Asked again a while after a ticket did not come, while no game is
  // under way (a ticket is for the next game from its instructions).
  function askAgainLater() {
    const scene = window.RungsPage.state().scene;
    if (scene === 'title' || scene === 'instructions') askTicket();
    else askAgain = setTimeout(askAgainLater, askAgainAfter);
  }

  function ticketWanted() {
    if (!base) return;
    wanted = true;
    playing = true;
    ticketIn = null;
    askTicket();
  }

  // The program plays for the board: the title says as whom, or asks for a
  // name.
  function playFor() {
    if (!base) return;
    playing = true;
    sayWhere();
  }

  // The name field on the title: the name is kept once given (Enter, or the
  // button), and a ticket the program waits for is asked for under it.
  function nameChanged() {
    const name = nameField.value.trim();
    const kept = name === storedName() && !nameRefused;
    nameButton.textContent = !name ? 'Play as…' : kept ? 'Playing as ' + name : 'Play as ' + name;
    nameButton.disabled = !name || kept;
  }

  function giveName(event) {
    event.preventDefault();
    const name = nameField.value.trim();
    const length = Array.from(name).length;
    if (length < 1 || length > longestName) {
      window.RungsPage.say('note', 'A name has 1 to ' + longestName + ' characters.', saidFor);
      return;
    }
    nameField.blur();
    Module.canvas.focus(); // the keys go to the game again
    const changed = name !== storedName();
    storeName(name);
    if (!changed && !nameRefused) return sayWhere();
    nameRefused = '';
    // A ticket asked for under the name before is left (it stays an
    // attempt of that name); the game's ticket is asked for under this one.
    if (ticketIn && window.RungsPage.state().scene === 'title') {
      ticketIn = null;
      wanted = true;
    }
    if (wanted) askTicket();
    sayWhere();
    read(); // the player's own row
  }

  // --- The progress of a game under way: each report goes to the board at
  // once, one at a time; a report that comes while another is on its way
  // waits, replaced by a newer one; none is sent again.

  let reportGoing = false;
  let reportNext = null; // {ticket, demo, paused}
  let lastReport = null; // the program's last report of the game under way
  let standingStill = false; // reported as standing still by the page
  let focused = true; // the window has the keys
  let whenSent = []; // what waits for the reports to be sent

  function report(ticket, demo, paused) {
    reportNext = { ticket: ticket, demo: demo, paused: paused };
    if (!reportGoing) sendReports();
  }

  async function sendReports() {
    reportGoing = true;
    while (reportNext) {
      const going = reportNext;
      reportNext = null;
      try {
        const response = await post('api/progress', going);
        await response.arrayBuffer(); // read whole, or the connection stays
      } catch (error) {
        // lost: the board has the reports before and after it
      }
    }
    reportGoing = false;
    for (const resolve of whenSent.splice(0)) resolve();
  }

  // The program's report: the demo so far, and whether the game is paused.
  function progress(ticket, demo, paused) {
    if (!base || !tickets.has(ticket)) return;
    // The first report is made as the game starts on its ticket, before
    // the page hears that the game is under way.
    const scene = window.RungsPage.state().scene;
    if (scene === 'title' || scene === 'instructions') playingOn = ticket;
    lastReport = { ticket: ticket, demo: demo };
    standingStill = false;
    report(ticket, demo, paused);
  }

  // A page that is hidden draws no frames, and one without focus stands
  // still: the board is told so at once (the program's next frame may be a
  // while off), with the demo the board has already, and again as the game
  // goes on.
  function stillChanged(event) {
    if (event.type === 'blur' || event.type === 'focus') focused = event.type === 'focus';
    if (!lastReport || !playingOn || lastReport.ticket !== playingOn) return;
    const still = document.hidden || !focused;
    if (still === standingStill) return;
    standingStill = still;
    report(lastReport.ticket, lastReport.demo, still || window.RungsPage.state().paused);
  }
  document.addEventListener('visibilitychange', stillChanged);
  window.addEventListener('blur', stillChanged);
  window.addEventListener('focus', stillChanged);

  // Resolves once no report waits: a run goes to the board after its game's
  // last report (waitAtMost at most).
  function reportsSent() {
    if (!reportGoing) return Promise.resolve();
    return Promise.race([
      new Promise((resolve) => whenSent.push(resolve)),
      new Promise((resolve) => setTimeout(resolve, waitAtMost)),
    ]);
  }

  // --- A finished game, offered for the board under its ticket's name.

  // The run goes to the board as the game ends (a later ticket of the name
  // would end this one's): the result panel offers to send it again only
  // when the board could not take it then.
  function offerRun(ticket, demo) {
    if (!base || !tickets.has(ticket)) return;
    offered = { ticket: ticket, demo: demo, name: tickets.get(ticket).name };
    sendButton.textContent = 'Submit to the board as ' + offered.name;
    answer.textContent = '';
    showPart(form, false);
    send();
  }

  // A run of `ticket` is listed: the name is owned, by the key its ticket
  // gave if none owned it before.
  function listed(ticket) {
    const held = tickets.get(ticket);
    const kept = keptKey(held.name);
    if (kept && kept.owned) return;
    if (held.key) keepKey(held.name, held.key, true);
    else if (kept) keepKey(held.name, kept.key, true);
  }

  function listedLine(run) {
    const attempts = isCount(run.attempts) ? ' (attempt ' + run.attempts + ')' : '';
    if (run.slowed === true) {
      return 'Listed as slowed: score ' + run.score + ', stage ' + run.stage + ', rank ' +
        run.rank + ' among the slowed runs' + attempts +
        '; its frames came slower than the game\'s 60 a second.';
    }
    return 'Listed: score ' + run.score + ', stage ' + run.stage + ', rank ' + run.rank +
      attempts;
  }

  // A refusal in the player's words: what the board found, and what it means.
  function refusal(status, error, name) {
    const why = String(error || '');
    if (status === 409 && /replaced/.test(why)) {
      return 'The board did not take the run: a later ticket of ' + name + ' replaced its ticket.';
    }
    if (status === 409) return 'The board has this game\'s run already: its ticket was used.';
    if (status === 410) return 'Too late for the board: ' + (why || 'the ticket has expired') + '.';
    if (status === 403 && /belongs/.test(why)) {
      return 'The name ' + name + ' belongs to another player on this board.';
    }
    if (status === 403) return 'The board does not know this game\'s ticket any more.';
    if (status === 429) return 'The board is busy: submit again in a minute.';
    if (/name/.test(why) && !/^demo/.test(why)) return 'The board does not take that name: ' + why + '.';
    if (status === 422) return 'The board\'s replay did not take the run: ' + why + '.';
    return 'The board refused the run: ' + (why || 'it answered ' + status) + '.';
  }

  // The verdict on run `id`, once the board has replayed it: the line to show.
  async function verdict(id, ticket, name) {
    for (let asked = 0; asked < pollsAtMost; ++asked) {
      await new Promise((resolve) => setTimeout(resolve, pollEvery));
      let got;
      try {
        got = await request('api/runs/' + id);
      } catch (error) {
        continue; // asked again; the run waits on the board
      }
      if (got.body.status === 'listed') {
        listed(ticket);
        return listedLine(got.body);
      }
      if (got.body.status === 'refused') return refusal(422, got.body.error, name);
      if (got.status !== 200) return String(got.body.error || 'The board lost the run.');
    }
    return 'The board has not replayed the run yet.';
  }

  function submit(event) {
    event.preventDefault();
    if (!offered || sendButton.disabled) return;
    Module.canvas.focus(); // the keys go to the game again
    send();
  }

  // Offered again, to send when the board can take it.
  function sendAgainLater() {
    sendButton.disabled = false;
    showPart(form, true);
  }

  // Until the board has answered the run being sent (or could not be
  // reached): the next ticket waits for it, at most waitAtMost.
  let runGoing = null;
  function runSent() {
    if (!runGoing) return Promise.resolve();
    return Promise.race([runGoing, new Promise((resolve) => setTimeout(resolve, waitAtMost))]);
  }

  async function send() {
    let answered;
    const going = new Promise((resolve) => { answered = resolve; });
    runGoing = going;
    const done = () => {
      answered();
      if (runGoing === going) runGoing = null;
    };
    try {
      await sendRun(done);
    } finally {
      done();
    }
  }

  // Sends the run offered; `answered` is called once the board has answered
  // it (its ticket is then used) or could not be reached.
  async function sendRun(answered) {
    const run = offered;
    sendButton.disabled = true;
    tell('Sending…');
    await reportsSent(); // the game's last report first
    const key = keyOf(run.name);
    const body = { ticket: run.ticket, name: run.name, demo: run.demo };
    if (key) body.key = key;
    let got;
    try {
      got = await request('api/runs', body);
    } catch (error) {
      answered();
      sayOffline(true);
      // Kept in the page, to send again while the ticket lasts.
      tell('The board cannot be reached: the run is kept in this page until you leave it.' +
        ' Submit it again when the board is back (within 2 hours of the game\'s ticket).');
      sendAgainLater();
      return;
    }
    answered();
    sayOffline(false);
    const answer = got.body;
    if (got.status === 201) {
      listed(run.ticket);
      tell(listedLine(answer));
    } else if (got.status === 202 && isCount(answer.id)) {
      tell('Waiting for the board to replay the run…');
      tell(await verdict(answer.id, run.ticket, run.name));
    } else {
      tell(refusal(got.status, answer.error, run.name));
      // A request the board did not take the ticket for can be sent again
      // after a moment's wait.
      if (!('id' in answer) && ![403, 409, 410, 422].includes(got.status)) {
        sendAgainLater();
        return;
      }
    }
    if (offered === run) {
      offered = null;
      showPart(form, false);
    }
    read();
  }

  // The name field's keys are the field's: the game (which hears the
  // window's keys) does not see them.
  for (const part of [form, nameForm]) {
    for (const type of ['keydown', 'keyup', 'keypress']) {
      part.addEventListener(type, (event) => event.stopPropagation());
    }
  }
  form.addEventListener('submit', submit);
  nameForm.addEventListener('submit', giveName);
  nameField.addEventListener('input', nameChanged);
  nameField.maxLength = longestName;

  // Shows the board at `address` (its root, http:// or https://), read now
  // and every minute.
  function open(address) {
    let url;
    try {
      url = new URL(address);
    } catch (error) {
      return;
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
    if (!url.pathname.endsWith('/')) url.pathname += '/';
    url.search = '';
    url.hash = '';
    base = url.href;
    showPanel();
    read();
    setInterval(() => {
      if (!document.hidden) read();
    }, readEvery);
    const run = new URLSearchParams(location.search).get('board-run');
    if (run && /^[0-9]{1,15}$/.test(run)) whose(run);
  }

  // A listed run watched from the board: its name, score and date beside
  // the picture, as the board has them.
  async function whose(id) {
    let run;
    try {
      run = (await request('api/runs/' + id)).body;
      if (typeof run.name !== 'string' || !isCount(run.score)) return;
    } catch (error) {
      return;
    }
    const date = typeof run.date === 'string' ? ' on ' + run.date.slice(0, 10) : '';
    const line = document.getElementById('viewer-whose');
    line.textContent = 'The run of ' + run.name + ': score ' + run.score +
      (isCount(run.stage) ? ', stage ' + run.stage : '') + date +
      (run.slowed === true ? ' (slowed)' : '');
    line.hidden = false;
    window.RungsPage.say('board', line.textContent + '.');
  }

  return {
    open: open,
    playFor: playFor,
    ticketWanted: ticketWanted,
    progress: progress,
    offerRun: offerRun,
  };
})();
