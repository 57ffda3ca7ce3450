#pragma once

class ApplicationRoot;
class QCoreApplication;

// `servora --serve`: runs the start-up sequence, starts the local web server and the payment polling,
// prints the links, and serves until SIGINT or SIGTERM.
int runHeadlessServer(QCoreApplication &app, ApplicationRoot &root);
