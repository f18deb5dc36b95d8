// The page around the game: it turns the address's query into the program's
// options, fetches a demo into the program's in-memory files, asks the
// start-up question, owns full screen (a browser grants it only inside a
// click or key press), shows what the program writes to stderr, keeps the
// saved scores in the browser's storage and shows them beside the picture
// with the board's (board.js), and tells when the run is over. What it
// shares with the program is the program's: the tables the build wrote from
// its source (tables.js), and what it asks the program itself (the picture's
// place, the saved scores' table).
//   window.rungsDone        true once the run has ended
//   window.rungsExitStatus  the status the desktop program would exit with
//   window.rungsTrace()     the trace (?trace) as text, once the run has ended
//   window.rungsGhostTrace()  the ghost's figure on each frame (?ghost-trace,
//                           as --ghost-trace writes it), once the run has ended
//   window.rungsFrames      the frames run so far (with a window: shown)
//   window.rungsFirstFrameTime  milliseconds from opening the page to the
//                           first frame
//   window.rungsRunLink     the link of the run that ended last (share.js)
//   window.rungsFrame()     the frame on show, from 0 (viewer.js)
//   window.RungsPage        what the page's other scripts share (below)
'use strict';

(function () {
  const query = new URLSearchParams(location.search);
  const headless = query.has('headless') || query.has('timedemo');
  const canvas = document.getElementById('canvas');
  const messages = document.getElementById('messages');
  const output = document.getElementById('output');
  const soundLine = document.getElementById('sound-line');
  const question = document.getElementById('question');
  const recordLine = document.getElementById('record-line');
  const saveDemo = document.getElementById('save-demo');
  const fullScreenButton = document.getElementById('full-screen');
  const scoresPanel = document.getElementById('scores');
  const scoreRows = document.getElementById('score-rows');
  const noScores = document.getElementById('no-scores');

  // Files the program writes for the page, in its in-memory file system.
  const tracePath = 'trace.jsonl';
  const recordPath = 'recording.demo';
  // The program's folder for the saved scores: scores.txt and replays/.
  const scoresFolder = RungsTables.scoresFolder;

  window.rungsDone = false;
  window.rungsExitStatus = null;
  window.rungsTrace = () => null;

  // What the program writes to stdout (the help, the version, a timed demo's
  // speed), shown under the picture.
  function show(line) {
    console.log(line);
    output.hidden = false;
    output.textContent += line + '\n';
  }

  // What the program writes to stderr: its complaints, in the desktop's words.
  function complain(line) {
    console.error(line);
    messages.hidden = false;
    messages.textContent += line + '\n';
  }

  // --- Full screen: the whole page, so the line under the picture stays.

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  function isFullScreenKey(event) {
    return event.key === 'F11' || (event.key === 'Enter' && event.altKey);
  }

  // Caught before the game sees them, as the desktop's window does.
  window.addEventListener(
    'keydown',
    (event) => {
      if (!isFullScreenKey(event)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (!event.repeat) toggleFullScreen();
    },
    true,
  );
  window.addEventListener(
    'keyup',
    (event) => {
      if (!isFullScreenKey(event)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    },
    true,
  );
  fullScreenButton.addEventListener('click', () => {
    fullScreenButton.blur(); // keys go to the game, not to the button
    toggleFullScreen();
  });

  // The picture's area changes size with the line under it and with full
  // screen; the picture is fitted to it again (fitPicture, below).
  function layoutChanged() {
    window.dispatchEvent(new Event('resize'));
  }
  document.addEventListener('fullscreenchange', layoutChanged);

  // --- The picture's size: the canvas holds the game's 832 x 624 pixels
  // on any screen (a frame costs the same everywhere), and the browser
  // scales it to the largest size that fits the stage, by the program's
  // rule (PageLetterboxRect in src/platform/sdl/letterbox.cpp), which the
  // page asks it for: in whole pixels of the display, centred, sharp (each
  // pixel of the game a square of the display's) where that size is a whole
  // factor, smooth otherwise; with the whole scale setting, the largest
  // whole factor that fits (on a screen too small for the picture, the
  // largest fit: the page does not crop it). Until the program is there,
  // the canvas fills the stage as the style sheet has it.

  const stageElement = document.getElementById('stage');
  let wholeScale = false;
  let programReady = false;

  // Where the picture goes in a stage of `width` x `height` display pixels:
  // the rectangle {x, y, w, h}, in display pixels, and whether it is sharp.
  function pictureBox(width, height, whole) {
    return JSON.parse(
      Module.ccall('rungs_picture_box', 'string', ['number', 'number', 'number'], [
        width,
        height,
        whole ? 1 : 0,
      ]),
    );
  }

  function fitPicture() {
    if (!programReady) return;
    const ratio = window.devicePixelRatio || 1;
    const room = stageElement.getBoundingClientRect();
    // The stage's edges on the display's pixels (the canvas is placed from
    // there, so that its own edges fall on them too).
    const left = Math.round(room.left * ratio);
    const top = Math.round(room.top * ratio);
    const width = Math.round(room.right * ratio) - left;
    const height = Math.round(room.bottom * ratio) - top;
    if (width <= 0 || height <= 0) return;
    const box = pictureBox(width, height, wholeScale);
    const style = canvas.style;
    style.left = (left + box.x) / ratio - room.left + 'px';
    style.top = (top + box.y) / ratio - room.top + 'px';
    style.width = box.w / ratio + 'px';
    style.height = box.h / ratio + 'px';
    canvas.classList.toggle('sharp', box.sharp);
  }

  // Laid out again whenever the stage's room or the display's pixels change:
  // a resize, a turn of the device, the phone's browser bars, full screen,
  // and the lines and panels around the stage coming and going.
  for (const type of ['resize', 'orientationchange', 'fullscreenchange']) {
    (type === 'fullscreenchange' ? document : window).addEventListener(type, fitPicture);
  }
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fitPicture);
  if (window.ResizeObserver) new ResizeObserver(fitPicture).observe(stageElement);
  fitPicture();

  // The program tells the rule as it starts and when the player changes it.
  function wholeScaleChanged(whole) {
    wholeScale = whole;
    fitPicture();
  }

  // --- Sound starts with the first key press or click.
  //
  // Opening the browser's sound output costs the page's thread a while
  // (some 60 ms in Chromium), and no sound plays before a key press or a
  // click anyway: so it is opened after the first frame, and the program's
  // start does not wait for it. The program's sound device (SDL's) opens as
  // the program starts, asking Module.SDL2.audioContext for its rate and for
  // the node that asks it for samples: until the output is open it gets a
  // stand-in of the page's rate (set by the build) whose node nobody runs,
  // so the mixer stands still as it does in a browser that has not let the
  // sound start yet; then a real node of the same kind takes over. The
  // output runs at the page's rate, so the sounds are used as they are
  // decoded; the browser converts for the speakers.

  const soundRate = @RUNGS_WEB_SOUND_RATE@;
  const Context = window.AudioContext || window.webkitAudioContext;
  const soundWanted = !headless && Boolean(Context);
  let audioContext = null;
  let gestured = false; // a key press or click came before the output opened

  const laterNode = { onaudioprocess: null, connect() {}, disconnect() {} };
  let laterNodeWanted = null; // the program's arguments to createScriptProcessor
  const laterContext = {
    sampleRate: soundRate,
    destination: null,
    createScriptProcessor(...wanted) {
      laterNodeWanted = wanted;
      return laterNode;
    },
    close: () => Promise.resolve(),
  };

  function soundRuns() {
    if (audioContext && audioContext.state === 'running') {
      soundLine.hidden = true;
      layoutChanged();
    }
  }
  function startSound() {
    gestured = true;
    if (audioContext && audioContext.state !== 'running') audioContext.resume().then(soundRuns);
  }

  // As the program loads: the stand-in, and the line that tells how sound
  // starts (shown now, so that the first frame's layout is the last).
  function prepareSound() {
    if (!soundWanted) return;
    Module.SDL2 = { audioContext: laterContext };
    for (const type of ['keydown', 'mousedown', 'pointerdown', 'touchend']) {
      document.addEventListener(type, startSound, true);
    }
    soundLine.hidden = false;
    layoutChanged();
  }

  // After the first frame: the real output, if the program's device is still
  // waiting for it (it may have failed to open, or the run ended).
  function openSound() {
    const sdl = Module.SDL2;
    if (!sdl || sdl.audioContext !== laterContext || !sdl.audio ||
        sdl.audio.scriptProcessorNode !== laterNode || !laterNodeWanted) {
      return;
    }
    try {
      audioContext = new Context({ sampleRate: soundRate });
    } catch (error) {
      audioContext = null;
    }
    if (!audioContext || audioContext.sampleRate !== soundRate) {
      // The program's samples are at the page's rate: at another they would
      // play at another pitch.
      if (audioContext) audioContext.close();
      audioContext = null;
      soundLine.textContent = 'This browser does not play the game\'s sound.';
      return;
    }
    const node = audioContext.createScriptProcessor(...laterNodeWanted);
    node.onaudioprocess = laterNode.onaudioprocess;
    sdl.audioContext = audioContext;
    sdl.audio.scriptProcessorNode = node;
    node.connect(audioContext.destination);
    audioContext.addEventListener('statechange', soundRuns);
    if (gestured) startSound();
    soundRuns();
  }

  function openSoundAfterFirstFrame() {
    if (!soundWanted) return;
    (function look() {
      if (window.rungsFrames) setTimeout(openSound, 0);
      else if (!window.rungsDone) requestAnimationFrame(look);
    })();
  }

  // --- The saved scores: the program keeps them in a folder of its
  // in-memory files, which the page fills from the browser's storage
  // (IndexedDB) before the program starts and copies back after each save.
  // A run that does not use them (headless, a timed demo) leaves them alone.

  // The settings (settings.ini) are kept in the same folder.
  const keepsScores =
    !headless ||
    query.has('watch') ||
    query.has('scores') ||
    query.has('forget-scores') ||
    query.has('reset-settings');
  let storage = Promise.resolve(); // the storage's work, one piece after another
  let storageWorks = true;
  // A tab that saved tells the page's other tabs, which take the folder from
  // the storage again (the program reads the table again before it saves).
  const otherTabs = 'BroadcastChannel' in window ? new BroadcastChannel('rungs-scores') : null;

  function storageRefused(error) {
    storageWorks = false;
    const why = (error && (error.message || error.name)) || String(error);
    complain('rungs: the scores are not saved: the browser\'s storage refused them (' + why + ')');
  }

  // Fills the folder from the storage (populate) or copies it there; the
  // next piece of work waits for this one.
  function sync(populate) {
    storage = storage.then(
      () =>
        new Promise((resolve) => {
          if (!storageWorks) return resolve(false);
          try {
            Module.FS.syncfs(populate, (error) => {
              if (error) storageRefused(error);
              resolve(!error);
            });
          } catch (error) {
            storageRefused(error);
            resolve(false);
          }
        }),
    );
    return storage;
  }

  // The folder is filled from the storage while rungs.wasm compiles and
  // rungs.data comes: the in-memory files are there once the program's
  // script has run.
  async function openScores() {
    await programScript;
    const FS = Module.FS;
    try {
      if (!window.indexedDB) throw new Error('this browser has no IndexedDB');
      FS.mkdirTree(scoresFolder);
      FS.mount(FS.filesystems.IDBFS, {}, scoresFolder);
    } catch (error) {
      storageRefused(error);
      return;
    }
    await sync(true);
    if (otherTabs) {
      otherTabs.onmessage = () => sync(true).then(showScores);
    }
  }

  // After the program changed the folder (KeepScores): copied to the
  // storage, and the other tabs told.
  function scoresSaved(tellOthers = true) {
    showScores();
    return sync(false).then((kept) => {
      if (kept && tellOthers && otherTabs) otherTabs.postMessage('saved');
    });
  }

  // The table as the program reads it (rungs_scores, src/scores/
  // score_book.h), best first: {rank, score, made, stage, replay}, `made`
  // the time in UTC ("2026-12-16T19:06:24Z") and `replay` the replay's file
  // or null; none when the table is damaged (the program sets it aside).
  function readScores() {
    return JSON.parse(Module.ccall('rungs_scores', 'string', [], []));
  }

  function twoDigits(number) {
    return String(number).padStart(2, '0');
  }

  // "race": the page starts again with a game against the ghost of the run
  // in the file `replay` (a saved score's), in the page or full screen as now.
  function raceButton(title, replay) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'race';
    button.title = title;
    button.addEventListener('click', () => {
      const race = new URLSearchParams();
      race.set(document.fullscreenElement ? 'fullscreen' : 'windowed', '');
      race.set('ghost', replay);
      location.assign('?' + race.toString());
    });
    return button;
  }

  // The table beside the picture: rank, score, when (the player's own
  // time), stage, and a button that starts the page again watching the run.
  // Text from the file goes in as text only.
  function showScores() {
    if (!keepsScores || headless) return;
    const rows = readScores();
    scoreRows.replaceChildren();
    rows.forEach((row) => {
      const line = document.createElement('tr');
      const t = new Date(row.made);
      const when =
        t.getFullYear() + '-' + twoDigits(t.getMonth() + 1) + '-' + twoDigits(t.getDate()) +
        ' ' + twoDigits(t.getHours()) + ':' + twoDigits(t.getMinutes());
      for (const text of [row.rank, row.score, when, row.stage]) {
        const cell = document.createElement('td');
        cell.textContent = text;
        line.appendChild(cell);
      }
      const cell = document.createElement('td');
      if (row.replay) {
        const button = document.createElement('button');
        button.textContent = 'watch';
        button.title = 'Watch the run that made score ' + row.rank;
        button.addEventListener('click', () => {
          const watch = new URLSearchParams();
          watch.set(document.fullscreenElement ? 'fullscreen' : 'windowed', '');
          watch.set('watch', String(row.rank));
          location.assign('?' + watch.toString());
        });
        cell.appendChild(button);
        const share = document.createElement('button');
        share.textContent = 'share';
        share.title = 'Copy a link to the run that made score ' + row.rank;
        share.addEventListener('click', () => {
          share.blur();
          let text;
          try {
            text = Module.FS.readFile(row.replay);
          } catch (error) {
            complain('rungs: the replay of score ' + row.rank + ' is gone');
            return;
          }
          window.RungsPage.showShare('Score ' + row.rank + ': ' + row.score);
          RungsShare.share(text, 'Share score ' + row.rank);
        });
        cell.appendChild(share);
        cell.appendChild(raceButton('Race the run that made score ' + row.rank, row.replay));
      }
      line.appendChild(cell);
      scoreRows.appendChild(line);
    });
    noScores.hidden = rows.length > 0;
    if (scoresPanel.hidden) {
      scoresPanel.hidden = false;
      layoutChanged();
    }
  }


  // --- What the page shows beside the picture as the game goes on: a line
  // of how to start on the title (and what the board says), the keys of
  // each action on the title and with the pause, and at the end of a game
  // its score and stage, with "Share this run" and the board's submission.
  // The program tells the page its state when it changes (onRungsState:
  // paused, the keyboard's settings box, the sound, the scene and the
  // score) and when the settings change (onRungsSettings).

  const nowPanel = document.getElementById('now');
  const resultPanel = document.getElementById('result');
  const resultCaption = document.getElementById('result-caption');
  const resultScore = document.getElementById('result-score');
  const keysPanel = document.getElementById('keys');
  const keyRows = document.getElementById('key-rows');
  const shareLine = document.getElementById('share-line');
  let gameState = { paused: false, settingsBox: false, muted: false, scene: 'title', score: 0,
    stage: 1 };
  let gameSettings = null;
  const nowLines = new Map(); // the lines of the panel, by what they tell: {text, until}
  let nowTimer = null;

  // A line of the panel (`key` names it: "start", "board", "note"), for
  // `seconds` or until told again; '' takes it away.
  function say(key, text, seconds) {
    if (text) nowLines.set(key, { text: text, until: seconds ? Date.now() + seconds * 1000 : 0 });
    else nowLines.delete(key);
    showNow();
  }

  function showNow() {
    clearTimeout(nowTimer);
    const now = Date.now();
    let next = 0;
    for (const [key, line] of nowLines) {
      if (line.until && line.until <= now) nowLines.delete(key);
      else if (line.until && (!next || line.until < next)) next = line.until;
    }
    if (next) nowTimer = setTimeout(showNow, next - now + 10);
    const order = ['start', 'board', 'note', 'turn'];
    const lines = Array.from(nowLines.keys())
      .sort((a, b) => order.indexOf(a) - order.indexOf(b))
      .map((key) => nowLines.get(key).text);
    if (nowPanel.textContent === lines.join('') && nowPanel.childElementCount === lines.length) {
      return;
    }
    nowPanel.replaceChildren(
      ...lines.map((text) => {
        const line = document.createElement('span');
        line.textContent = text; // a name from the board, as text
        return line;
      }),
    );
    showPanel(nowPanel, lines.length > 0);
  }

  // Shows or hides a part of the side panel, and the panel with it.
  function showPanel(part, shown) {
    if (part.hidden === !shown) return;
    part.hidden = !shown;
    if (shown && scoresPanel.hidden) scoresPanel.hidden = false;
    layoutChanged();
  }

  function touchScreen() {
    return document.documentElement.classList.contains('touch');
  }

  function watching() {
    return !document.getElementById('viewer').hidden;
  }

  // On the title: how to start, with the jump's key (and its pad button),
  // or the touch control.
  function showStart() {
    if (gameState.scene !== 'title' || watching() || !gameSettings) {
      say('start', '');
      return;
    }
    const keys = gameSettings.keys;
    say('start', touchScreen() ? 'Tap Jump to start.' : 'Press ' + keys.jump +
      ' (or ' + gameSettings.buttons.jump + ' on a pad) to start.');
  }

  // The keys and pad buttons of each action, on the title and with the pause.
  const actionNames = [['left', 'Left'], ['right', 'Right'], ['up', 'Up'], ['down', 'Down'],
    ['jump', 'Jump'], ['pause', 'Pause']];
  function showKeys() {
    const wanted = Boolean(gameSettings) && !watching() &&
      (gameState.paused || gameState.scene === 'title' || gameState.scene === 'instructions');
    if (wanted) {
      const rows = actionNames.map(([action, shown]) => {
        const row = document.createElement('tr');
        for (const text of [shown, gameSettings.keys[action], gameSettings.buttons[action]]) {
          const cell = document.createElement('td');
          cell.textContent = text;
          row.appendChild(cell);
        }
        return row;
      });
      keyRows.replaceChildren(...rows);
    }
    showPanel(keysPanel, wanted);
  }

  // A game's end: its score and stage, until the next game starts.
  function showResult(state) {
    resultCaption.textContent = 'Game over';
    resultScore.textContent = 'Score ' + state.score + ' · stage ' + state.stage;
    showPanel(resultPanel, true);
    // In view, where the side panel scrolls.
    scoresPanel.scrollTop +=
      resultPanel.getBoundingClientRect().top - scoresPanel.getBoundingClientRect().top;
  }
  function hideResult() {
    showPanel(resultPanel, false);
    if (!shareLine.hidden) {
      shareLine.hidden = true;
      layoutChanged();
    }
  }

  function stateChanged(state) {
    const before = gameState;
    gameState = state;
    if (state.scene === 'over' && before.scene !== 'over' && !watching()) showResult(state);
    if (state.scene === 'playing' && before.scene !== 'playing' && before.scene !== 'over') {
      hideResult();
    }
    showStart();
    showKeys();
    window.dispatchEvent(new CustomEvent('rungs-state', { detail: { state: state, before: before } }));
  }

  function settingsChanged() {
    gameSettings = JSON.parse(Module.ccall('rungs_page_settings', 'string', [], []));
    showStart();
    showKeys();
    window.dispatchEvent(new CustomEvent('rungs-settings', { detail: gameSettings }));
  }

  // A run offered to share (a replay's, which is no game of the player's)
  // comes with the result panel.
  new MutationObserver(() => {
    if (shareLine.hidden || !resultPanel.hidden) return;
    resultCaption.textContent = 'The run has ended';
    resultScore.textContent = '';
    showPanel(resultPanel, true);
  }).observe(shareLine, { attributes: true, attributeFilter: ['hidden'] });

  // The touch controls come and go: the line of how to start says so.
  new MutationObserver(showStart).observe(document.documentElement, {
    attributes: true,
    attributeFilter: ['class'],
  });

  window.RungsPage = {
    say: say,
    state: () => gameState,
    settings: () => gameSettings,
    // One of the program's commands for the page's own controls
    // (rungs_page_command in system_web.cpp): "sound", "quit", "music",
    // "effects", "whole-scale", "ghost".
    command: (name, value) =>
      Module.ccall('rungs_page_command', 'number', ['string', 'number'], [name, value || 0]),
    // A saved score's share: the result panel holds the share line.
    raceButton: raceButton,
    showShare: (caption) => {
      resultCaption.textContent = caption;
      resultScore.textContent = '';
      showPanel(resultPanel, true);
    },
  };

  // --- The program.

  let runtimeReady, programScriptRan;
  const runtime = new Promise((resolve) => (runtimeReady = resolve));
  const programScript = new Promise((resolve) => (programScriptRan = resolve));

  async function finished(status) {
    // A score saved at the end is in the browser's storage before the page
    // goes on (unless the storage does not answer).
    await Promise.race([storage, new Promise((resolve) => setTimeout(resolve, 3000))]);
    window.rungsExitStatus = status;
    window.rungsDone = true;
    // Q while paused ends the game; a page cannot close itself, so it starts
    // again at the title (in the same mode, without the question). A demo's
    // end, a recording and a trace, which the page still offers, stay.
    // A run that ended before its first frame (the help, the version) shows
    // what it printed and stays.
    const played = Module.rungsFramesStarted === true;
    if (
      !headless &&
      played &&
      status === 0 &&
      !query.has('playdemo') &&
      !query.has('record') &&
      !query.has('trace')
    ) {
      const again = new URLSearchParams(query);
      again.delete('watch'); // a replay watched, then played on: the title
      again.delete('windowed');
      again.delete('fullscreen');
      again.set(document.fullscreenElement ? 'fullscreen' : 'windowed', '');
      location.replace('?' + again.toString());
      return;
    }
    if (!headless && played) {
      const line = document.createElement('p');
      line.textContent = 'The game has ended. Reload the page to play again.';
      document.body.insertBefore(line, messages);
      layoutChanged();
    }
  }

  window.Module = {
    canvas: canvas,
    noInitialRun: true,
    print: show,
    printErr: complain,
    onRuntimeInitialized: () => {
      programReady = true;
      fitPicture();
      runtimeReady();
    },
    onRungsEnd: finished,
    onRungsScores: scoresSaved,
    onRungsWholeScale: wholeScaleChanged,
    onRungsState: stateChanged,
    onRungsSettings: settingsChanged,
    onRungsStageTimes: stageTimesChanged,
    onRungsRun: (text) => RungsShare.offer(text),
    onRungsTicketWanted: RungsBoard.ticketWanted,
    onRungsBoardProgress: RungsBoard.progress,
    onRungsBoardRun: RungsBoard.offerRun,
    rungsToggleFullScreen: toggleFullScreen,
  };

  // A demo named by its address on this page's site, fetched into the
  // in-memory files under the same path as given (relative to the page's
  // folder), so that the program's messages name it as the desktop's would.
  async function fetchDemo(address) {
    const url = new URL(address, location.href);
    if (url.origin !== location.origin) {
      complain('rungs: ' + address + ': a demo must come from the page\'s own site');
      return address;
    }
    const folder = new URL('.', location.href).pathname;
    let path = url.pathname;
    try {
      path = decodeURIComponent(path);
    } catch (error) {
      // not a valid escape: the file is named as written
    }
    if (path.startsWith(folder)) path = path.slice(folder.length);
    let data;
    try {
      const response = await fetch(url, { cache: 'no-store' });
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      data = new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      complain('rungs: cannot fetch ' + address + ': ' + error.message);
      return path; // the program says that it finds no such file
    }
    await runtime;
    const FS = Module.FS;
    try {
      const slash = path.lastIndexOf('/');
      if (slash > 0) FS.mkdirTree(path.slice(0, slash));
      FS.writeFile(path, data);
    } catch (error) {
      // a folder's name, or none: the program says it finds no such file
    }
    return path;
  }

  // A ghost's link (#ghost=, "beat this", see share.js): its demo goes to
  // the program as the file ghost.demo, raced with --ghost; a link that is
  // not one is told, and the game plays without a ghost.
  async function ghostFromLink() {
    if (!location.hash.startsWith('#ghost=')) return null;
    let text;
    try {
      text = await RungsShare.readRunLink(location.hash.slice('#ghost='.length));
    } catch (error) {
      complain('rungs: the ghost\'s link: ' + error.message + ': the game plays without a ghost');
      return null;
    }
    await runtime;
    Module.FS.writeFile('ghost.demo', text);
    return 'ghost.demo';
  }

  // The stage times, as the program tells them (ShowStageTimes in
  // system_web.cpp): a row for each stage cleared, its differences to the
  // ghost's and the best ahead ("-") or behind ("+"); none hides the table.
  const stageTimesPanel = document.getElementById('stage-times');
  const stageTimeRows = document.getElementById('stage-time-rows');
  function stageTimesChanged(rows) {
    stageTimeRows.replaceChildren();
    for (const row of rows) {
      const line = document.createElement('tr');
      for (const [text, difference] of [[row.stage, false], [row.time, false],
        [row.ghost || '–', true], [row.best || '–', true]]) {
        const cell = document.createElement('td');
        cell.textContent = text;
        if (difference && text.length > 1) {
          cell.className = text[0] === '-' ? 'ahead' : text[0] === '+' ? 'behind' : '';
        }
        line.appendChild(cell);
      }
      stageTimeRows.appendChild(line);
    }
    if (stageTimesPanel.hidden !== (rows.length === 0)) {
      stageTimesPanel.hidden = rows.length === 0;
      if (!headless) scoresPanel.hidden = false;
      layoutChanged();
    }
  }

  // A run's link (#run=, see share.js): its demo goes to the program as the
  // file run.demo, played as --playrun plays it (a faulty demo is told and the
  // title follows). A link that is not a demo at all is told the same way.
  // A demo or replay the query names comes first.
  async function runFromLink() {
    if (!location.hash.startsWith('#run=')) return null;
    if (['playdemo', 'timedemo', 'watch'].some((option) => query.has(option))) return null;
    let text;
    try {
      text = await RungsShare.readRunLink(location.hash.slice('#run='.length));
    } catch (error) {
      complain('rungs: ' + error.message);
      return null;
    }
    await runtime;
    Module.FS.writeFile('run.demo', text);
    return 'run.demo';
  }
  // Another run's link pasted into the address plays that run.
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith('#run=') || location.hash.startsWith('#ghost=')) location.reload();
  });

  // The board the page plays for: the build's (tools/build-web --board URL),
  // or the query's (?board=URL), none with ?board=.
  const boardAddress = query.has('board') ? query.get('board') : '@RUNGS_BOARD_URL@';

  // Only a live game from the title plays for the board: not a demo, a
  // replay, a run's link, a practice stage, a clock of one's own, a
  // recording, a trace or screenshots.
  function playsForBoard(run) {
    const notLive = ['playdemo', 'timedemo', 'watch', 'record', 'trace', 'screenshot', 'stage',
      'clock', 'headless'];
    return boardAddress !== '' && !run && !endsBeforeFrames &&
      !notLive.some((option) => query.has(option));
  }

  // The query as the desktop program's options: ?stage=2 is --stage 2,
  // ?headless is --headless; a demo is fetched first, the trace and the
  // recording go to in-memory files. The page is the program's window (full
  // screen is the page's), so the program always plays "in a window".
  async function programArguments() {
    const args = ['--windowed'];
    const run = await runFromLink();
    if (run) args.push('--playrun', run);
    const ghost = await ghostFromLink();
    if (ghost) args.push('--ghost', ghost);
    if (query.has('windowed') && query.has('fullscreen')) args.push('--fullscreen');
    if (playsForBoard(run)) {
      args.push('--board', boardAddress);
      RungsBoard.playFor();
    }
    for (const [key, value] of query) {
      if (['windowed', 'fullscreen', 'board', 'board-run'].includes(key)) continue;
      args.push('--' + key);
      // A ghost is a demo of the site's, or a saved score's replay ("race").
      const ghostFetched = key === 'ghost' && value !== 'best' && !value.startsWith(scoresFolder);
      if (key === 'playdemo' || key === 'timedemo' || ghostFetched) {
        args.push(await fetchDemo(value));
      } else if (key === 'trace') {
        args.push(tracePath);
      } else if (key === 'ghost-trace') {
        args.push('ghost-trace.txt');
      } else if (key === 'record') {
        args.push(recordPath);
      } else if (value !== '') {
        args.push(value);
      }
    }
    return args;
  }

  // The trace goes to a device that keeps what the program writes in pieces:
  // a file in memory is copied whole each time it grows, and a long game's
  // trace has tens of megabytes.
  function traceDevice() {
    const FS = Module.FS;
    const pieces = [];
    const device = FS.makedev(64, 0);
    FS.registerDevice(device, {
      open: () => (pieces.opened = true),
      read: () => 0,
      write: (stream, buffer, offset, length) => {
        pieces.push(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length).slice());
        return length;
      },
    });
    FS.mkdev('/' + tracePath, device);
    return pieces;
  }

  // The start-up question in the program's words (src/shell/
  // question_text.h): its Japanese, and below it the browser's language
  // (the program's untranslated one where it has no translation).
  function questionWords() {
    const words = RungsTables.question;
    for (const [id, text] of [['question-caption', words.caption], ['question-text', words.text]]) {
      const line = document.getElementById(id);
      line.lang = words.language;
      line.textContent = text;
    }
    const language = (navigator.language || words.untranslated).toLowerCase().split('-')[0];
    const line = document.getElementById('question-translation');
    if (language === words.language) {
      line.hidden = true;
      return;
    }
    line.lang = Object.hasOwn(words.translations, language) ? language : words.untranslated;
    line.textContent = words.translations[line.lang];
  }

  // The options that end the program before its frames (as on the desktop,
  // no question is asked for them).
  const endsBeforeFrames = ['help', 'version', 'scores', 'forget-scores', 'reset-settings'].some(
    (option) => query.has(option),
  );

  // The start-up question, in the desktop's words: Yes plays full screen,
  // No in the page. Enter or Y answers Yes, Esc or N No. True when full
  // screen is to come with the first click or key press (?fullscreen).
  function ask() {
    if (headless || endsBeforeFrames || query.has('windowed') || query.has('fullscreen')) {
      return Promise.resolve(query.has('fullscreen') && !query.has('windowed'));
    }
    return new Promise((resolve) => {
      const yes = document.getElementById('yes');
      const no = document.getElementById('no');
      let answered = false;
      function answer(full) {
        if (answered) return;
        answered = true;
        document.removeEventListener('keydown', onKey, true);
        question.hidden = true;
        if (full) toggleFullScreen();
        resolve(false);
      }
      function onKey(event) {
        const key = event.key.toLowerCase();
        if ((event.key === 'Enter' && !event.altKey) || key === 'y') answer(true);
        else if (event.key === 'Escape' || key === 'n') answer(false);
        else return;
        event.preventDefault();
        event.stopImmediatePropagation();
      }
      yes.addEventListener('click', () => answer(true));
      no.addEventListener('click', () => answer(false));
      document.addEventListener('keydown', onKey, true);
      questionWords();
      question.hidden = false;
      yes.focus();
    });
  }

  // ?fullscreen: the page goes full screen at the first click or key press.
  function fullScreenAtFirstGesture() {
    function go() {
      document.removeEventListener('pointerdown', go, true);
      document.removeEventListener('keydown', go, true);
      if (!document.fullscreenElement) toggleFullScreen();
    }
    document.addEventListener('pointerdown', go, true);
    document.addEventListener('keydown', go, true);
  }

  async function start() {
    if (!headless && boardAddress !== '') RungsBoard.open(boardAddress);
    let args, fullScreenLater;
    try {
      [args, fullScreenLater] = await Promise.all([
        programArguments(),
        ask(),
        runtime,
        keepsScores && openScores(),
      ]);
    } catch (error) {
      // The query could not be read as the program's options: said as the
      // desktop says a faulty option, and the run ends there.
      complain('rungs: ' + error.message);
      finished(2);
      return;
    }
    if (fullScreenLater) fullScreenAtFirstGesture();
    if (query.has('record')) {
      recordLine.hidden = false;
      layoutChanged();
      saveDemo.addEventListener('click', (event) => {
        event.preventDefault();
        saveDemo.blur();
        let data;
        try {
          data = Module.FS.readFile(recordPath);
        } catch (error) {
          complain('rungs: nothing recorded yet');
          return;
        }
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([data], { type: 'text/plain' }));
        link.download = 'rungs.demo';
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 1000);
      });
    }
    if (query.has('trace')) {
      const pieces = traceDevice();
      window.rungsTrace = () => {
        if (!window.rungsDone || !pieces.opened) return null; // as no file on the desktop
        const text = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
        let at = 0;
        for (const piece of pieces) {
          text.set(piece, at);
          at += piece.length;
        }
        return new TextDecoder().decode(text);
      };
    }
    window.rungsGhostTrace = () => {
      if (!window.rungsDone) return null;
      try {
        return new TextDecoder().decode(Module.FS.readFile('ghost-trace.txt'));
      } catch (error) {
        return null; // none written
      }
    };
    canvas.focus();
    // The program returns at once when its frames have started; otherwise
    // it has ended before them (a wrong option, a faulty demo).
    const status = Module.callMain(args);
    // The program has read the table and set a damaged one aside, or
    // forgotten the scores (?forget-scores) or the settings
    // (?reset-settings): that is kept too.
    if (keepsScores) scoresSaved(query.has('forget-scores'));
    if (Module.rungsFramesStarted) openSoundAfterFirstFrame();
    else finished(status);
  }

  // The program takes rungs.wasm and rungs.data as it loads, from the
  // downloads the page's head started.
  const program = document.createElement('script');
  program.src = 'rungs.js';
  program.addEventListener('load', () => {
    prepareSound();
    programScriptRan();
  });
  document.body.appendChild(program);
  start();
})();
