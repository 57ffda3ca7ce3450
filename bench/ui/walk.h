#pragma once

#include <QDate>

class AdminShell;
class LocalServerRuntimeService;
class QTextStream;

// The manager's busy evening as one scripted walk through the real shell, with the local server
// running: Orders on 20 000 orders, both filters changed, the list scrolled to its end, the summary of
// the busiest day, 30 days of order history exported, then Products with 500 photos scrolled to the
// end. A timer on the event loop notes the longest pause of each step; another process asks the
// server for /health all along and times each answer.
namespace BenchWalk {

// `busiestDay`: the day the clock is pinned to while the summary is shown. Returns the exit status.
int run(AdminShell &shell, LocalServerRuntimeService &server, QDate busiestDay, QTextStream &out);

} // namespace BenchWalk
