#pragma once

#include <QObject>

// A Papi payment link being asked for, outside the payment queue, for an attempt already written. A basket
// form submitted again meanwhile waits for it to settle, then answers with the link the first submission
// recorded.
class PendingPapiLink : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // The link was recorded, or given up; emitted once.
    void settled();
};
