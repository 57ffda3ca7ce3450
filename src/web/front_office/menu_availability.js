(function () {
  'use strict';
  // Keeps an open menu honest: every 10 s while the page is visible, asks what is left of each product.
  // A product at 0 is marked "Épuisé" and cannot be chosen, limits follow the stock, the basket loses what
  // can no longer be served (with a notice), and products that were not on the page are announced.
  var form = document.getElementById('checkout-form');
  var address = form ? form.getAttribute('data-availability') : null;
  if (!address || !window.fetch) return;
  var news = document.getElementById('menu-news');
  var notice = document.getElementById('cart-notice');
  var cards = Array.prototype.slice.call(document.querySelectorAll('.product-card[data-product-id]'));
  var interval = 10000;
  var timer = null;
  var busy = false;
  var etag = null;

  function quantityText(value) {
    return value === Math.floor(value) ? String(value) : value.toFixed(2);
  }
  function setDisabled(card, disabled) {
    Array.prototype.forEach.call(card.querySelectorAll('input[data-product-input], button[data-action]'), function (control) {
      control.disabled = disabled;
    });
  }
  // Applies what is left of one product to its card; answers the basket change it forced, if any.
  function applyToCard(card, available, listed) {
    var input = card.querySelector('input[data-product-input]');
    var plus = card.querySelector('button[data-action="increment"]');
    var label = card.querySelector('.availability');
    var name = card.getAttribute('data-name') || 'Produit';
    var soldOut = !(available > 0);
    var limit = soldOut ? 0 : available;
    if (input) input.setAttribute('max', String(limit));
    if (plus) plus.setAttribute('data-max', String(limit));
    card.classList.toggle('is-sold-out', soldOut);
    if (label) label.textContent = soldOut ? (listed ? 'Épuisé' : 'Indisponible') : 'Disponible : ' + quantityText(available);
    setDisabled(card, soldOut);
    if (!input) return null;
    var chosen = Number(input.value) || 0;
    var allowed = Math.floor(limit);
    if (chosen <= allowed) return null;
    input.value = String(allowed);
    return allowed > 0 ? '« ' + name + ' » : plus que ' + allowed + ' disponible' + (allowed > 1 ? 's' : '') +
      ', quantité ajustée.' : '« ' + name + ' » est épuisé et a été retiré du panier.';
  }
  function showNotice(changes) {
    if (!notice || !changes.length) return;
    notice.textContent = '';
    var title = document.createElement('strong');
    title.textContent = 'Votre panier a changé';
    notice.appendChild(title);
    changes.forEach(function (text) {
      var line = document.createElement('span');
      line.textContent = text;
      notice.appendChild(line);
    });
    notice.hidden = false;
  }
  function apply(answer) {
    if (!answer || !Array.isArray(answer.products)) return;
    var available = {};
    answer.products.forEach(function (product) {
      if (product && typeof product.id === 'number' && typeof product.available === 'number')
        available[product.id] = product.available;
    });
    var shown = {};
    var changes = [];
    var changedInput = null;
    cards.forEach(function (card) {
      var id = card.getAttribute('data-product-id');
      shown[id] = true;
      var listed = Object.prototype.hasOwnProperty.call(available, id);
      var change = applyToCard(card, listed ? available[id] : 0, listed);
      if (change) {
        changes.push(change);
        changedInput = card.querySelector('input[data-product-input]');
      }
    });
    // The menu script rebuilds the basket on a change of any quantity.
    if (changedInput) changedInput.dispatchEvent(new Event('change'));
    showNotice(changes);
    var fresh = Object.keys(available).some(function (id) { return !shown[id] && available[id] > 0; });
    if (news && fresh) news.hidden = false;
  }
  function poll() {
    if (busy) return;
    busy = true;
    var headers = {'Accept': 'application/json'};
    if (etag) headers['If-None-Match'] = etag;
    fetch(address, {headers: headers, cache: 'no-store'})
      .then(function (response) {
        if (response.status === 304 || !response.ok) return null;
        etag = response.headers.get('ETag') || null;
        return response.json();
      })
      .then(apply)
      .catch(function () {})
      .then(function () { busy = false; });
  }
  function start() {
    if (timer === null && document.visibilityState === 'visible') timer = setInterval(poll, interval);
  }
  function stop() {
    if (timer !== null) clearInterval(timer);
    timer = null;
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'visible') { poll(); start(); }
    else stop();
  });
  window.addEventListener('pageshow', function (event) {
    if (event.persisted) poll();
  });
  start();
})();
