(function () {
  'use strict';
  // The last order placed from this browser at a table, for the menu's "Suivre ma commande" link.
  var holder = document.querySelector('[data-order-attempt][data-table-token]');
  if (!holder) return;
  try {
    window.localStorage.setItem('servora.lastOrder.' + holder.getAttribute('data-table-token'),
      holder.getAttribute('data-order-attempt'));
  } catch (error) {
    // Storage refused (private browsing): the menu simply shows no link.
  }
})();
