#pragma once

#include <memory>

class DatabaseHelper;
class LocalServerRuntimeService;
class QObject;

// Starts the local server with the application when the manager asked for it ("Démarrer le serveur à
// l'ouverture"), exactly as the "Demarrer le serveur" button does. The runtime lives as long as its start,
// whatever happens to `owner` meanwhile; the outcome is dropped once `owner` is gone.
void startServerWithTheApplication(
    QObject *owner, std::unique_ptr<LocalServerRuntimeService> runtime, DatabaseHelper &database);
