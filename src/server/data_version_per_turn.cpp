#include "server/data_version_per_turn.h"

#include <QAbstractEventDispatcher>
#include <QThread>

namespace {

struct Memo {
    bool watching = false;
    quint64 turn = 0; // turns of this thread's event loop seen so far
    std::optional<quint64> readInTurn;
    quint64 connection = 0;
    qint64 version = 0;
};

thread_local Memo memo;

} // namespace

qint64 DataVersionPerTurn::of(SqliteConnection &connection)
{
    if (!memo.watching) {
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
            // A turn ends before the loop waits for something to happen, and another begins when it wakes
            // up: a read never outlives a wait, however long.
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] { ++memo.turn; });
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [] { ++memo.turn; });
            QObject::connect(dispatcher, &QObject::destroyed, [] { memo = Memo(); });
            memo.watching = true;
        }
    }
    const bool inLoop = memo.watching && QThread::currentThread()->loopLevel() > 0;
    if (inLoop && memo.readInTurn == memo.turn && memo.connection == connection.serial())
        return memo.version;
    memo.version = connection.dataVersion();
    memo.connection = connection.serial();
    memo.readInTurn = memo.turn;
    return memo.version;
}
