  var reloading = false;
  function reload() {
    if (reloading) return;
    reloading = true;
    window.location.reload();
  }
  setInterval(function () {
    if (reloading) return;
    fetch(updatesAddress + encodeURIComponent(String(revision)), {headers: {'Accept': 'application/json'}, cache: 'no-store'})
      .then(function (response) {
        if (!response.ok) throw new Error('status ' + response.status);
        return response.json();
      })
      .then(function (answer) {
        if (!answer || typeof answer.revision !== 'number') return;
        if (answer.revision > revision) reload();
        else revision = answer.revision;
      })
      .catch(function () {});
  }, 2500);
  setTimeout(reload, 12000);
