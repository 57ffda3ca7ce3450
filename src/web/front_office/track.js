(function () {
  'use strict';
  // Asks where the order stands every few seconds while the page is visible; when the answer differs from
  // what the page shows, the page is built again by the server and its panel put in place, without reload.
  var shell = document.querySelector('[data-order-attempt]');
  if (!shell || !window.fetch || !window.DOMParser) return;
  var progressAddress = '/order/progress?attempt=' + encodeURIComponent(shell.getAttribute('data-order-attempt'));
  var pageAddress = window.location.pathname + window.location.search;
  var interval = 4000;
  var timer = null;
  var busy = false;

  function panel() { return document.getElementById('track-panel'); }
  function finished() {
    var current = panel();
    return !current || current.getAttribute('data-final') === 'true';
  }
  function differs(current, answer) {
    return answer.payment !== current.getAttribute('data-payment') ||
      answer.service !== current.getAttribute('data-service') ||
      (answer.orderNumber || '') !== (current.getAttribute('data-order-number') || '');
  }
  function stop() {
    if (timer !== null) clearInterval(timer);
    timer = null;
  }
  function start() {
    if (timer !== null || finished() || document.visibilityState !== 'visible') return;
    timer = setInterval(poll, interval);
  }
  function replacePanel() {
    return fetch(pageAddress, {headers: {'Accept': 'text/html'}, cache: 'no-store'})
      .then(function (response) {
        if (!response.ok) throw new Error('status ' + response.status);
        return response.text();
      })
      .then(function (html) {
        var fresh = new DOMParser().parseFromString(html, 'text/html').getElementById('track-panel');
        var current = panel();
        if (fresh && current) current.replaceWith(document.adoptNode(fresh));
      });
  }
  function poll() {
    if (busy || finished()) { if (finished()) stop(); return; }
    busy = true;
    fetch(progressAddress, {headers: {'Accept': 'application/json'}, cache: 'no-store'})
      .then(function (response) {
        if (response.status === 404) { stop(); return null; }
        if (!response.ok) throw new Error('status ' + response.status);
        return response.json();
      })
      .then(function (answer) {
        var current = panel();
        if (answer && current && differs(current, answer)) return replacePanel();
        return null;
      })
      .catch(function () {})
      .then(function () {
        busy = false;
        if (finished()) stop();
      });
  }

  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'visible') { poll(); start(); }
    else stop();
  });
  window.addEventListener('pageshow', function (event) {
    if (event.persisted) { poll(); start(); }
  });
  start();
})();
