/*
 * Splits reading and storing between two threads joined by a bounded queue. On the new thread
 * EcdReader calls Forward, which copies the records into batches and puts them in the Channel; the
 * calling thread takes the batches and Dispatch replays them on the real sink. done tells the
 * taker that no more batches come, and stop tells the putter that nobody will take them. The
 * device is in use by the reading thread until read returns.
 */
#include "PipelinedReader.h"

#include "EcdReader.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace ecd {

namespace {

struct Progress {
    qint64 bytes;
};
using Item = std::variant<Header, Account, Referential, Balance, ResultBalance, Entry, Progress>;

// Thrown by put to unwind the reader once the sink has failed. A type of its own keeps it apart
// from the failures that read has to report.
struct Stopped {};

// The hand-over between the reading thread and the storing one: batches of items, bounded.
class Channel {
public:
    void put(std::vector<Item>&& batch)
    {
        std::unique_lock lock(m_mutex);
        // Waits while 16 batches are queued, 4096 items at 256 each. stop ends the wait too, or
        // the reader could hang here.
        m_space.wait(lock, [this] { return m_batches.size() < kMaxBatches || m_stopped; });
        if (m_stopped) {
            throw Stopped();
        }
        m_batches.push_back(std::move(batch));
        m_ready.notify_one();
    }
    // False once the reader is done and nothing is left.
    bool take(std::vector<Item>& batch)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_batches.empty() || m_done; });
        // Looks at the queue and not at m_done, so batches put before done are still handed out.
        if (m_batches.empty()) {
            return false;
        }
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_space.notify_one();
        return true;
    }
    void done()
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_ready.notify_all();
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_space.notify_all();
    }

private:
    static constexpr size_t kMaxBatches = 16;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<std::vector<Item>> m_batches;
    bool m_done = false;
    bool m_stopped = false;
};

// The reader's sink on the reading thread: gathers items into batches for the channel.
class Forward : public EcdSink {
public:
    explicit Forward(Channel& channel) : m_channel(channel) { m_batch.reserve(kBatch); }
    void begin(const Header& h) override { add(h); }
    void account(const Account& a) override { add(a); }
    void referential(const Referential& r) override { add(r); }
    void balance(const Balance& b) override { add(b); }
    void resultBalance(const ResultBalance& r) override { add(r); }
    void entry(const Entry& e) override { add(e); }
    // Queued behind the records read before it, so the sink hears of progress on the calling
    // thread and in step with storing.
    void progress(qint64 bytes) override { add(Progress{bytes}); }
    void flush()
    {
        if (!m_batch.empty()) {
            m_channel.put(std::move(m_batch));
            // A moved-from vector has no promised contents, so it is replaced before the next add.
            m_batch = {};
            m_batch.reserve(kBatch);
        }
    }

private:
    static constexpr size_t kBatch = 256;
    template <typename T>
    void add(const T& item)
    {
        m_batch.emplace_back(item);
        if (m_batch.size() >= kBatch) {
            flush();
        }
    }
    Channel& m_channel;
    std::vector<Item> m_batch;
};

struct Dispatch {
    EcdSink& sink;
    void operator()(const Header& h) const { sink.begin(h); }
    void operator()(const Account& a) const { sink.account(a); }
    void operator()(const Referential& r) const { sink.referential(r); }
    void operator()(const Balance& b) const { sink.balance(b); }
    void operator()(const ResultBalance& r) const { sink.resultBalance(r); }
    void operator()(const Entry& e) const { sink.entry(e); }
    void operator()(const Progress& p) const { sink.progress(p.bytes); }
};

} // namespace

Tally PipelinedReader::read()
{
    Channel channel;
    Tally tally;
    std::exception_ptr readerFailure;
    std::thread reading([&] {
        try {
            Forward forward(channel);
            EcdReader reader(m_device, forward);
            tally = reader.read();
            forward.flush();
        } catch (const Stopped&) {
        } catch (...) {
            // An exception that left the thread's function would end the program, so it is kept
            // for the calling thread.
            readerFailure = std::current_exception();
        }
        // Reached after success and failure alike; without it take would wait for ever on an empty
        // queue.
        channel.done();
    });
    try {
        std::vector<Item> batch;
        const Dispatch dispatch{m_sink};
        while (channel.take(batch)) {
            for (const Item& item : batch) {
                std::visit(dispatch, item);
            }
        }
    } catch (...) {
        // The reader may be waiting in put for space, so stop has to come before join or the join
        // would not return.
        channel.stop();
        reading.join();
        throw;
    }
    // The other thread writes tally and readerFailure, so they may be read here only after the
    // join.
    reading.join();
    if (readerFailure) {
        std::rethrow_exception(readerFailure);
    }
    return tally;
}

} // namespace ecd
