#include "app/columnfill.h"

#include <QTimer>

namespace kovalt {

ColumnFill::ColumnFill(QObject* parent) : QObject(parent) {}

void ColumnFill::Start(int count, AddTile addTile, Finish finish) {
    Stop();
    m_next = 1;
    m_count = count;
    m_addTile = std::move(addTile);
    m_finish = std::move(finish);
    m_running = true;
    Step();
}

void ColumnFill::Stop() {
    m_running = false;
    ++m_generation;
    m_addTile = nullptr;
    m_finish = nullptr;
}

void ColumnFill::Step() {
    if (m_next <= m_count) {
        const quint64 generation = m_generation;
        m_addTile(m_next++);
        // The tile's own work may have stopped or restarted the fill.
        if (!m_running || generation != m_generation) return;
        if (m_next <= m_count) {
            // A zero timer: paints and input that came meanwhile are handled before the next tile.
            QTimer::singleShot(0, this, [this, generation] {
                if (m_running && generation == m_generation) Step();
            });
            return;
        }
    }
    m_running = false;
    Finish finish = std::move(m_finish);
    m_addTile = nullptr;
    m_finish = nullptr;
    if (finish) finish();
}

} // namespace kovalt
