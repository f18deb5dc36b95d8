// The touch controls: a direction pad, Jump and Pause, beside the picture
// (under it when the screen stands upright). They appear when the page sees
// a touch and go again at a key press. Each control is one of the player's
// actions and reaches the game as that action's key does (whatever key the
// player gave it), so a recording of a touch game names the game's keys and
// plays back the same. Several fingers at once: walk with one, jump with
// another; a thumb slid across the pad turns without lifting. A control
// held looks pressed.
//
// With the controls shown, the pause offers touch buttons over the picture
// (play on, the settings, the sound, quit), and the settings its own box of
// touch buttons (the volumes, whole scale, and the controls' size: normal
// or large, kept in the browser). The side panel is placed where it takes
// nothing from the picture: beside it or under it where there is room,
// else over the picture's foot with its lines only.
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
  const buttons = document.getElementById('touch-buttons');
  const root = document.documentElement;

  // How many fingers hold each action; the program hears of the first and
  // of the last.
  const holding = new Map();
  function tell(action, down) {
    const Module = window.Module;
    if (!Module || Module.rungsFramesStarted !== true || !Module._rungs_touch) return;
    Module.ccall('rungs_touch', null, ['string', 'number'], [action, down ? 1 : 0]);
  }
  function pressedLook(action, pressed) {
    const button = document.getElementById('touch-' + action);
    if (button) button.classList.toggle('pressed', pressed);
  }
  function hold(action) {
    const fingersOn = (holding.get(action) || 0) + 1;
    holding.set(action, fingersOn);
    if (fingersOn === 1) {
      tell(action, true);
      pressedLook(action, true);
    }
  }
  function release(action) {
    const fingersOn = holding.get(action) || 0;
    if (fingersOn === 0) return;
    holding.set(action, fingersOn - 1);
    if (fingersOn === 1) {
      tell(action, false);
      pressedLook(action, false);
    }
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
    root.classList.toggle('touch', shown);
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

  // --- The pause and the settings, by touch.

  const pausePanel = document.getElementById('pause-panel');
  const settingsPanel = document.getElementById('settings-panel');
  const soundButton = document.getElementById('pause-sound');
  let settingsOpen = false;

  function page() {
    return window.RungsPage;
  }

  function showPause() {
    const state = page().state();
    const paused = touched && state.paused && !state.settingsBox;
    pausePanel.hidden = !paused || settingsOpen;
    settingsPanel.hidden = !paused || !settingsOpen;
    if (!paused) settingsOpen = false;
    soundButton.textContent = state.muted ? 'Sound on' : 'Sound off';
    showSettings();
  }

  function showSettings() {
    const settings = page().settings();
    if (!settings) return;
    document.getElementById('music-volume').value = String(settings.music);
    document.getElementById('effects-volume').value = String(settings.effects);
    const whole = document.getElementById('whole-scale');
    whole.textContent = settings.wholeScale ? 'On' : 'Off';
    whole.setAttribute('aria-pressed', String(settings.wholeScale));
    const ghost = document.getElementById('ghost-shown');
    ghost.textContent = settings.ghost ? 'On' : 'Off';
    ghost.setAttribute('aria-pressed', String(settings.ghost));
    document.getElementById('touch-normal').setAttribute('aria-pressed', String(!largeControls()));
    document.getElementById('touch-large').setAttribute('aria-pressed', String(largeControls()));
  }

  // The page's buttons over the picture take the touch as a click; the
  // game does not see it.
  function onTap(id, act) {
    const button = document.getElementById(id);
    button.addEventListener('click', (event) => {
      event.preventDefault();
      button.blur();
      act();
    });
  }
  onTap('pause-play', () => {
    tell(PAUSE, true);
    tell(PAUSE, false);
  });
  onTap('pause-settings', () => {
    settingsOpen = true;
    showPause();
  });
  onTap('pause-sound', () => page().command('sound'));
  onTap('pause-quit', () => page().command('quit'));
  onTap('settings-done', () => {
    settingsOpen = false;
    showPause();
  });
  function volume(name, key, step) {
    const settings = page().settings();
    if (settings) page().command(name, settings[key] + step);
  }
  onTap('music-down', () => volume('music', 'music', -1));
  onTap('music-up', () => volume('music', 'music', +1));
  onTap('effects-down', () => volume('effects', 'effects', -1));
  onTap('effects-up', () => volume('effects', 'effects', +1));
  onTap('whole-scale', () => {
    const settings = page().settings();
    if (settings) page().command('whole-scale', settings.wholeScale ? 0 : 1);
  });
  onTap('ghost-shown', () => {
    const settings = page().settings();
    if (settings) page().command('ghost', settings.ghost ? 0 : 1);
  });

  // The controls' size: normal or large, kept in the browser.
  const sizeKey = 'rungs-touch-size';
  const query = new URLSearchParams(location.search);
  function largeControls() {
    return root.classList.contains('touch-large');
  }
  function useLarge(large) {
    root.classList.toggle('touch-large', large);
    try {
      if (large) localStorage.setItem(sizeKey, 'large');
      else localStorage.removeItem(sizeKey);
    } catch (error) {
      // no storage: for this visit only
    }
    showSettings();
    window.dispatchEvent(new Event('resize'));
  }
  try {
    if (query.has('reset-settings')) localStorage.removeItem(sizeKey);
    root.classList.toggle('touch-large', localStorage.getItem(sizeKey) === 'large');
  } catch (error) {
    // no storage: normal
  }
  onTap('touch-normal', () => useLarge(false));
  onTap('touch-large', () => useLarge(true));

  window.addEventListener('rungs-state', showPause);
  window.addEventListener('rungs-settings', showSettings);
  new MutationObserver(showPause).observe(root, { attributes: true, attributeFilter: ['class'] });

  // --- Where the side panel goes: the picture keeps the room the controls
  // leave it, whole.

  const play = document.getElementById('play');
  const side = document.getElementById('scores');
  const pictureShape = RungsTables.pictureHeight / RungsTables.pictureWidth;
  const roomBeside = 180; // the least width worth a panel beside the picture
  const roomUnder = 72; // and the least height under it
  const turnKey = 'rungs-turn-told';

  function placeSide() {
    const modes = ['side-below', 'side-over'];
    let mode = '';
    side.style.maxWidth = '';
    side.style.maxHeight = '';
    if (touched && !controls.hidden) {
      const upright = matchMedia('(orientation: portrait)').matches;
      if (upright) {
        const room = play.clientHeight - Math.max(pad.offsetHeight, buttons.offsetHeight) -
          play.clientWidth * pictureShape;
        if (room >= roomUnder) side.style.maxHeight = Math.floor(room) + 'px';
        else mode = 'side-over';
        tellToTurn();
      } else {
        const width = play.clientWidth - pad.offsetWidth - buttons.offsetWidth;
        const height = play.clientHeight;
        if (width * pictureShape <= height) {
          const room = height - width * pictureShape;
          if (room >= roomUnder) {
            mode = 'side-below';
            side.style.maxHeight = Math.floor(room) + 'px';
          } else {
            mode = 'side-over';
          }
        } else {
          const room = width - height / pictureShape;
          if (room >= roomBeside) side.style.maxWidth = Math.floor(room) + 'px';
          else mode = 'side-over';
        }
      }
    }
    for (const name of modes) root.classList.toggle(name, name === mode);
  }

  // A phone held upright shows a small picture: said once.
  function tellToTurn() {
    if (innerWidth >= 600) return;
    try {
      if (localStorage.getItem(turnKey)) return;
      localStorage.setItem(turnKey, '1');
    } catch (error) {
      // no storage: said at each visit
    }
    page().say('turn', 'Turn your phone for a larger picture.', 10);
  }

  window.addEventListener('resize', placeSide);
  window.addEventListener('orientationchange', placeSide);
  placeSide();
})();
