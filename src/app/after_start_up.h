#pragma once

class DatabaseHelper;
class LocalHttpServerService;
class QObject;

// The daily copies of the database (taken at start-up when the newest is more than a day old, then at
// night), for as long as `owner` lives. Both the window and the headless server run them.
void scheduleBackups(QObject *owner, DatabaseHelper &database);

// What the desktop application does once its start-up sequence has succeeded: the daily copies, and the
// start of the local server when the manager asked for it ("Démarrer le serveur à l'ouverture"),
// exactly as the "Demarrer le serveur" button does.
void runAfterStartUp(QObject *owner, DatabaseHelper &database, LocalHttpServerService &server);
