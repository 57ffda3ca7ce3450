#pragma once

class DatabaseHelper;
class QString;
class QTextStream;

// `servora --list-backups`: the copies in the backups folder, oldest first, with their date, size and
// number of orders. Answers the exit status.
int listBackupsCommand(DatabaseHelper &database, QTextStream &out);

// `servora --restore FILE` (Servora not running): checks the copy, sets the current file aside, puts the
// copy in its place and says what it did, in plain French. Answers the exit status.
int restoreCommand(DatabaseHelper &database, const QString &file, QTextStream &out, QTextStream &err);
