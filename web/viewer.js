// The replay viewer's controls under the picture, while a replay is watched
// (a run's link, ?playdemo=, a saved score's replay): play and pause, a
// frame back and on, the speed, the seek bar with the frame and its time,
// and "Play from here", which hands the game to the player at the frame
// shown. The program runs the frames (src/shell/replay_viewer.h); the
// controls send it requests by their names (rungs_viewer) and show what it
// tells after every frame (onRungsViewer); the speeds are its own
// (tables.js). The keys do the same while watching: Space, comma and
// full stop, [ and ], Home and End. The last frame, reached by End or the
// seek bar while the replay plays, is paused at: the replay stays there to
// be looked at, stepped back from or played on from.
//   window.rungsFrame()  the frame on show (from 0)
'use strict';

(function () {
  // The program's requests, by its names for them (VIEWER_COMMAND_NAMES in
  // src/platform/shell.h).
  const PAUSE = 'pause';
  const STEP_BACK = 'step-back';
  const STEP_FORWARD = 'step-forward';
  const SEEK = 'seek';
  const SET_SPEED = 'set-speed';
  const PLAY_FROM_HERE = 'play-from-here';
  const SPEEDS = RungsTables.viewerSpeeds;
  const FRAMES_PER_SECOND = RungsTables.framesPerSecond;

  const bar = document.getElementById('viewer');
  const play = document.getElementById('viewer-play');
  const back = document.getElementById('viewer-back');
  const step = document.getElementById('viewer-step');
  const speed = document.getElementById('viewer-speed');
  const seek = document.getElementById('viewer-seek');
  const where = document.getElementById('viewer-where');
  const take = document.getElementById('viewer-take');

  window.rungsFrame = () => (window.rungsShownFrame === undefined ? -1 : window.rungsShownFrame);

  // The list of speeds, slowest first; a choice is the speed's place in it.
  SPEEDS.forEach((entry, index) => {
    const option = document.createElement('option');
    option.value = String(index);
    option.textContent = entry.label;
    option.selected = index === RungsTables.viewerNormalSpeed;
    speed.appendChild(option);
  });

  function ask(command, value) {
    const Module = window.Module;
    if (Module && Module._rungs_viewer) {
      Module.ccall('rungs_viewer', null, ['string', 'number'], [command, value || 0]);
    }
  }

  // A control clicked gives the keyboard back to the game (Space would
  // otherwise press the button again).
  function control(element, command, value) {
    element.addEventListener('click', () => {
      element.blur();
      ask(command, typeof value === 'function' ? value() : value);
    });
  }
  control(play, PAUSE);
  control(back, STEP_BACK);
  control(step, STEP_FORWARD);
  control(take, PLAY_FROM_HERE);
  speed.addEventListener('change', () => {
    ask(SET_SPEED, Number(speed.value));
    speed.blur();
  });
  // What the program told last: whether the replay is watched, paused, and
  // its last frame.
  let watchingNow = false;
  let pausedNow = false;
  let lastFrame = 0;
  function pauseAtTheEnd() {
    if (watchingNow && !pausedNow) {
      ask(PAUSE);
      pausedNow = true;
    }
  }
  // End: paused first (the program takes the requests in order).
  window.addEventListener(
    'keydown',
    (event) => {
      if (event.key === 'End' && !event.repeat) pauseAtTheEnd();
    },
    true,
  );
  // Requests made between two frames come to the same end: the last one.
  let dragging = false;
  function seekTo() {
    if (Number(seek.value) >= lastFrame) pauseAtTheEnd();
    ask(SEEK, Number(seek.value));
  }
  seek.addEventListener('input', () => {
    dragging = true;
    seekTo();
  });
  seek.addEventListener('change', () => {
    dragging = false;
    seekTo();
    seek.blur();
  });

  function time(frame) {
    const hundredths = Math.round((Math.max(frame, 0) * 100) / FRAMES_PER_SECOND);
    const seconds = Math.floor(hundredths / 100);
    return (
      Math.floor(seconds / 60) +
      ':' +
      String(seconds % 60).padStart(2, '0') +
      '.' +
      String(hundredths % 100).padStart(2, '0')
    );
  }

  let shown = '';
  function update(watching, frame, last, speedName, paused, seeking) {
    watchingNow = watching;
    pausedNow = paused;
    lastFrame = last;
    const state = [watching, frame, last, speedName, paused, seeking].join(' ');
    if (state === shown) return;
    shown = state;
    if (bar.hidden !== !watching) {
      bar.hidden = !watching;
      window.dispatchEvent(new Event('resize'));
    }
    if (!watching) return;
    play.textContent = paused ? '▶' : '❚❚';
    play.setAttribute('aria-label', paused ? 'Play' : 'Pause');
    back.disabled = frame <= 0;
    step.disabled = frame >= last;
    speed.value = String(SPEEDS.findIndex((entry) => entry.name === speedName));
    seek.max = String(last);
    if (!dragging) seek.value = String(frame);
    where.textContent =
      (seeking >= 0 ? 'seeking ' + seeking + ' % · ' : '') +
      ('frame ' + frame + ' of ' + last + ' · ' + time(frame) + ' / ' + time(last));
  }

  const previous = window.Module.onRungsViewer;
  window.Module.onRungsViewer = (...view) => {
    update(...view);
    if (previous) previous(...view);
  };
})();
