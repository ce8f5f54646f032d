#pragma once
// A loopback venue on a thread of its own, as a remote exchange would be: shared by the
// benchmarks that time the program against one.
#include <memory>

#include <QObject>
#include <QThread>

namespace vexlane::bench {

template <typename Venue> class VenueThread {
public:
    /// Makes the venue on its thread (from `args`) and runs `setUp` on it there.
    template <typename SetUp, typename... Args> explicit VenueThread(SetUp setUp, Args... args)
    {
        m_thread.start();
        m_home.moveToThread(&m_thread);
        run([&] {
            m_venue = std::make_unique<Venue>(args...);
            setUp(*m_venue);
        });
    }
    ~VenueThread()
    {
        run([this] { m_venue.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    VenueThread(const VenueThread&) = delete;
    VenueThread& operator=(const VenueThread&) = delete;

    /// Runs `fn` on the venue's thread and waits for it.
    template <typename Fn> void run(Fn fn)
    {
        QMetaObject::invokeMethod(&m_home, fn, Qt::BlockingQueuedConnection);
    }

    Venue& venue() { return *m_venue; }

private:
    QThread m_thread;
    QObject m_home;
    std::unique_ptr<Venue> m_venue;
};

} // namespace vexlane::bench
