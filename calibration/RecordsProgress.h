#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>

class QProgressBar;

// Tells the user what long work on many waiting calibration records is doing while it holds the
// GUI thread: the window's screen lock shows a word and how far the work is, repainted now and then
// without running the event loop, so that nothing else runs meanwhile. Only work that is large, in
// a window the user sees, is told; otherwise every call does nothing but the work.
class RecordsProgress {
public:
    // From this many records, or a waiting file of this size, the work is told.
    static constexpr int kToldFromRecords = 2000;
    static constexpr qint64 kToldFromBytes = 1 << 20;

    explicit RecordsProgress(bool large);
    ~RecordsProgress();
    RecordsProgress(const RecordsProgress &) = delete;
    RecordsProgress &operator=(const RecordsProgress &) = delete;

    // Whether a window the user sees is there to tell it in.
    static bool windowShown();
    bool told() const { return m_told; }
    // A new stage of the work: its word, and its steps when they are counted (0: not counted).
    void stage(const QString &word, int steps = 0);
    // Steps done of the stage; painted at most every few tenths of a second.
    void step(int done);
    // Runs work that touches neither SQL nor widgets in a thread of its own, the word repainted
    // while it runs; without a word, here and now.
    void runAside(const std::function<void()> &work);

private:
    void lock();
    void paint(bool now);

    bool m_told = false;
    bool m_lockedHere = false;
    QPointer<QProgressBar> m_bar;
    QString m_format;
    int m_value = 0;
    int m_maximum = 100;
    QElapsedTimer m_painted;
};
