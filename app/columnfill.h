#pragma once

#include <QObject>

#include <functional>

namespace kovalt {

/// Builds a column one tile per turn of the event loop, so the bar paints and answers between
/// tiles while later icons are still being taken. The bar owns one for each mode.
class ColumnFill : public QObject {
    Q_OBJECT
public:
    using AddTile = std::function<void(int j)>;
    using Finish = std::function<void()>;

    explicit ColumnFill(QObject* parent = nullptr);

    /// Adds tile 1 at once, tiles 2 to count on the following turns, then runs finish (also for a
    /// count of 0, at once). A fill that is still running is stopped first.
    void Start(int count, AddTile addTile, Finish finish);
    /// Ends a running fill without its finish: the bar is closing.
    void Stop();
    bool Running() const { return m_running; }

private:
    void Step();

    int m_next = 0;
    int m_count = 0;
    bool m_running = false;
    quint64 m_generation = 0;
    AddTile m_addTile;
    Finish m_finish;
};

} // namespace kovalt
