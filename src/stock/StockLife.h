#pragma once

#include <memory>

#include <QPointer>
#include <QString>

namespace vexlane {

/// Whether an exchange adapter still lives, for the reads and parts that await over its
/// clients. The adapter holds one and ends it first thing in its destructor, before any of its
/// members (its clients among them) goes; a read takes a Mark when it starts and checks it
/// after every await, ending with ObjectDisposedException once the adapter has ended. A mark
/// may outlive the adapter. UI thread only.
class StockLife {
public:
    /// A read's copy of the adapter's life: cheap to copy, valid after the adapter has gone.
    class Mark {
    public:
        /// Whether the adapter had not ended yet.
        bool alive() const;
        /// Throws ObjectDisposedException with the adapter's name once it has ended.
        void check() const;
        /// Throws ObjectDisposedException with the adapter's name.
        [[noreturn]] void gone() const;

    private:
        friend class StockLife;
        struct State;
        explicit Mark(std::shared_ptr<const State> state) : m_state(std::move(state)) {}
        std::shared_ptr<const State> m_state;
    };

    /// What a part of an adapter checks after an await: the part itself (its tests may end it
    /// alone) and the adapter's life.
    template <typename Part> class PartGuard {
    public:
        PartGuard(Part* part, Mark life) : m_part(part), m_life(std::move(life)) {}
        explicit operator bool() const { return m_part && m_life.alive(); }
        /// Throws ObjectDisposedException once the part or the adapter has gone: what a read
        /// that answers its caller does after an await, rather than answer with nothing.
        void check() const
        {
            if (!*this)
                m_life.gone();
        }

    private:
        QPointer<Part> m_part;
        Mark m_life;
    };

    /// `adapter` names the adapter in the error of a read that outlived it ("BetfairStock").
    explicit StockLife(QString adapter);
    StockLife(const StockLife&) = delete;
    StockLife& operator=(const StockLife&) = delete;
    /// Ends the life too, for an adapter that did not.
    ~StockLife();

    Mark mark() const;
    bool alive() const;
    /// Tells every mark that the adapter is gone; a second call does nothing.
    void end();

private:
    std::shared_ptr<Mark::State> m_state;
};

struct StockLife::Mark::State {
    QString adapter;
    bool alive = true;
};

} // namespace vexlane
