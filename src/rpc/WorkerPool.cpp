/*
 * Runs posted jobs and serves watched descriptors on a fixed set of threads that all wait on one
 * epoll instance. Jobs sit in a queue under the mutex, with an eventfd counting them; a
 * descriptor's event leads straight to its PollSource. A second eventfd ends the threads. Each
 * thread has its own worker and JSON parser, so these need no locking.
 */
#include "WorkerPool.h"

#include <cerrno>
#include <exception>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace rpc {

namespace {
// epoll data of the two events that are not sources.
PollSource* const kJobs = nullptr;
// The address of a static serves as a mark that no real source can share. It is only compared,
// never dereferenced.
PollSource* stopMark()
{
    static char mark;
    return reinterpret_cast<PollSource*>(&mark);
}

// One-shot delivery mutes a descriptor after each event until rearm(), so two threads do not serve
// the same source at once.
constexpr uint32_t kInput = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
} // namespace

WorkerPool::WorkerPool()
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    // In semaphore mode each read takes one from the count, so three posts allow three successful
    // reads. Non-blocking lets a worker that comes too late go on.
    m_jobsReady = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
    m_stopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event jobs{};
    jobs.events = EPOLLIN;
    jobs.data.ptr = kJobs;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_jobsReady, &jobs);
    epoll_event stop{};
    stop.events = EPOLLIN;
    stop.data.ptr = stopMark();
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_stopEvent, &stop);
}

WorkerPool::~WorkerPool()
{
    stop();
    ::close(m_stopEvent);
    ::close(m_jobsReady);
    ::close(m_epoll);
}

bool WorkerPool::start(int count, const WorkerFactory& factory, QString* error)
{
    stop();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
        m_started = 0;
        m_failure.clear();
    }
    quint64 value = 0;
    // stop() leaves its event set, even when called just above, and new threads would exit at
    // once. The job count is emptied likewise.
    while (::read(m_stopEvent, &value, sizeof value) > 0) {
    }
    while (::read(m_jobsReady, &value, sizeof value) > 0) {
    }
    for (int i = 0; i < count; ++i) {
        // The factory is captured by reference: start() does not return before every thread has
        // finished with it.
        QThread* t = QThread::create([this, &factory] { run(factory); });
        t->setObjectName(QStringLiteral("rpc-worker-%1").arg(i));
        m_threads.append(t);
        t->start();
    }
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [&] { return m_started == count || !m_failure.isEmpty(); });
    if (!m_failure.isEmpty()) {
        *error = m_failure;
        // stop() locks the same mutex, so holding it here would deadlock.
        lock.unlock();
        stop();
        return false;
    }
    return true;
}

void WorkerPool::run(const WorkerFactory& factory)
{
    std::unique_ptr<ServerWorker> worker;
    try {
        worker = factory ? factory() : std::make_unique<ServerWorker>();
    } catch (const std::exception& e) {
        std::lock_guard lock(m_mutex);
        if (m_failure.isEmpty()) {
            m_failure = QString::fromUtf8(e.what());
        }
        m_ready.notify_all();
        return;
    }
    JsonParser json;
    {
        std::lock_guard lock(m_mutex);
        ++m_started;
        m_ready.notify_all();
    }
    for (;;) {
        epoll_event event{};
        const int n = ::epoll_wait(m_epoll, &event, 1, -1);
        if (n < 0 && errno != EINTR) {
            break;
        }
        if (n <= 0) {
            continue;
        }
        PollSource* source = static_cast<PollSource*>(event.data.ptr);
        // The event is left unread, so it stays signalled and wakes the other threads too.
        if (source == stopMark()) {
            break;
        }
        if (source != kJobs) {
            source->serve(*worker, json);
            continue;
        }
        quint64 one = 0;
        if (::read(m_jobsReady, &one, sizeof one) != sizeof one) {
            continue; // another worker took it
        }
        Job job;
        {
            std::lock_guard lock(m_mutex);
            // stop() may have emptied the queue after the count was taken.
            if (m_jobs.empty()) {
                continue;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(*worker, json);
    }
    // The worker is destroyed on the thread that created it.
    worker.reset();
}

void WorkerPool::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        // Queued before the eventfd is written, so that a woken worker finds the job.
        m_jobs.push_back(std::move(job));
    }
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(m_jobsReady, &one, sizeof one);
}

void WorkerPool::watch(int fd, PollSource* source)
{
    epoll_event event{};
    event.events = kInput;
    event.data.ptr = source;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
}

// Needed after each event for the descriptor to report again; input already waiting triggers at
// once.
void WorkerPool::rearm(int fd, PollSource* source)
{
    epoll_event event{};
    event.events = kInput;
    event.data.ptr = source;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &event);
}

void WorkerPool::forget(int fd)
{
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
}

void WorkerPool::stop()
{
    // Declared outside the lock so that dropped jobs are destroyed after the mutex is released.
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(m_stopEvent, &one, sizeof one);
    // A job in progress is waited for, so stop() must not be called from a worker thread.
    for (QThread* t : m_threads) {
        t->wait();
        delete t;
    }
    m_threads.clear();
}

} // namespace rpc
