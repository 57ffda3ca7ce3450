  // The station's screen: asks the revision every second; when it moved, the board is read again and put
  // in place without a reload, so that the sound, once allowed, stays allowed. A new ticket rings, then
  // rings again every 15 s until someone touches the screen. The buttons post without leaving the page.
  var root = document.getElementById('station');
  var board = document.getElementById('board');
  var notice = document.getElementById('notice');
  var soundButton = document.getElementById('sound');
  if (!root || !board || !window.fetch || !window.DOMParser) return;
  var pageAddress = window.location.pathname + window.location.search;
  var openView = root.getAttribute('data-view') === 'open';
  var clockOffset = Number(root.getAttribute('data-now')) - Date.now();
  var audio = null;
  var alarm = null;
  var busy = false;
  var redrawAgain = false;
  var known = ticketIds(board);
  root.setAttribute('data-rings', '0');

  function ticketIds(container) {
    var ids = {};
    var tickets = container.querySelectorAll('.ticket[data-order-id]');
    for (var i = 0; i < tickets.length; i++) ids[tickets[i].getAttribute('data-order-id')] = true;
    return ids;
  }
  function beep() {
    root.setAttribute('data-rings', String(Number(root.getAttribute('data-rings')) + 1));
    if (!audio) return;
    var start = audio.currentTime;
    [0, 0.28, 0.56].forEach(function (offset) {
      var tone = audio.createOscillator();
      var gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 880;
      gain.gain.setValueAtTime(0.25, start + offset);
      gain.gain.exponentialRampToValueAtTime(0.001, start + offset + 0.22);
      tone.connect(gain);
      gain.connect(audio.destination);
      tone.start(start + offset);
      tone.stop(start + offset + 0.24);
    });
  }
  function ring() {
    beep();
    if (alarm === null) alarm = setInterval(beep, 15000);
    root.setAttribute('data-alarm', 'on');
  }
  function silence() {
    if (alarm !== null) clearInterval(alarm);
    alarm = null;
    root.setAttribute('data-alarm', 'off');
  }
  function show(message) {
    if (!message) { notice.hidden = true; notice.textContent = ''; return; }
    notice.textContent = message;
    notice.hidden = false;
  }
  function updateAges() {
    var amber = Number(root.getAttribute('data-amber'));
    var red = Number(root.getAttribute('data-red'));
    var now = Date.now() + clockOffset;
    var tickets = board.querySelectorAll('.ticket[data-since]');
    for (var i = 0; i < tickets.length; i++) {
      var minutes = Math.max(0, Math.floor((now - Number(tickets[i].getAttribute('data-since'))) / 60000));
      var age = tickets[i].querySelector('.ticket-age');
      if (age) age.textContent = minutes + ' min';
      if (!openView) continue;
      tickets[i].classList.toggle('late-red', minutes >= red);
      tickets[i].classList.toggle('late-amber', minutes >= amber && minutes < red);
    }
  }
  function redraw() {
    if (busy) { redrawAgain = true; return Promise.resolve(); }
    busy = true;
    return fetch(pageAddress, {headers: {'Accept': 'text/html'}, cache: 'no-store'})
      .then(function (response) {
        if (!response.ok) throw new Error('status ' + response.status);
        return response.text();
      })
      .then(function (html) {
        var page = new DOMParser().parseFromString(html, 'text/html');
        var fresh = page.getElementById('board');
        var freshRoot = page.getElementById('station');
        var count = page.getElementById('open-count');
        if (!fresh || !freshRoot) return;
        var ids = ticketIds(fresh);
        var arrived = false;
        if (openView) {
          for (var id in ids) {
            if (!known[id]) {
              arrived = true;
              var ticket = fresh.querySelector('.ticket[data-order-id="' + id + '"]');
              if (ticket) ticket.classList.add('fresh');
            }
          }
        }
        known = ids;
        board.replaceWith(document.adoptNode(fresh));
        board = fresh;
        var currentCount = document.getElementById('open-count');
        if (count && currentCount) currentCount.textContent = count.textContent;
        root.setAttribute('data-amber', freshRoot.getAttribute('data-amber'));
        root.setAttribute('data-red', freshRoot.getAttribute('data-red'));
        clockOffset = Number(freshRoot.getAttribute('data-now')) - Date.now();
        updateAges();
        if (arrived) ring();
      })
      .catch(function () {})
      .then(function () {
        busy = false;
        if (redrawAgain) { redrawAgain = false; redraw(); }
      });
  }
  function poll() {
    fetch(updatesAddress + encodeURIComponent(String(revision)), {headers: {'Accept': 'application/json'}, cache: 'no-store'})
      .then(function (response) {
        if (!response.ok) throw new Error('status ' + response.status);
        return response.json();
      })
      .then(function (answer) {
        if (!answer || typeof answer.revision !== 'number') return;
        if (answer.revision !== revision) {
          revision = answer.revision;
          redraw();
        }
      })
      .catch(function () {});
  }

  soundButton.addEventListener('click', function () {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!audio && Context) audio = new Context();
    if (audio && audio.resume) audio.resume();
    soundButton.textContent = 'Son activé';
    soundButton.classList.add('on');
    root.setAttribute('data-sound', 'on');
  });
  // Someone is at the screen: the ringing stops until the next ticket.
  ['pointerdown', 'keydown', 'touchstart'].forEach(function (name) {
    document.addEventListener(name, silence, true);
  });
  document.addEventListener('submit', function (event) {
    var form = event.target;
    if (!form || !form.action || form.action.indexOf('/station/') < 0) return;
    event.preventDefault();
    var buttons = form.querySelectorAll('button');
    for (var i = 0; i < buttons.length; i++) buttons[i].disabled = true;
    fetch(form.action, {method: 'POST', body: new URLSearchParams(new FormData(form)),
      headers: {'Accept': 'application/json'}, cache: 'no-store'})
      .then(function (response) {
        return response.json().catch(function () { return {}; }).then(function (answer) {
          show(response.ok ? '' : (answer.error || 'Action impossible : rechargez l’écran.'));
        });
      })
      .catch(function () { show('Le serveur ne répond pas : vérifiez le réseau.'); })
      .then(redraw);
  });

  setInterval(poll, 1000);
  setInterval(updateAges, 15000);
