// The board beside the picture: a server that replays every run it is sent
// and lists the best run of each name (docs/server.md). The page shows its
// best 20, each with "watch", which plays the run's replay from its link
// (share.js); when the program plays for the board (--board, which page.js
// passes for a live game), the page asks the board for each game's ticket
// and, after the game, offers "Submit to the board as NAME" in the result
// panel (page.js), with the name field. A line beside the picture says
// what the board makes of the game: for the board as NAME, waiting for its
// ticket (a game started before it comes is not for the board, and is said
// so as it starts), and the answer to a submission, for a while. A board
// that cannot be reached changes nothing in the game: the panel says
// "board offline", and the line that this game is not for the board.
//   window.RungsBoard.open(address)   shows the board at `address`
//   window.RungsBoard.ticketWanted()  the program wants a game's ticket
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
  // The latest second a game's clock may start at: the program's (tables.js).
  const latestClock = RungsTables.latestClockSeconds;

  const panel = document.getElementById('scores');
  const section = document.getElementById('board');
  const rows = document.getElementById('board-rows');
  const none = document.getElementById('board-none');
  const offline = document.getElementById('board-offline');
  const form = document.getElementById('board-submit');
  const nameField = document.getElementById('board-name');
  const sendButton = document.getElementById('board-send');
  const answer = document.getElementById('board-answer');
  const saidFor = 12; // seconds a submission's answer stays beside the picture

  let base = null; // the board's root, ending in "/"
  let wanted = false; // the program waits for a ticket
  let asking = false;
  let askAgain = null;
  let offered = null; // the run to submit: {ticket, demo}
  let ticketIn = false; // the program has this game's ticket (it takes it on the title)
  let forBoard = false; // the game under way is played for the board
  let unreachable = false; // the last ticket asked for did not come
  let playing = false; // the program plays for the board (it has asked for a ticket)

  // --- The line beside the picture.

  function nameShown() {
    const name = nameField.value.trim() || storedName();
    return name ? ' as ' + name : '';
  }

  // What the line says from what the board and the game are at now.
  function sayWhere() {
    if (!base || !playing) return;
    const scene = window.RungsPage.state().scene;
    let text;
    if (scene === 'title' || scene === 'instructions') {
      if (ticketIn) text = 'Playing for the board' + nameShown() + '.';
      else if (unreachable) text = 'The board cannot be reached: a game started now is not for it.';
      else text = 'Waiting for the board\'s ticket: a game started now is not for the board.';
    } else {
      text = forBoard ? 'For the board' + nameShown() + '.'
        : 'This game is not for the board: its ticket had not come when it started. The next one is.';
    }
    window.RungsPage.say('board', text);
  }

  // A game starts (on the ticket the program took, or on none), and ends.
  window.addEventListener('rungs-state', (event) => {
    if (!base) return;
    const { state, before } = event.detail;
    if (state.scene === 'playing' && before.scene !== 'playing' && before.scene !== 'over') {
      forBoard = ticketIn;
      ticketIn = false;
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

  // The board's JSON answer to `path` (relative to its root): {status, body}.
  // A board that cannot be reached, or that answers with something that is
  // not JSON, throws.
  async function request(path, options) {
    const response = await fetch(new URL(path, base), {
      cache: 'no-store',
      credentials: 'omit',
      signal: AbortSignal.timeout ? AbortSignal.timeout(waitAtMost) : undefined,
      ...options,
    });
    const body = await response.json();
    if (body === null || typeof body !== 'object') throw new Error('not a JSON object');
    return { status: response.status, body: body };
  }

  function isCount(value) {
    return Number.isSafeInteger(value) && value >= 0;
  }

  function sayOffline(off) {
    offline.hidden = !off;
  }

  function showPanel() {
    section.hidden = false;
    if (panel.hidden) {
      panel.hidden = false;
      window.dispatchEvent(new Event('resize'));
    }
  }

  // --- The best 20.

  async function read() {
    let rowsRead;
    try {
      const got = await request('api/scores?limit=' + rowsShown);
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
      sayOffline(true);
      return;
    }
    sayOffline(false);
    rows.replaceChildren();
    rowsRead.slice(0, rowsShown).forEach((row, index) => {
      const line = document.createElement('tr');
      // The player's own row, by the name the player submits under.
      if (row.name === storedName()) line.className = 'mine';
      for (const text of [index + 1, row.name, row.score, row.stage]) {
        const cell = document.createElement('td');
        cell.textContent = text;
        line.appendChild(cell);
      }
      const cell = document.createElement('td');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'watch';
      button.title = 'Watch the run of ' + row.name;
      button.addEventListener('click', () => {
        button.blur();
        watch(row.id, row);
      });
      cell.appendChild(button);
      const race = document.createElement('button');
      race.type = 'button';
      race.textContent = 'race';
      race.title = 'Race the run of ' + row.name;
      race.addEventListener('click', () => {
        race.blur();
        watch(row.id, row, true);
      });
      cell.appendChild(race);
      line.appendChild(cell);
      rows.appendChild(line);
    });
    none.hidden = rowsRead.length > 0;
  }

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

  // --- Tickets: one for each game the program plays for the board.

  async function askTicket() {
    if (!wanted || asking) return;
    asking = true;
    clearTimeout(askAgain);
    let ticket = null;
    try {
      const got = await request('api/tickets', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' }, // the board takes JSON alone
        body: '{}',
      });
      const { ticket: text, clock } = got.body;
      if (
        got.status === 201 && typeof text === 'string' && /^[0-9A-Za-z_-]{1,128}$/.test(text) &&
        isCount(clock) && clock <= latestClock
      ) {
        ticket = { text: text, clock: clock };
      }
    } catch (error) {
      // unreachable, or no board there: as a refusal
    }
    asking = false;
    if (!ticket) {
      sayOffline(true);
      unreachable = true;
      sayWhere();
      askAgain = setTimeout(askTicket, askAgainAfter);
      return;
    }
    wanted = false;
    unreachable = false;
    try {
      Module.ccall('rungs_board_ticket', null, ['string', 'number'], [ticket.text, ticket.clock]);
      ticketIn = true;
    } catch (error) {
      // the program has ended meanwhile
    }
    sayWhere();
  }

  function ticketWanted() {
    if (!base) return;
    wanted = true;
    playing = true;
    ticketIn = false;
    askTicket();
  }

  // --- A finished game, offered for the board.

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

  function offerRun(ticket, demo) {
    if (!base) return;
    offered = { ticket: ticket, demo: demo };
    if (!nameField.value) nameField.value = storedName();
    nameChanged();
    sendButton.disabled = false;
    answer.textContent = '';
    if (form.hidden) {
      form.hidden = false;
      window.dispatchEvent(new Event('resize'));
    }
  }

  function listedLine(run) {
    return 'Listed: score ' + run.score + ', stage ' + run.stage + ', rank ' + run.rank;
  }

  // The button says whom the run goes as.
  function nameChanged() {
    const name = nameField.value.trim();
    sendButton.textContent = 'Submit to the board' + (name ? ' as ' + name : '');
  }

  // A refusal in the player's words: what the board found, and what it means.
  function refusal(status, error) {
    const why = String(error || '');
    if (status === 409) return 'The board has this game\'s run already: its ticket was used.';
    if (status === 410) return 'Too late for the board: it takes a run within 6 hours of the game.';
    if (status === 403) return 'The board does not know this game\'s ticket any more.';
    if (status === 429) return 'The board is busy: submit again in a minute.';
    if (/name/.test(why) && !/^demo/.test(why)) return 'The board does not take that name: ' + why + '.';
    if (status === 422) return 'The board\'s replay did not take the run: ' + why + '.';
    return 'The board refused the run: ' + (why || 'it answered ' + status) + '.';
  }

  // The verdict on run `id`, once the board has replayed it: the line to show.
  async function verdict(id) {
    for (let asked = 0; asked < pollsAtMost; ++asked) {
      await new Promise((resolve) => setTimeout(resolve, pollEvery));
      let got;
      try {
        got = await request('api/runs/' + id);
      } catch (error) {
        continue; // asked again; the run waits on the board
      }
      if (got.body.status === 'listed') return listedLine(got.body);
      if (got.body.status === 'refused') return refusal(422, got.body.error);
      if (got.status !== 200) return String(got.body.error || 'The board lost the run.');
    }
    return 'The board has not replayed the run yet.';
  }

  async function submit(event) {
    event.preventDefault();
    if (!offered || sendButton.disabled) return;
    const name = nameField.value.trim();
    const length = Array.from(name).length;
    if (length < 1 || length > longestName) {
      tell('A name has 1 to ' + longestName + ' characters.');
      return;
    }
    storeName(name);
    sendButton.disabled = true;
    nameField.blur();
    Module.canvas.focus(); // the keys go to the game again
    tell('Sending…');
    const run = offered;
    let got;
    try {
      got = await request('api/runs', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ ticket: run.ticket, name: name, demo: run.demo }),
      });
    } catch (error) {
      sayOffline(true);
      // Kept in the page, to send again while the ticket lasts.
      tell('The board cannot be reached: the run is kept in this page until you leave it.' +
        ' Submit again when the board is back (within 6 hours of the game).');
      sendButton.disabled = false;
      return;
    }
    sayOffline(false);
    const body = got.body;
    if (got.status === 201) {
      tell(listedLine(body));
    } else if (got.status === 202 && isCount(body.id)) {
      tell('Waiting for the board to replay the run…');
      tell(await verdict(body.id));
    } else {
      tell(refusal(got.status, body.error));
      // A request the board did not take the ticket for can be mended (the
      // name, a moment's wait) and sent again.
      if (!('id' in body) && ![403, 409, 410].includes(got.status)) {
        sendButton.disabled = false;
        return;
      }
    }
    if (offered === run) {
      offered = null;
      form.hidden = true;
      window.dispatchEvent(new Event('resize'));
    }
    read();
  }

  // The name field's keys are the field's: the game (which hears the
  // window's keys) does not see them.
  for (const type of ['keydown', 'keyup', 'keypress']) {
    form.addEventListener(type, (event) => event.stopPropagation());
  }
  form.addEventListener('submit', submit);
  nameField.addEventListener('input', () => {
    nameChanged();
    sayWhere();
  });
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
    setInterval(read, readEvery);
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
      (isCount(run.stage) ? ', stage ' + run.stage : '') + date;
    line.hidden = false;
    window.RungsPage.say('board', line.textContent + '.');
  }

  return { open: open, ticketWanted: ticketWanted, offerRun: offerRun };
})();
