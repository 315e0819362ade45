#pragma once

#include "JsonParser.h"
#include "ServerTypes.h"

#include <QList>
#include <QString>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace rpc {

// A fixed number of threads, each with the resources its factory made for it (a database
// connection) and a JSON parser, taking jobs in the order they were posted. A job posted while
// every worker is busy waits in the queue.
class WorkerPool {
public:
    using Job = std::function<void(ServerWorker&, JsonParser&)>;

    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts count workers and waits until each made its resources; false with the first
    // failure in *error (every worker is stopped again).
    bool start(int count, const WorkerFactory& factory, QString* error);
    void post(Job job);
    // Jobs still queued are dropped; the running ones finish first.
    void stop();

private:
    void run(const WorkerFactory& factory);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_ready;
    std::deque<Job> m_jobs; // guarded by m_mutex
    bool m_stopping = false;
    int m_started = 0;
    QString m_failure;
    QList<QThread*> m_threads;
};

} // namespace rpc
