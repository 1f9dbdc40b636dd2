#pragma once

#include "sidelist/loader/feed_transport.h"

#include <QSslConfiguration>

#include <chrono>

// The feed transport over a bounded HTTP request: HTTPS verified as the system does it,
// no cookies, no cache, redirects followed only within the same origin, the head counted
// against a cap of its own and at most a byte over the feed's size limit read, and the
// whole request ended, its connection closed, when it outlasts `totalTimeout`.
//
// Threads: each call makes its request on the calling thread and answers through that
// thread's event loop; the list model calls it on the main thread.
namespace sidelist::NetworkTransport {

struct Options {
    // The TLS settings of every request. Production keeps the system's; tests pass a
    // configuration that trusts only their own throwaway certificate.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The whole request, connecting and redirects included, is aborted after this.
    std::chrono::milliseconds totalTimeout{10000};
};

FeedTransport make(Options options = {});

}  // namespace sidelist::NetworkTransport
