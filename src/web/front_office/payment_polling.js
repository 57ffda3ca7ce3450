  var resolved = false;
  function setText(id, text) {
    var element = document.getElementById(id);
    if (element) element.textContent = text;
  }
  function settle(title, subtitle, paymentStatus, orderState, hint, address) {
    setText('result-title', title);
    setText('result-subtitle', subtitle);
    setText('payment-status-value', paymentStatus);
    setText('order-state-value', orderState);
    setText('payment-polling-hint', hint);
    setTimeout(function () { window.location.replace(address); }, 600);
  }
  function poll() {
    if (resolved) return;
    fetch(statusAddress, {headers: {'Accept': 'application/json'}, cache: 'no-store'})
      .then(function (response) {
        if (!response.ok) throw new Error('status ' + response.status);
        return response.json();
      })
      .then(function (answer) {
        if (resolved || !answer || typeof answer !== 'object') return;
        var status = typeof answer.paymentStatus === 'string' ? answer.paymentStatus : 'PENDING';
        if (answer.found !== true || status === 'PENDING') {
          setText('payment-polling-hint', 'Vérification automatique en cours. Nouvelle tentative dans quelques secondes.');
          return;
        }
        resolved = true;
        if (status === 'SUCCESS') {
          settle('Paiement confirmé', 'Le webhook a confirmé le paiement. Finalisation de la commande en cours...',
                 'Succès', 'Confirmation en cours', 'Paiement confirmé. Redirection en cours...', successAddress);
        } else {
          settle('Paiement refusé', 'Le webhook a signale un echec de paiement.',
                 'Echoue', 'Non confirmée', 'Paiement refusé. Redirection en cours...', failureAddress);
        }
      })
      .catch(function () {});
  }
  poll();
  setInterval(poll, 5000);
