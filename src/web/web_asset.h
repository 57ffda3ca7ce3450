#pragma once

#include <QString>
#include <QStringView>

// The style sheets and scripts of the pages live as files of their own beside the generators (`*.css`,
// `*.js` under src/web) and are compiled into this library as resources. Each is read once, on first use,
// and kept for the life of the process: a page costs no file read.
//
// `path` is the file's path below src/web, e.g. "front_office/menu.css". The text comes back with one line
// break in front, so that what follows an opening <style> or <script> starts on a line of its own. A name
// that was not compiled in is a programming error: it throws std::logic_error.
const QString &webAsset(QStringView path);
