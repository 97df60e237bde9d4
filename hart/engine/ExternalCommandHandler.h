#pragma once

#include "hart/engine/ExternalCommand.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>

class QUdpSocket;

namespace NavuHart {

// The configurator's end of the local UDP link with the workstation. The handler
// and its socket live in the GUI thread; the engine's worker queues datagrams and
// asks for flushes, which are written by the socket's own thread. Records, the
// queue and the answer are guarded, so every member may be called from any thread.
class ExternalCommandHandler : public QObject {
    Q_OBJECT
public:
    enum { DefaultOwnPort = 5202, DefaultPeerPort = 5201, QueueLimit = 10 };

    // Creates the process-wide handler once (a later call returns it) and binds it.
    static ExternalCommandHandler *create(QObject *parent);
    static ExternalCommandHandler *instance();

    // Ports used by handlers created afterwards (the defaults are 5202 and 5201).
    static void setPorts(quint16 ownPort, quint16 peerPort);

    explicit ExternalCommandHandler(QObject *parent = nullptr);
    ~ExternalCommandHandler() override;

    // Binds 127.0.0.1 at the own port; false (with the warning) when that fails.
    bool initConnection();
    bool isBound() const;
    quint16 ownPort() const { return m_ownPort; }

    // Builds the datagram of `type` from its stored record and queues it.
    void send(int type);
    // Writes every queued datagram to the workstation, oldest first. Called from
    // another thread, the writing is handed to the socket's thread.
    void flush();
    int queuedCount() const;

    void setWindowId(qint64 id);
    qint64 windowId() const;
    void setCurrentReport(int value); // type 2: low byte sent
    int currentReport() const;
    void setDeviceSummary(const QByteArray &summary); // type 3, 108 bytes
    QByteArray deviceSummary() const;
    void setPvRecord(const QByteArray &record); // type 4, 9 bytes
    QByteArray pvRecord() const;
    void setEmulRecord(const QByteArray &record); // type 8, 9 bytes
    QByteArray emulRecord() const;
    QByteArray currentRecord() const; // type 1 as received
    double measuredCurrent() const;   // the double of the type-1 record; NaN before the first one
    int measuredUnit() const;         // its unit byte (39 mA, 58 V); -1 before the first record
    unsigned currentReports() const { return m_currentReports.load(); } // type-1 records taken
    // Another device is chosen: its page shows no current until the next type-1 record.
    void forgetMeasurement() { m_measured.store(false); }

    void setRequest(const QByteArray &request);
    QByteArray request() const;
    void setAnswer(const QByteArray &answer);
    QByteArray answer() const;
    bool answerArrived() const;
    void setAnswerArrived(bool arrived);

    // Starts an exchange: clears the answer and its flag, stores the request. Answers
    // are taken from the moment the request (the next type-6 datagram) is written
    // until endExchange(); what arrives before or after is dropped.
    void beginExchange(const QByteArray &request);
    // Ends the exchange; its request, when still queued, is taken back: a request the
    // engine no longer waits for is never written.
    void endExchange();
    // Waits up to timeoutMs until the running exchange's request is written; false at
    // the time-out, after setAnswerArrived(true) or once *abort is set, and then the
    // request is taken back at once: one not written by then is never written.
    bool waitForWritten(int timeoutMs, const std::atomic<bool> *abort);
    // Whether datagrams wait in the socket that its thread has not read yet, are being
    // read there now, or an answer read from them is not taken yet.
    bool unreadDatagrams() const;
    // Takes the oldest answer received for the running exchange. After
    // setAnswerArrived(true) without an answer it yields true with an empty answer.
    bool takeAnswer(QByteArray *answer);
    // Waits up to timeoutMs for an answer and takes it; false at the time-out, after
    // setAnswerArrived(true) or once *abort is set. Wakes as soon as an answer arrives.
    bool waitForAnswer(QByteArray *answer, int timeoutMs, const std::atomic<bool> *abort);
    // Whether setAnswerArrived(true) ended the waits of the running exchange.
    bool waitInterrupted() const;
    // Answers that arrived while no exchange waited for them.
    int droppedAnswers() const;

    // Settling the link after a time-out. An exchange that timed out leaves the link
    // unsettled: its answer may still come. While unsettled, every answer that is
    // dropped or refused is a stray one and restarts the quiet clock (current reports
    // and other datagrams never do). settle() makes the next request wait until no
    // answer has arrived for quietMs (at most twice that in all; a stop ends it) when
    // a stray answer was seen, or when the request would take the late answer for its
    // own (the same key, see UART::answerKey) and is not a retry of the very frame.
    void noteTimedOut(const QByteArray &key);
    void noteRefusedAnswer();
    // Exchanges that ended at the answer wait's end, without an answer.
    int timedOutExchanges() const;
    void settle(const QByteArray &key, bool retry, int quietMs, const std::atomic<bool> *abort);

signals:
    void toTabCurent();
    void signalArmAnswer();
    void signalMouseConnectStateChanged(bool connected);

private slots:
    void onReadyRead();
    void writeQueued();

private:
    void decode(const QByteArray &datagram);
    bool takeAnswerLocked(QByteArray *answer);
    // Takes the running exchange's request back when it is still queued.
    void withdrawLocked();
    void noteStrayLocked();

    QUdpSocket *m_socket = nullptr;
    QByteArray m_receiveBuffer;
    QByteArray m_sendBuffer;
    mutable QMutex m_queueMutex;
    std::atomic<bool> m_answerArrived{false};
    // Exchange state, guarded by m_recordMutex.
    QWaitCondition m_answerReady;
    bool m_exchangePending = false; // a request is queued and not yet written
    bool m_awaiting = false;        // the request is written; answers are taken
    bool m_interrupted = false;     // setAnswerArrived(true): the wait ends without answer
    QList<QByteArray> m_answers;
    int m_droppedAnswers = 0;
    int m_timedOut = 0;
    bool m_unsettled = false;   // an exchange timed out and the link has not settled since
    bool m_strayAnswer = false; // an answer nobody took came while unsettled
    QByteArray m_unsettledKey;  // answer key of the request that timed out
    QElapsedTimer m_lineClock;  // since the time-out or the last stray answer
    QList<ExternalCommand> m_queue;
    mutable QMutex m_recordMutex;
    int m_currentReport = 0;
    QByteArray m_current;
    std::atomic<unsigned> m_currentReports{0};
    std::atomic<bool> m_measured{false};
    QByteArray m_summary;
    QByteArray m_pvRecord;
    QByteArray m_emulRecord;
    qint64 m_windowId = 0;
    QByteArray m_request;
    QByteArray m_answer;
    quint16 m_ownPort;
    quint16 m_peerPort;
    bool m_bound = false;
    std::atomic<qintptr> m_descriptor{-1}; // the bound socket's, for unreadDatagrams()
    std::atomic<bool> m_reading{false};    // the socket's thread is between a read and its hand-over
    // A request waits in the queue until the datagrams that came before it are read
    // (socket thread only).
    bool m_writeDeferred = false;
};

} // namespace NavuHart
