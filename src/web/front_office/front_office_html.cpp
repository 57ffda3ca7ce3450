#include "web/front_office/front_office_html.h"

#include "common/formats.h"
#include "web/front_office/front_office_page.h"
#include "web/html_page.h"

namespace {

constexpr QStringView kMenuStyle = uR"css(
[hidden]{display:none !important}
.shell{max-width:1240px}
.hero{position:relative;overflow:hidden;border-radius:26px;padding:22px 18px;color:#fff;box-shadow:var(--shadow);
background:radial-gradient(120% 140% at 100% 0%,#e9834a 0%,rgba(233,131,74,0) 55%),
linear-gradient(140deg,#24160f 0%,#45210f 55%,#8f3510 100%)}
.hero-grid{display:grid;gap:18px}
.hero .badge{background:rgba(255,255,255,.14);color:#fff;border:1px solid rgba(255,255,255,.24);max-width:100%;
overflow-wrap:break-word}
.hero .badge::before{flex:none;background:#63e6a0;box-shadow:0 0 0 3px rgba(99,230,160,.25)}
.hero h1{font-size:clamp(1.65rem,6.6vw,2.7rem);margin:14px 0 8px;max-width:17ch}
.hero p{color:rgba(255,255,255,.84);max-width:62ch;font-size:.95rem}
.hero-note{display:grid;grid-template-columns:auto minmax(0,1fr);align-content:start;gap:8px 14px;padding:14px 16px;
border-radius:18px;background:rgba(255,255,255,.1);border:1px solid rgba(255,255,255,.2);font-weight:700;
overflow-wrap:break-word;text-align:right}
.hero-note strong{font-weight:500;color:rgba(255,255,255,.75);font-size:.88rem;text-align:left}
.layout{display:grid;gap:16px;margin-top:16px}
.menu-column{display:grid;gap:14px;min-width:0;align-content:start}
.section,.search-shell{background:var(--paper);border:1px solid var(--line);border-radius:var(--radius);padding:16px;
box-shadow:var(--shadow)}
.filter-label{display:block;margin:0 0 8px;font-size:.74rem;font-weight:750;text-transform:uppercase;
letter-spacing:.08em;color:var(--muted)}
.filter-chip-group{display:flex;flex-wrap:wrap;gap:8px}
.filter-chip{min-height:42px;padding:8px 16px;border:1.5px solid var(--line);border-radius:999px;background:#fff;
font-weight:650;font-size:.92rem;cursor:pointer;overflow-wrap:break-word;transition:background .15s,border-color .15s}
.filter-chip:hover{border-color:var(--accent)}
.filter-chip.is-active{background:var(--ink);border-color:var(--ink);color:#fff}
.search-form{position:relative;display:flex;gap:8px}
.search-input{flex:1;min-width:0}
.search-button{flex:none;width:54px;min-height:48px;border:0;border-radius:14px;background:var(--accent);color:#fff;
font-size:1.15rem;cursor:pointer}
.search-suggestions{position:absolute;left:0;right:0;top:calc(100% + 6px);z-index:30;display:grid;gap:2px;padding:6px;
max-height:min(380px,62vh);overflow:auto;background:#fff;border:1px solid var(--line);border-radius:16px;
box-shadow:0 18px 44px rgba(34,26,21,.18)}
.search-suggestions-label{padding:6px 10px 4px;font-size:.7rem;font-weight:750;text-transform:uppercase;
letter-spacing:.08em;color:var(--muted)}
.search-suggestion{display:flex;justify-content:space-between;align-items:center;gap:12px;width:100%;padding:11px 10px;
border:0;border-radius:10px;background:transparent;text-align:left;font-size:.96rem;cursor:pointer}
.search-suggestion:hover,.search-suggestion:focus-visible{background:var(--accent-soft);outline:none}
.search-suggestion strong{color:var(--accent-deep);font-weight:800}
.search-suggestion-meta{flex:none;max-width:45%;overflow:hidden;text-overflow:ellipsis;white-space:nowrap;
padding:2px 9px;border-radius:999px;background:var(--bg);color:var(--muted);font-size:.76rem}
.search-summary{margin-top:10px;font-size:.86rem;color:var(--muted)}
.empty-section{display:grid;gap:4px;padding:28px 16px;text-align:center;color:var(--muted)}
.empty-section strong{color:var(--ink);font-size:1.05rem}
.menu-results{display:grid;gap:14px}
.category-section{display:grid;gap:14px}
.category-head{display:flex;align-items:center;justify-content:space-between;gap:12px}
.category-head h2{font-size:1.25rem;min-width:0;overflow-wrap:break-word}
.category-count{flex:none;padding:3px 10px;border-radius:999px;background:var(--accent-soft);color:var(--accent-deep);
font-size:.8rem;font-weight:700}
.products{display:grid;gap:12px}
.product-card{display:grid;grid-template-columns:92px minmax(0,1fr);gap:12px;padding:10px;border:1px solid var(--line);
border-radius:18px;background:#fff;transition:border-color .15s,box-shadow .15s}
.product-card:focus-within{border-color:#efb48f;box-shadow:0 0 0 3px var(--accent-soft)}
.product-media{width:92px;height:92px;overflow:hidden;border-radius:14px;background:var(--accent-soft)}
.product-media img{display:block;width:100%;height:100%;object-fit:cover}
.product-placeholder{display:grid;place-items:center;width:100%;height:100%;color:var(--accent-deep);font-size:1.6rem;
font-weight:800;letter-spacing:.04em;background:linear-gradient(135deg,#fde9db,#f5c3a0)}
.product-body{display:flex;flex-direction:column;gap:3px;min-width:0}
.product-body>strong{font-size:1.02rem;line-height:1.25;overflow-wrap:break-word}
.product-meta{font-size:.84rem;color:var(--muted);overflow-wrap:break-word}
.product-description{font-size:.84rem;color:var(--muted);display:-webkit-box;-webkit-line-clamp:2;
-webkit-box-orient:vertical;overflow:hidden}
.product-description:empty{display:none}
.availability{font-size:.8rem;font-weight:700;color:var(--ok)}
.qty-row{display:flex;align-items:center;gap:6px;margin-top:auto;padding-top:6px}
.qty-row button{display:grid;place-items:center;flex:none;width:42px;height:42px;border:1.5px solid var(--line);
border-radius:12px;background:var(--bg);font-size:1.35rem;font-weight:700;line-height:1;cursor:pointer;
touch-action:manipulation}
.qty-row button[data-action=increment]{background:var(--accent);border-color:var(--accent);color:#fff}
.qty-row button:active{transform:scale(.94)}
.qty-row input{width:64px;height:42px;border:1.5px solid var(--line);border-radius:12px;background:#fff;
text-align:center;font-weight:750;font-size:1rem;-moz-appearance:textfield;appearance:textfield}
.qty-row input::-webkit-inner-spin-button,.qty-row input::-webkit-outer-spin-button{-webkit-appearance:none;margin:0}
.qty-row input:focus{outline:none;border-color:var(--accent)}
.cart-column{min-width:0}
#checkout-form{display:grid;gap:14px}
.cart-title{display:flex;align-items:center;justify-content:space-between;gap:12px}
.cart-title h2{font-size:1.35rem}
#cart-count{padding:4px 12px;border-radius:999px;background:var(--ink);color:#fff;font-size:.82rem;font-weight:700}
.flash{padding:12px 14px;border:1px solid #f3c0ba;border-radius:14px;background:var(--bad-soft);color:var(--bad);
font-weight:650}
.cart-empty{padding:18px 14px;border:1.5px dashed var(--line);border-radius:14px;text-align:center;color:var(--muted);
font-size:.92rem}
.cart-items{display:grid;overflow:hidden;border:1px solid var(--line);border-radius:14px;background:#fff}
.cart-item{display:grid;grid-template-columns:minmax(0,1fr) auto;gap:2px 12px;padding:10px 12px;
border-bottom:1px solid var(--line)}
.cart-item:last-child{border-bottom:0}
.cart-item-name{font-weight:650;overflow-wrap:break-word}
.cart-item-meta{grid-column:1;font-size:.84rem;color:var(--muted)}
.cart-item strong{grid-column:2;grid-row:1/span 2;align-self:center;white-space:nowrap}
.field{display:grid;gap:8px}
.field>strong{font-size:.74rem;text-transform:uppercase;letter-spacing:.08em;color:var(--muted)}
.payment-options{display:grid;grid-template-columns:1fr 1fr;gap:8px}
.payment-option{display:flex;align-items:center;gap:8px;min-height:48px;padding:10px 12px;border:1.5px solid var(--line);
border-radius:14px;background:#fff;font-weight:650;font-size:.92rem;cursor:pointer}
.payment-option input{flex:none;width:18px;height:18px;margin:0;accent-color:var(--accent)}
.payment-option:has(input:checked){border-color:var(--accent);background:var(--accent-soft)}
.cart-total{display:flex;justify-content:space-between;align-items:baseline;gap:12px;padding:14px 16px;
border-radius:16px;background:var(--ink);color:#fff;font-weight:600}
.cart-total strong{font-size:1.4rem;white-space:nowrap}
.cta{width:100%;min-height:54px;border:0;border-radius:16px;background:var(--accent);color:#fff;font-weight:800;
font-size:1.05rem;cursor:pointer;box-shadow:0 8px 20px rgba(194,80,28,.28);transition:background .15s}
.cta:hover:not(:disabled){background:var(--accent-deep)}
.cta:disabled{background:#ddd3ca;color:#85776d;box-shadow:none;cursor:not-allowed}
.helper{font-size:.82rem;color:var(--muted)}
@media (max-width:679.98px){
.filter-chip{flex:1 1 auto}
.search-form{flex-direction:column}
.search-button{width:100%}
}
@media (min-width:680px){
.hero{padding:32px}
.hero-grid{grid-template-columns:minmax(0,1.6fr) minmax(220px,1fr);align-items:end}
.section,.search-shell{padding:20px}
.products{grid-template-columns:repeat(auto-fill,minmax(220px,1fr))}
.product-card{grid-template-columns:1fr;grid-template-rows:auto 1fr;padding:0;overflow:hidden}
.product-media{width:100%;height:auto;aspect-ratio:16/10;border-radius:0}
.product-body{padding:12px 14px 14px}
}
@media (min-width:980px){
.layout{grid-template-columns:minmax(0,1fr) 370px;align-items:start;gap:22px}
.cart-column{position:sticky;top:16px}
}
)css";

// Runs once at load. Everything it needs is in the data attributes of the cards, inputs and chips.
constexpr QStringView kMenuScript = uR"js(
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
      if (quantity <= 0) return;
      var card = input.closest('.product-card');
      var price = card ? number(card.getAttribute('data-price'), 0) : 0;
      var name = card ? card.getAttribute('data-name') || '' : '';
      totalQuantity += quantity;
      totalAmount += price * quantity;
      html += '<div class="cart-item"><div class="cart-item-name">' + escapeHtml(name) + '</div>' +
        '<div class="cart-item-meta">' + quantity + ' x ' + formatMoney(price) + '</div>' +
        '<strong>' + formatMoney(price * quantity) + '</strong></div>';
    });
    if (cartItems) { cartItems.innerHTML = html; cartItems.hidden = totalQuantity <= 0; }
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

  selectedCategory = 'all';
  applyFilters();
  updateBasket();
})();
)js";

constexpr QStringView kIntroOffered
    = u"Choisissez vos articles puis votre mode de paiement. Les paiements Mobile banking vont directement au service "
      u"après confirmation de paiement, tandis que le paiement à la caisse nécessite de passer par le caissier pour "
      u"validation.";
constexpr QStringView kIntroManual = u"Choisissez vos articles puis confirmez votre commande. La caisse vérifiera "
                                     u"ensuite le paiement en cash ou mobile money avant envoi au service.";
constexpr QStringView kHelperStock
    = u"Le stock est revérifié côté serveur. Le paiement à la caisse attend une validation caisse, tandis qu'un "
      u"paiement Papi crée la commande automatiquement après confirmation.";
constexpr QStringView kHelperOffered
    = u"Choisissez votre opérateur ici. Le provider Papi est déterminé automatiquement selon votre choix.";
constexpr QStringView kHelperNotConfigured
    = u"L’intégration mobile money est activée mais la clé API Papi manque encore. Le parcours repasse "
      u"temporairement en validation manuelle.";
constexpr QStringView kHelperNotEnabled = u"L’intégration Papi est configurée mais désactivée. La commande passera "
                                          u"d’abord par une confirmation manuelle avec référence optionnelle.";
constexpr QStringView kHelperNeither = u"L’intégration mobile money est désactivée. La caisse confirmera "
                                       u"manuellement les paiements cash ou mobile money.";

struct PaymentChoice {
    QLatin1String value;
    QStringView label;
};

constexpr PaymentChoice kPaymentChoices[] = {
    {QLatin1String("CASH"), u"À la caisse"},
    {QLatin1String("MVOLA"), u"MVola"},
    {QLatin1String("ORANGE_MONEY"), u"Orange Money"},
    {QLatin1String("AIRTEL_MONEY"), u"Airtel Money"},
};

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

QString articleCountLabel(qint64 count)
{
    return countLabel(count, u"article");
}

// Category, name, reference, then the description and the unit when they are not blank, joined by spaces.
QString searchableMenuText(const QString &categoryName, const FrontOfficeMenuProduct &product)
{
    QString text = categoryName;
    text += QLatin1Char(' ');
    text += product.productName;
    text += QLatin1Char(' ');
    text += product.productReference;
    if (!isBlank(product.productDescription)) {
        text += QLatin1Char(' ');
        text += product.productDescription->trimmed();
    }
    if (!isBlank(product.unit)) {
        text += QLatin1Char(' ');
        text += product.unit->trimmed();
    }
    return text;
}

void appendAttribute(QString &out, QLatin1String name, const QString &value)
{
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    appendEscapedHtml(out, value);
    out += QLatin1Char('"');
}

void appendProductCard(QString &out, const FrontOfficeMenuCategory &category, const FrontOfficeMenuProduct &product)
{
    const QString id = QString::number(product.productId);
    const QString available = decimalAttributeValue(product.availableQuantity);

    out += QLatin1String("<article class=\"product-card\"");
    appendAttribute(out, QLatin1String("data-product-id"), id);
    appendAttribute(out, QLatin1String("data-price"), decimalAttributeValue(product.unitPrice));
    appendAttribute(out, QLatin1String("data-name"), product.productName);
    appendAttribute(out, QLatin1String("data-category-id"), QString::number(category.id));
    appendAttribute(out, QLatin1String("data-category-name"), category.name);
    appendAttribute(out, QLatin1String("data-searchable"), searchableMenuText(category.name, product));
    out += QLatin1String(">\n<div class=\"product-media\">");
    if (!isBlank(product.productImageUri)) {
        out += QLatin1String("<img");
        appendAttribute(out, QLatin1String("src"), product.productImageUri->trimmed());
        appendAttribute(out, QLatin1String("alt"), product.productName);
        out += QLatin1String(" loading=\"lazy\" decoding=\"async\">");
    } else {
        out += QLatin1String("<div class=\"product-placeholder\">");
        appendEscapedHtml(out, productInitials(product.productName));
        out += QLatin1String("</div>");
    }
    out += QLatin1String("</div>\n<div class=\"product-body\"><strong>");
    appendEscapedHtml(out, product.productName);
    out += QLatin1String("</strong><div class=\"product-meta\">");
    appendEscapedHtml(out, product.productReference);
    out += QLatin1String(" - ");
    out += formatMoney(product.unitPrice);
    if (!isBlank(product.unit)) {
        out += QLatin1String(" - ");
        appendEscapedHtml(out, *product.unit);
    }
    out += QLatin1String("</div><div class=\"product-description\">");
    if (product.productDescription)
        appendEscapedHtml(out, *product.productDescription);
    else
        out += QLatin1String("Sans description supplementaire.");
    out += QLatin1String("</div><div class=\"availability\">Disponible : ");
    out += formatQuantity(product.availableQuantity);
    out += QLatin1String("</div>\n<div class=\"qty-row\"><button type=\"button\" data-action=\"decrement\" "
                         "data-target=\"qty_");
    out += id;
    out += QLatin1String("\" aria-label=\"Retirer un article\">-</button><input type=\"number\" name=\"qty_");
    out += id;
    out += QLatin1String("\" id=\"qty_");
    out += id;
    out += QLatin1String("\" form=\"checkout-form\" min=\"0\" max=\"");
    out += available;
    out += QLatin1String("\" step=\"1\" value=\"0\" data-product-input>"
                         "<button type=\"button\" data-action=\"increment\" data-target=\"qty_");
    out += id;
    out += QLatin1String("\" data-max=\"");
    out += available;
    out += QLatin1String("\" aria-label=\"Ajouter un article\">+</button></div>\n</div>\n</article>\n");
}

void appendMenuColumn(QString &out, const FrontOfficeMenu &menu)
{
    out += QLatin1String("<section class=\"menu-column\">\n");
    if (menu.categories.isEmpty()) {
        out += QLatin1String("<div class=\"section\"><div class=\"empty-section\">Aucun produit disponible pour le "
                             "moment. Le personnel peut avoir masque les produits ou le stock est epuise."
                             "</div></div>\n</section>\n");
        return;
    }

    out += QLatin1String("<div class=\"section filters-panel\"><p class=\"filter-label\">Filtrer par</p>"
                         "<div id=\"category-filters\" class=\"filter-chip-group\">"
                         "<button type=\"button\" class=\"filter-chip is-active\" data-category-filter=\"all\">"
                         "Toutes les categories</button>");
    for (const FrontOfficeMenuCategory &category : menu.categories) {
        out += QLatin1String("<button type=\"button\" class=\"filter-chip\" data-category-filter=\"");
        out += QString::number(category.id);
        out += QLatin1String("\">");
        appendEscapedHtml(out, category.name);
        out += QLatin1String("</button>");
    }
    out += QLatin1String("</div></div>\n");

    out += QLatin1String(
        "<div class=\"search-shell\"><label class=\"filter-label\" for=\"menu-search-input\">Rechercher un article"
        "</label><form id=\"menu-search-form\" class=\"search-form\" autocomplete=\"off\">"
        "<input id=\"menu-search-input\" class=\"search-input\" type=\"search\" placeholder=\"Nom du produit\" "
        "data-search-input><button type=\"submit\" class=\"search-button\" aria-label=\"Lancer la recherche\">"
        "&#128269;</button><div id=\"menu-search-suggestions\" class=\"search-suggestions\" hidden></div></form>"
        "<p id=\"menu-search-summary\" class=\"search-summary\">Saisissez quelques lettres puis validez ou choisissez "
        "une suggestion.</p></div>\n"
        "<div id=\"menu-filter-empty\" class=\"section empty-section\" hidden><strong>Aucun article visible</strong>"
        "<span>La recherche n'a donne aucun resultat.</span></div>\n"
        "<div id=\"menu-results\" class=\"menu-results\">\n");

    for (const FrontOfficeMenuCategory &category : menu.categories) {
        const QString label = articleCountLabel(category.products.size());
        out += QLatin1String("<article class=\"section category-section\" data-category-id=\"");
        out += QString::number(category.id);
        out += QLatin1String("\" data-category-name=\"");
        appendEscapedHtml(out, category.name);
        out += QLatin1String("\">\n<div class=\"category-head\"><h2>");
        appendEscapedHtml(out, category.name);
        out += QLatin1String("</h2><span class=\"category-count\" data-category-count data-default-label=\"");
        out += label;
        out += QLatin1String("\">");
        out += label;
        out += QLatin1String("</span></div>\n<div class=\"products\">\n");
        for (const FrontOfficeMenuProduct &product : category.products)
            appendProductCard(out, category, product);
        out += QLatin1String("</div>\n</article>\n");
    }
    out += QLatin1String("</div>\n</section>\n");
}

void appendBasket(QString &out, const FrontOfficeMenu &menu, bool mobileMoneyEnabled, bool papiConfigured,
    const std::optional<QString> &flashMessage, const QString &selectedPaymentMethod)
{
    const bool offered = mobileMoneyEnabled && papiConfigured;

    out += QLatin1String("<aside class=\"cart-column\">\n<form id=\"checkout-form\" class=\"section\" "
                         "method=\"post\" action=\"/order/checkout?table=");
    appendQueryComponent(out, menu.table.qrToken);
    out += QLatin1String("\">\n<div class=\"cart-title\"><h2>Panier</h2><span id=\"cart-count\">0 article</span>"
                         "</div>\n");
    if (flashMessage) {
        out += QLatin1String("<div class=\"flash\">");
        appendEscapedHtml(out, *flashMessage);
        out += QLatin1String("</div>\n");
    }
    out += QLatin1String("<div id=\"cart-empty\" class=\"cart-empty\">Ajoutez au moins un produit pour lancer le "
                         "paiement.</div>\n<div id=\"cart-items\" class=\"cart-items\" hidden></div>\n");
    if (offered) {
        out += QLatin1String("<div class=\"field\"><strong>Mode de paiement</strong><div class=\"payment-options\">");
        for (const PaymentChoice &choice : kPaymentChoices) {
            out += QLatin1String("<label class=\"payment-option\"><input type=\"radio\" name=\"payment_method\" "
                                 "value=\"");
            out += choice.value;
            out += QLatin1Char('"');
            if (selectedPaymentMethod == choice.value)
                out += QLatin1String(" checked");
            out += QLatin1String("><span>");
            out += choice.label;
            out += QLatin1String("</span></label>");
        }
        out += QLatin1String("</div></div>\n");
    } else {
        out += QLatin1String("<input type=\"hidden\" name=\"payment_method\" value=\"CASH\">\n");
    }
    out += QLatin1String("<div class=\"cart-total\">Total<strong id=\"cart-total\">");
    out += formatMoney(0);
    out += QLatin1String("</strong></div>\n<button id=\"checkout-button\" class=\"cta\" type=\"submit\" disabled>");
    if (offered && selectedPaymentMethod != QLatin1String("CASH"))
        out += QLatin1String("Valider et payer");
    else
        out += u"Vérifier la commande";
    out += QLatin1String("</button>\n<p class=\"helper\">");
    out += kHelperStock;
    out += QLatin1String("</p>\n<p class=\"helper\">");
    if (offered)
        out += kHelperOffered;
    else if (mobileMoneyEnabled)
        out += kHelperNotConfigured;
    else if (papiConfigured)
        out += kHelperNotEnabled;
    else
        out += kHelperNeither;
    out += QLatin1String("</p>\n</form>\n</aside>\n");
}

qsizetype estimatedSize(const FrontOfficeMenu &menu)
{
    qsizetype size = kMenuStyle.size() + frontOfficeBaseStyle().size() + kMenuScript.size() + 6000;
    for (const FrontOfficeMenuCategory &category : menu.categories) {
        size += 400 + category.name.size() * 2;
        for (const FrontOfficeMenuProduct &product : category.products) {
            size += 1300 + (product.productName.size() + category.name.size()) * 4;
            size += product.productDescription ? product.productDescription->size() * 2 : 0;
            size += product.productImageUri ? product.productImageUri->size() : 0;
        }
    }
    return size;
}

} // namespace

QString frontOfficeHtml(const FrontOfficeMenu &menu, bool mobileMoneyEnabled, bool papiConfigured,
    const std::optional<QString> &flashMessage, const QString &selectedPaymentMethod)
{
    const bool offered = mobileMoneyEnabled && papiConfigured;
    QString out;
    out.reserve(estimatedSize(menu));

    appendPageStart(out, u"servora - Menu", frontOfficeBaseStyle(), kMenuStyle);
    out += QLatin1String("<main class=\"shell\">\n<section class=\"hero\"><div class=\"hero-grid\">\n<div>"
                         "<div class=\"badge\">Table active: ");
    appendEscapedHtml(out, menu.table.name);
    out += QLatin1String("</div><h1>Commandez depuis votre table</h1><p>");
    out += offered ? kIntroOffered : kIntroManual;
    out += u"</p></div>\n<div class=\"hero-note\"><strong>Référence table</strong>";
    appendEscapedHtml(out, isBlank(menu.table.reference) ? menu.table.qrToken : *menu.table.reference);
    out += u"<strong>Catégories disponibles</strong>";
    out += QString::number(menu.categories.size());
    out += QLatin1String("</div>\n</div></section>\n<div class=\"layout\">\n");
    appendMenuColumn(out, menu);
    appendBasket(out, menu, mobileMoneyEnabled, papiConfigured, flashMessage, selectedPaymentMethod);
    out += QLatin1String("</div>\n</main>\n<script>");
    out += kMenuScript;
    out += QLatin1String("</script>\n");
    appendPageEnd(out);
    return out;
}
