#pragma once

#include <chrono>

// How long and how many the local web server allows one client. The defaults are the server's; tests set
// shorter times and smaller numbers to see them at work.
struct HttpLimits {
    static constexpr std::chrono::milliseconds kHeaderTimeout {5000};
    static constexpr std::chrono::milliseconds kBodyTimeout {15000};
    static constexpr std::chrono::milliseconds kIdleTimeout {5000};
    static constexpr std::chrono::milliseconds kWriteStallTimeout {15000};
    static constexpr int kMaxConnectionsPerAddress = 24;

    // The whole head of a request (request line and headers) within this time of its first byte.
    std::chrono::milliseconds headerTimeout = kHeaderTimeout;
    // The whole body within this time of the end of the head.
    std::chrono::milliseconds bodyTimeout = kBodyTimeout;
    // A kept-alive connection with no request under way and nothing left to send is closed after this.
    std::chrono::milliseconds idleTimeout = kIdleTimeout;
    // A client that takes none of its pending answers for this long is dropped.
    std::chrono::milliseconds writeStallTimeout = kWriteStallTimeout;
    // Open connections from one address; the next one is closed at once.
    int maxConnectionsPerAddress = kMaxConnectionsPerAddress;
    // Connections from this computer itself (its own browser, the cashier's window: 127.0.0.1 and ::1, not the
    // rest of 127/8) are not counted.
    bool loopbackUncounted = true;
};
