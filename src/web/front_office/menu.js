(function () {
  'use strict';
  var money = new Intl.NumberFormat('fr-FR', {style: 'currency', currency: 'MGA', minimumFractionDigits: 0, maximumFractionDigits: 0});
  var collator = new Intl.Collator('fr');
  var marks = /[\u0300-\u036f]/g;
  var selectedCategory = 'all';
  var committedSearch = '';
  var cards = Array.prototype.slice.call(document.querySelectorAll('.product-card'));
  var sections = Array.prototype.slice.call(document.querySelectorAll('.category-section'));
  var inputs = Array.prototype.slice.call(document.querySelectorAll('input[data-product-input]'));
  var searchForm = document.getElementById('menu-search-form');
  var searchInput = document.getElementById('menu-search-input');
  var suggestionBox = document.getElementById('menu-search-suggestions');
  var summary = document.getElementById('menu-search-summary');
  var results = document.getElementById('menu-results');
  var emptyBlock = document.getElementById('menu-filter-empty');
  var cartCount = document.getElementById('cart-count');
  var cartTotal = document.getElementById('cart-total');
  var cartEmpty = document.getElementById('cart-empty');
  var cartItems = document.getElementById('cart-items');
  var checkoutButton = document.getElementById('checkout-button');
  // The guest's notes for the kitchen, by product: one note per unit, the other units without note.
  var notes = {};
  var shownBasket = null;

  function formatMoney(value) { return money.format(value); }
  function articleLabel(count) { return count + ' article' + (count > 1 ? 's' : ''); }
  function escapeHtml(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }
  function normalize(text) { return String(text || '').normalize('NFD').replace(marks, '').toLowerCase().trim(); }
  // Normalised once: every keystroke compares against all the cards.
  var normalizedNames = cards.map(function (card) { return normalize(card.getAttribute('data-name') || 'Produit'); });
  var normalizedSearchTexts = cards.map(function (card) {
    return normalize(card.getAttribute('data-searchable') || card.getAttribute('data-name') || 'Produit');
  });
  function number(value, fallback) {
    var parsed = parseFloat(value);
    return isFinite(parsed) ? parsed : fallback;
  }

  // Normalises character by character, remembering for every normalised character its source index.
  function normalizedWithSources(text) {
    var chars = [];
    var sources = [];
    for (var i = 0; i < text.length; ) {
      var code = text.codePointAt(i);
      var width = code > 0xffff ? 2 : 1;
      var part = text.substr(i, width).normalize('NFD').replace(marks, '').toLowerCase();
      for (var j = 0; j < part.length; j++) { chars.push(part[j]); sources.push(i); }
      i += width;
    }
    sources.push(text.length);
    return {text: chars.join(''), sources: sources};
  }
  function sourceEnd(text, index) {
    var code = text.codePointAt(index);
    return index + (code > 0xffff ? 2 : 1);
  }
  function highlighted(name, query) {
    var mapped = normalizedWithSources(name);
    var at = mapped.text.indexOf(query);
    if (at < 0 || !query) return escapeHtml(name);
    var start = mapped.sources[at];
    var end = sourceEnd(name, mapped.sources[at + query.length - 1]);
    return escapeHtml(name.slice(0, start)) + '<strong>' + escapeHtml(name.slice(start, end)) + '</strong>' +
      escapeHtml(name.slice(end));
  }

  function hideSuggestions() {
    if (!suggestionBox) return;
    suggestionBox.hidden = true;
    suggestionBox.innerHTML = '';
  }
  function showSuggestions(rawQuery) {
    if (!suggestionBox) return;
    var query = normalize(rawQuery);
    var matches = [];
    cards.forEach(function (card, index) {
      var name = card.getAttribute('data-name') || 'Produit';
      var position = normalizedNames[index].indexOf(query);
      var rank;
      if (position >= 0) rank = position;
      else if (normalizedSearchTexts[index].indexOf(query) >= 0) rank = Number.MAX_SAFE_INTEGER;
      else return;
      matches.push({rank: rank, name: name, category: card.getAttribute('data-category-name') || 'Categorie'});
    });
    matches.sort(function (a, b) { return a.rank - b.rank || collator.compare(a.name, b.name); });
    matches = matches.slice(0, 6);
    if (!matches.length) { hideSuggestions(); return; }
    var html = '<p class="search-suggestions-label">Resultats</p>';
    matches.forEach(function (match) {
      html += '<button type="button" class="search-suggestion" data-suggestion-name="' + escapeHtml(match.name) + '">' +
        '<span>' + highlighted(match.name, query) + '</span>' +
        '<span class="search-suggestion-meta">' + escapeHtml(match.category) + '</span></button>';
    });
    suggestionBox.innerHTML = html;
    suggestionBox.hidden = false;
  }

  function activeChipLabel() {
    if (selectedCategory === 'all') return 'Toutes les categories';
    var chip = document.querySelector('.filter-chip.is-active');
    var label = chip ? chip.textContent.trim() : '';
    return label || 'Categorie';
  }
  function applyFilters() {
    var search = normalize(committedSearch);
    var visibleTotal = 0;
    sections.forEach(function (section) {
      var visibleInSection = 0;
      Array.prototype.forEach.call(section.querySelectorAll('.product-card'), function (card) {
        var categoryOk = selectedCategory === 'all' || selectedCategory === card.getAttribute('data-category-id');
        var searchOk = !search || normalizedSearchTexts[cards.indexOf(card)].indexOf(search) >= 0;
        var visible = categoryOk && searchOk;
        card.hidden = !visible;
        if (visible) visibleInSection++;
      });
      section.hidden = visibleInSection === 0;
      var count = section.querySelector('[data-category-count]');
      if (count) count.textContent = articleLabel(visibleInSection);
      visibleTotal += visibleInSection;
    });
    if (results) results.hidden = visibleTotal === 0;
    if (emptyBlock) {
      emptyBlock.hidden = visibleTotal !== 0;
      var title = emptyBlock.querySelector('strong');
      var text = emptyBlock.querySelector('span');
      if (title) title.textContent = 'Aucun article visible';
      if (text) text.innerHTML = committedSearch ? 'La recherche n&#39;a donne aucun resultat.'
                                                 : 'Aucun produit ne correspond a ce filtre.';
    }
    if (summary) {
      var parts = [activeChipLabel()];
      if (committedSearch) parts.push('Recherche: "' + committedSearch + '"');
      parts.push(articleLabel(visibleTotal));
      summary.textContent = parts.join(' - ');
    }
  }

  function clampInput(input) {
    var max = number(input.getAttribute('max'), 0);
    var value = input.value === '' ? 0 : Number(input.value);
    if (!isFinite(value) || value < 0) value = 0;
    if (max > 0 && value > max) value = max;
    value = Math.floor(value);
    input.value = String(value);
    return value;
  }
  function updateBasket() {
    var totalQuantity = 0;
    var totalAmount = 0;
    var html = '';
    inputs.forEach(function (input) {
      var quantity = clampInput(input);
      var id = input.name.slice(4);
      var rows = notes[id] || [];
      if (rows.length > quantity) rows.length = Math.max(0, Math.floor(quantity));
      notes[id] = rows;
      if (quantity <= 0) return;
      var card = input.closest('.product-card');
      var price = card ? number(card.getAttribute('data-price'), 0) : 0;
      var name = card ? card.getAttribute('data-name') || '' : '';
      totalQuantity += quantity;
      totalAmount += price * quantity;
      html += '<div class="cart-item"><div class="cart-item-name">' + escapeHtml(name) + '</div>' +
        '<div class="cart-item-meta">' + quantity + ' x ' + formatMoney(price) + '</div>' +
        '<strong>' + formatMoney(price * quantity) + '</strong><div class="cart-notes">';
      rows.forEach(function (text, index) {
        html += '<div class="cart-note"><span>1 x</span><input type="text" maxlength="120" ' +
          'placeholder="Ex : sans piment" aria-label="Note pour la cuisine" data-note-product="' + escapeHtml(id) +
          '" data-note-index="' + index + '" value="' + escapeHtml(text) + '"><button type="button" ' +
          'class="cart-note-remove" data-note-remove="' + escapeHtml(id) + '" data-note-index="' + index +
          '" aria-label="Retirer la note">×</button></div>';
      });
      if (rows.length < quantity) {
        html += '<button type="button" class="cart-note-add" data-note-add="' + escapeHtml(id) + '">' +
          '+ Ajouter une note</button>';
      }
      html += '</div></div>';
    });
    // Drawn again only when it changed: a quantity field that loses its focus to a button of the basket
    // (its "change") must not replace that button between the press and the release.
    if (cartItems && html !== shownBasket) {
      // A note being typed keeps its focus and caret.
      var typing = document.activeElement;
      var typed = typing && typing.hasAttribute && typing.hasAttribute('data-note-product')
        ? {product: typing.getAttribute('data-note-product'), index: typing.getAttribute('data-note-index'),
          caret: typing.selectionStart} : null;
      cartItems.innerHTML = html;
      shownBasket = html;
      if (typed) {
        var again = cartItems.querySelector('[data-note-product="' + typed.product + '"][data-note-index="' +
          typed.index + '"]');
        if (again) { again.focus(); again.setSelectionRange(typed.caret, typed.caret); }
      }
    }
    if (cartItems) cartItems.hidden = totalQuantity <= 0;
    if (cartEmpty) cartEmpty.hidden = totalQuantity > 0;
    if (cartCount) cartCount.textContent = articleLabel(totalQuantity);
    if (cartTotal) cartTotal.textContent = formatMoney(totalAmount);
    if (checkoutButton) {
      var method = document.querySelector('input[name="payment_method"]:checked');
      checkoutButton.disabled = totalQuantity <= 0;
      checkoutButton.textContent = method && method.value !== 'CASH' ? 'Valider et payer' : 'V\u00e9rifier la commande';
    }
  }
  function step(button) {
    var input = document.getElementById(button.getAttribute('data-target'));
    if (!input) return;
    var value = number(input.value, 0) + (button.getAttribute('data-action') === 'increment' ? 1 : -1);
    if (value < 0) value = 0;
    var max = number(button.getAttribute('data-max'), number(input.getAttribute('max'), 0));
    if (max > 0 && value > max) value = max;
    input.value = String(value);
    updateBasket();
  }

  document.addEventListener('click', function (event) {
    var target = event.target;
    var addNote = target.closest('[data-note-add]');
    if (addNote) {
      var addId = addNote.getAttribute('data-note-add');
      (notes[addId] = notes[addId] || []).push('');
      updateBasket();
      var fields = document.querySelectorAll('[data-note-product="' + addId + '"]');
      if (fields.length) fields[fields.length - 1].focus();
      return;
    }
    var removeNote = target.closest('[data-note-remove]');
    if (removeNote) {
      var removeId = removeNote.getAttribute('data-note-remove');
      (notes[removeId] || []).splice(Number(removeNote.getAttribute('data-note-index')), 1);
      updateBasket();
      return;
    }
    var quantityButton = target.closest('[data-action][data-target]');
    if (quantityButton) { step(quantityButton); return; }
    var chip = target.closest('.filter-chip');
    if (chip) {
      Array.prototype.forEach.call(document.querySelectorAll('.filter-chip'), function (other) {
        other.classList.toggle('is-active', other === chip);
      });
      selectedCategory = chip.getAttribute('data-category-filter') || 'all';
      applyFilters();
    }
    var suggestion = target.closest('.search-suggestion');
    if (suggestion && searchInput) {
      searchInput.value = suggestion.getAttribute('data-suggestion-name') || '';
      committedSearch = searchInput.value.trim();
      hideSuggestions();
      applyFilters();
      return;
    }
    if (!searchForm || !searchForm.contains(target)) hideSuggestions();
  });
  if (searchInput) {
    searchInput.addEventListener('input', function () {
      if (searchInput.value.trim()) { showSuggestions(searchInput.value); return; }
      committedSearch = '';
      hideSuggestions();
      applyFilters();
    });
    searchInput.addEventListener('keydown', function (event) {
      if (event.key === 'Escape') hideSuggestions();
    });
  }
  if (searchForm) {
    searchForm.addEventListener('submit', function (event) {
      event.preventDefault();
      committedSearch = searchInput ? searchInput.value.trim() : '';
      hideSuggestions();
      applyFilters();
    });
  }
  inputs.forEach(function (input) {
    input.addEventListener('input', updateBasket);
    input.addEventListener('change', updateBasket);
  });
  if (cartItems) {
    cartItems.addEventListener('input', function (event) {
      var field = event.target;
      if (!field.hasAttribute || !field.hasAttribute('data-note-product')) return;
      var rows = notes[field.getAttribute('data-note-product')];
      if (rows) rows[Number(field.getAttribute('data-note-index'))] = field.value;
    });
  }
  // Each noted unit travels as "note_<product>" = "1:<note>"; the server groups equal notes.
  (function sendNotes() {
    var form = document.getElementById('checkout-form');
    if (!form) return;
    form.addEventListener('submit', function () {
      Array.prototype.forEach.call(form.querySelectorAll('input[data-note-field]'), function (old) {
        old.parentNode.removeChild(old);
      });
      Object.keys(notes).forEach(function (id) {
        notes[id].forEach(function (text) {
          if (!String(text).trim()) return;
          var field = document.createElement('input');
          field.type = 'hidden';
          field.name = 'note_' + id;
          field.value = '1:' + text;
          field.setAttribute('data-note-field', '');
          form.appendChild(field);
        });
      });
    });
  })();
  Array.prototype.forEach.call(document.querySelectorAll('input[name="payment_method"]'), function (radio) {
    radio.addEventListener('change', updateBasket);
  });

  // The basket form's one-time key, made afresh at every load (the page itself is the same for everyone):
  // the server answers a second submission of this form with what the first one created.
  (function addFormKey() {
    var form = document.getElementById('checkout-form');
    if (!form || !window.crypto || !window.crypto.getRandomValues) return;
    var bytes = window.crypto.getRandomValues(new Uint8Array(16));
    var key = '';
    for (var i = 0; i < bytes.length; i++) key += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
    var field = document.createElement('input');
    field.type = 'hidden';
    field.name = 'form_key';
    field.value = key;
    form.insertBefore(field, form.firstChild);
  })();

  // The last order placed from this browser at this table, kept by the receipt and tracking pages.
  (function showLastOrder() {
    var link = document.getElementById('track-order-link');
    if (!link) return;
    var attempt = null;
    try {
      attempt = window.localStorage.getItem('servora.lastOrder.' + link.getAttribute('data-table-token'));
    } catch (error) {
      return;
    }
    if (!attempt) return;
    link.href = '/order/track?attempt=' + encodeURIComponent(attempt);
    link.hidden = false;
  })();

  selectedCategory = 'all';
  applyFilters();
  updateBasket();
})();
