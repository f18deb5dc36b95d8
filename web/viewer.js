// The replay viewer's controls under the picture, while a replay is watched
// (a run's link, ?playdemo=, a saved score's replay): play and pause, a
// frame back and on, the speed, the seek bar with the frame and its time,
// and "Play from here", which hands the game to the player at the frame
// shown. The program runs the frames (src/shell/viewer.h); the controls send
// it requests (_RungsViewer) and show what it tells after every frame
// (onRungsViewer). The keys do the same while watching: Space, comma and
// full stop, [ and ], Home and End.
//   window.rungsFrame()  the frame on show (from 0)
'use strict';

(function () {
  // The program's requests (ViewerCommand in src/platform/shell.h).
  const PAUSE = 0;
  const STEP_BACK = 1;
  const STEP_FORWARD = 2;
  const SEEK = 7;
  const SET_SPEED = 8;
  const PLAY_FROM_HERE = 9;
  const SPEEDS = ['1/4', '1/2', '1', '2', '4', 'MAX'];
  const FRAMES_PER_SECOND = 60;

  const bar = document.getElementById('viewer');
  const play = document.getElementById('viewer-play');
  const back = document.getElementById('viewer-back');
  const step = document.getElementById('viewer-step');
  const speed = document.getElementById('viewer-speed');
  const seek = document.getElementById('viewer-seek');
  const where = document.getElementById('viewer-where');
  const take = document.getElementById('viewer-take');

  window.rungsFrame = () => (window.rungsShownFrame === undefined ? -1 : window.rungsShownFrame);

  function ask(command, value) {
    const Module = window.Module;
    if (Module && Module._RungsViewer) Module._RungsViewer(command, value || 0);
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
  // Requests made between two frames come to the same end: the last one.
  let dragging = false;
  seek.addEventListener('input', () => {
    dragging = true;
    ask(SEEK, Number(seek.value));
  });
  seek.addEventListener('change', () => {
    dragging = false;
    ask(SEEK, Number(seek.value));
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
  function update(watching, frame, last, speedName, paused) {
    const state = [watching, frame, last, speedName, paused].join(' ');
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
    speed.value = String(SPEEDS.indexOf(speedName));
    seek.max = String(last);
    if (!dragging) seek.value = String(frame);
    where.textContent = 'frame ' + frame + ' of ' + last + ' · ' + time(frame) + ' / ' + time(last);
  }

  const previous = window.Module.onRungsViewer;
  window.Module.onRungsViewer = (...view) => {
    update(...view);
    if (previous) previous(...view);
  };
})();
