// The phone page of the remote control: sends commands over the WebSocket
// at /ws and shows the state the program pushes. Reconnects by itself.
(function () {
  'use strict';

  // The speed slider maps like the program's own panel: the first 30 % of
  // its travel covers the slow speeds (0 to 10 % of the maximum).
  var MAX_SPEED = 4.5, BREAKPOINT = 0.3, SLOW_PCT = 10;
  function sliderToSpeed(v) {
    var p = Math.min(1, Math.max(0, v / 1000));
    var pct = p <= BREAKPOINT ? p / BREAKPOINT * SLOW_PCT
                              : SLOW_PCT + (p - BREAKPOINT) / (1 - BREAKPOINT) * (100 - SLOW_PCT);
    return pct / 100 * MAX_SPEED;
  }
  function speedToSlider(s) {
    if (s <= 0) { return 0; }
    var pct = Math.min(100, Math.max(0, s / MAX_SPEED * 100));
    var p = pct <= SLOW_PCT ? BREAKPOINT * pct / SLOW_PCT
                            : BREAKPOINT + (1 - BREAKPOINT) * (pct - SLOW_PCT) / (100 - SLOW_PCT);
    return Math.round(p * 1000);
  }

  var $ = function (id) { return document.getElementById(id); };
  var socket = null, retryMs = 500, retryTimer = null, paired = false;
  var sliderHeld = false, lastSpeedSent = 0, pendingSpeed = null, bookmarksKey = '';

  function setStatus(text, kind) {
    var s = $('status');
    s.textContent = text;
    s.className = 'status ' + kind;
  }

  function send(message) {
    if (socket && socket.readyState === WebSocket.OPEN && paired) {
      socket.send(JSON.stringify(message));
      return true;
    }
    return false;
  }

  function scheduleReconnect() {
    if (retryTimer) { return; }
    setStatus('Reconnecting…', 'wait');
    retryTimer = setTimeout(function () { retryTimer = null; connect(); }, retryMs);
    retryMs = Math.min(retryMs * 2, 5000);
  }

  function connect() {
    if (socket && (socket.readyState === WebSocket.OPEN || socket.readyState === WebSocket.CONNECTING)) {
      return;
    }
    paired = false;
    setStatus('Connecting…', 'wait');
    var scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + location.host + '/ws');
    socket.onmessage = function (event) {
      var m;
      try { m = JSON.parse(event.data); } catch (e) { return; }
      if (m.type === 'paired') {
        paired = true;
        retryMs = 500;
        setStatus('Connected', 'ok');
      } else if (m.type === 'state') {
        showState(m);
      } else if (m.type === 'error') {
        setStatus(m.message || m.error, 'bad');
      }
    };
    socket.onclose = function (event) {
      paired = false;
      // The session ended (a new code, or the program restarted): back to
      // the pairing form.
      if (event.code === 4000 || event.code === 4001) {
        setStatus('Pairing ended', 'bad');
        location.replace('/');
        return;
      }
      scheduleReconnect();
    };
  }

  function showState(s) {
    $('time-left').textContent = s.time_left || '--:--';
    var play = $('btn-play');
    play.textContent = s.playing ? 'Pause' : 'Play';
    play.classList.toggle('playing', !!s.playing);
    // Paused, the slider keeps the speed Play resumes at, as the desktop's does.
    var shown = s.playing ? (s.speed || 0) : (s.resume_speed || 0);
    if (!sliderHeld) {
      $('speed').value = speedToSlider(shown);
    }
    $('speed-value').textContent = shown.toFixed(2);
    $('position-bar').style.width = Math.round((s.position || 0) * 1000) / 10 + '%';
    $('btn-black').classList.toggle('on', !!s.black_screen);
    var voice = $('btn-voice');
    voice.classList.toggle('on', !!s.voice_follow);
    voice.setAttribute('aria-pressed', s.voice_follow ? 'true' : 'false');
    voice.textContent = s.voice_follow ? 'Follow Voice: on' : 'Follow Voice: off';
    $('voice-note').textContent = !s.voice_follow && s.voice_detached_by
        ? 'Detached by ' + s.voice_detached_by + '; tap to follow again' : '';
    $('bookmark-now').textContent = s.bookmark ? s.bookmark.number + '. ' + s.bookmark.name : '\u00a0';
    showBookmarks(s.bookmarks || [], s.bookmark ? s.bookmark.number : 0);
  }

  function showBookmarks(list, current) {
    var key = JSON.stringify(list);
    var ol = $('bookmarks');
    if (key !== bookmarksKey) {
      bookmarksKey = key;
      ol.textContent = '';
      list.forEach(function (b) {
        var li = document.createElement('li');
        var button = document.createElement('button');
        button.dataset.number = b.number;
        var n = document.createElement('span');
        n.className = 'n';
        n.textContent = b.number + '.';
        var name = document.createElement('span');
        name.textContent = b.name;
        button.appendChild(n);
        button.appendChild(name);
        button.addEventListener('click', function () {
          send({ command: 'goto_bookmark', number: b.number });
        });
        li.appendChild(button);
        ol.appendChild(li);
      });
      $('no-bookmarks').hidden = list.length > 0;
    }
    Array.prototype.forEach.call(ol.querySelectorAll('button'), function (b) {
      b.classList.toggle('current', Number(b.dataset.number) === current);
    });
  }

  Array.prototype.forEach.call(document.querySelectorAll('button[data-command]'), function (b) {
    b.addEventListener('click', function () { send({ command: b.dataset.command }); });
  });

  // While the slider is dragged, at most ten speeds a second go out; the
  // last one always does.
  function sendSpeed(final) {
    var speed = Math.round(sliderToSpeed(Number($('speed').value)) * 1000) / 1000;
    var now = Date.now();
    if (final || now - lastSpeedSent >= 100) {
      lastSpeedSent = now;
      pendingSpeed = null;
      send({ command: 'set_speed', speed: speed });
    } else if (!pendingSpeed) {
      pendingSpeed = setTimeout(function () { pendingSpeed = null; sendSpeed(true); }, 100);
    }
    $('speed-value').textContent = speed.toFixed(2);
  }
  var slider = $('speed');
  slider.addEventListener('pointerdown', function () { sliderHeld = true; });
  slider.addEventListener('input', function () { sendSpeed(false); });
  slider.addEventListener('change', function () { sliderHeld = false; sendSpeed(true); });
  window.addEventListener('pointerup', function () { sliderHeld = false; });

  // Back from the background or on the network again: reconnect at once.
  function reconnectNow() {
    if (!socket || socket.readyState === WebSocket.CLOSED) {
      if (retryTimer) { clearTimeout(retryTimer); retryTimer = null; }
      retryMs = 500;
      connect();
    }
  }
  window.addEventListener('online', reconnectNow);
  document.addEventListener('visibilitychange', function () {
    if (!document.hidden) { reconnectNow(); }
  });

  connect();
}());
