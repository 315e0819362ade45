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

// Something a worker serves when the kernel says it is ready (a plain client socket): it is
// handed to one worker at a time, which arms it again (or ends it) before leaving it.
class PollSource {
public:
    virtual ~PollSource() = default;
    virtual void serve(ServerWorker& worker, JsonParser& json) = 0;
};

// A fixed number of threads, each with the resources its factory made for it (a database
// connection) and a JSON parser. They wait on one epoll set for either a queued job (in the
// order posted) or a ready PollSource, so a plain connection's call is read, run and answered
// by the one thread that woke for it. Whatever comes while every worker is busy waits.
class WorkerPool {
public:
    using Job = std::function<void(ServerWorker&, JsonParser&)>;

    WorkerPool();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts count workers and waits until each made its resources; false with the first
    // failure in *error (every worker is stopped again).
    bool start(int count, const WorkerFactory& factory, QString* error);
    void post(Job job);
    // Watches fd for input (and its end) once: one worker then calls source->serve(); the
    // source calls rearm() to be watched again, or forget() before it closes fd.
    void watch(int fd, PollSource* source);
    void rearm(int fd, PollSource* source);
    void forget(int fd);
    // Jobs still queued are dropped; the running ones finish first.
    void stop();

private:
    void run(const WorkerFactory& factory);

    int m_epoll = -1;
    int m_jobsReady = -1; // eventfd counting queued jobs
    int m_stopEvent = -1; // eventfd, readable once stop() began
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Job> m_jobs; // guarded by m_mutex
    bool m_stopping = false;
    int m_started = 0;
    QString m_failure;
    QList<QThread*> m_threads;
};

} // namespace rpc
