// The touch controls: a direction pad, Jump and Pause, beside the picture
// (under it when the screen stands upright). They appear when the page sees
// a touch and go again at a key press. Each control is one of the player's
// actions and reaches the game as that action's key does (whatever key the
// player gave it), so a recording of a touch game names the game's keys and
// plays back the same. Several fingers at once: walk with one, jump with
// another; a thumb slid across the pad turns without lifting.
'use strict';

(function () {
  // The actions, by the program's names for them (settings.ini's, which
  // rungs_touch takes).
  const LEFT = 'left';
  const RIGHT = 'right';
  const UP = 'up';
  const DOWN = 'down';
  const JUMP = 'jump';
  const PAUSE = 'pause';

  const ARROW = 'M5 12 L19 4 L19 20 Z'; // pointing left; turned for the others
  const controls = document.createElement('div');
  controls.id = 'touch';
  controls.hidden = true;
  controls.innerHTML =
    '<div id="touch-pad" role="group" aria-label="Direction">' +
    [
      ['up', 'Up', 90],
      ['left', 'Left', 0],
      ['right', 'Right', 180],
      ['down', 'Down', 270],
    ]
      .map(
        ([id, label, turn]) =>
          '<button id="touch-' + id + '" type="button" aria-label="' + label + '">' +
          '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="' + ARROW +
          '" transform="rotate(' + turn + ' 12 12)"/></svg></button>',
      )
      .join('') +
    '</div>' +
    '<div id="touch-buttons">' +
    '<button id="touch-pause" type="button" aria-label="Pause">' +
    '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M6 4h4v16H6zM14 4h4v16h-4z"/></svg>' +
    '</button>' +
    '<button id="touch-jump" type="button" aria-label="Jump">JUMP</button>' +
    '</div>';
  document.getElementById('play').appendChild(controls);
  const pad = document.getElementById('touch-pad');

  // How many fingers hold each action; the program hears of the first and
  // of the last.
  const holding = new Map();
  function tell(action, down) {
    const Module = window.Module;
    if (!Module || Module.rungsFramesStarted !== true || !Module._rungs_touch) return;
    Module.ccall('rungs_touch', null, ['string', 'number'], [action, down ? 1 : 0]);
  }
  function hold(action) {
    const fingersOn = (holding.get(action) || 0) + 1;
    holding.set(action, fingersOn);
    if (fingersOn === 1) tell(action, true);
  }
  function release(action) {
    const fingersOn = holding.get(action) || 0;
    if (fingersOn === 0) return;
    holding.set(action, fingersOn - 1);
    if (fingersOn === 1) tell(action, false);
  }

  // Each finger on a control: the action it holds (null on the pad's middle).
  const fingers = new Map();

  // The pad's direction under a point: the axis it is furthest along from the
  // middle; near the middle, the direction held so far.
  function padDirection(x, y, before) {
    const box = pad.getBoundingClientRect();
    const dx = x - (box.left + box.width / 2);
    const dy = y - (box.top + box.height / 2);
    if (Math.max(Math.abs(dx), Math.abs(dy)) < box.width / 8) return before;
    if (Math.abs(dx) >= Math.abs(dy)) return dx < 0 ? LEFT : RIGHT;
    return dy < 0 ? UP : DOWN;
  }

  function press(event) {
    event.preventDefault();
    const button = event.target.closest('button');
    let action = null;
    if (pad.contains(event.target)) {
      action = padDirection(event.clientX, event.clientY, null);
    } else if (button && button.id === 'touch-jump') {
      action = JUMP;
    } else if (button && button.id === 'touch-pause') {
      action = PAUSE;
    } else {
      return;
    }
    // The finger's moves and its lifting come to its control even off it (as
    // a touch's do anyway; a mouse's too).
    if (button) {
      try {
        button.setPointerCapture(event.pointerId);
      } catch (error) {
        // a pointer already gone
      }
    }
    fingers.set(event.pointerId, { onPad: pad.contains(event.target), action: action });
    if (action !== null) hold(action);
  }

  function move(event) {
    const finger = fingers.get(event.pointerId);
    if (!finger || !finger.onPad) return;
    event.preventDefault();
    const action = padDirection(event.clientX, event.clientY, finger.action);
    if (action === finger.action) return;
    if (action !== null) hold(action);
    if (finger.action !== null) release(finger.action);
    finger.action = action;
  }

  function lift(event) {
    const finger = fingers.get(event.pointerId);
    if (!finger) return;
    fingers.delete(event.pointerId);
    if (finger.action !== null) release(finger.action);
  }

  controls.addEventListener('pointerdown', press);
  controls.addEventListener('pointermove', move);
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    controls.addEventListener(type, lift);
  }
  // No scrolling, zooming, selection, menu or click from the controls (the
  // sound still starts: the page listens before this).
  for (const type of ['touchstart', 'touchmove', 'touchend', 'contextmenu']) {
    controls.addEventListener(type, (event) => event.preventDefault(), { passive: false });
  }

  // Shown at a touch, hidden at a key press; the picture takes the rest. The
  // start-up question stays where it is while it is asked (a tap on it
  // would otherwise move it under the finger): the controls come after it.
  const question = document.getElementById('question');
  let touched = false;
  function show(shown) {
    touched = shown;
    if (shown && !question.hidden) return;
    if (controls.hidden !== shown) return;
    controls.hidden = !shown;
    document.documentElement.classList.toggle('touch', shown);
    if (!shown) {
      for (const finger of fingers.values()) if (finger.action !== null) release(finger.action);
      fingers.clear();
    }
    window.dispatchEvent(new Event('resize'));
  }
  document.addEventListener(
    'pointerdown',
    (event) => {
      if (event.pointerType === 'touch') show(true);
    },
    true,
  );
  document.addEventListener('touchstart', () => show(true), { capture: true, passive: true });
  document.addEventListener('keydown', () => show(false), true);
  new MutationObserver(() => show(touched)).observe(question, {
    attributes: true,
    attributeFilter: ['hidden'],
  });
})();
