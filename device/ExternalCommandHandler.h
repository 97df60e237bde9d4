#pragma once

#include "framework/ExternalCommand.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>

class QUdpSocket;

// The workstation's end of the local UDP link with the HART configurator. It lives
// in the thread of the HART bridge's worker; the records are guarded so that the
// accessors may be called from other threads while the handler exists.
class ExternalCommandHandler : public QObject {
    Q_OBJECT
public:
    enum { DefaultOwnPort = 5201, DefaultPeerPort = 5202, QueueLimit = 10 };

    // Creates a handler and makes it the process-wide instance, replacing any earlier one.
    static ExternalCommandHandler *create(QObject *parent);
    static ExternalCommandHandler *instance();

    // Ports used by handlers created afterwards (the defaults are 5201 and 5202).
    static void setPorts(quint16 ownPort, quint16 peerPort);
    static quint16 ownPort();
    static quint16 peerPort();

    explicit ExternalCommandHandler(QObject *parent = nullptr);
    ~ExternalCommandHandler() override;

    bool isBound() const;

    // Builds the datagram of `type` from its stored record and queues it.
    void send(int type);
    // Sends every queued datagram to the configurator, oldest first.
    void flush();
    int queuedCount() const;

    qint64 windowId() const;
    QByteArray hartRequest() const;
    void setHartAnswer(const QByteArray &answer);
    QByteArray hartAnswer() const;
    uchar reportByte() const;
    QByteArray currentRecord() const;
    QByteArray deviceSummary() const;
    QByteArray pvRecord() const;

signals:
    void toTabCurent();
    // Type 5 arrived; carries the window id so that receivers in other threads need
    // not reach back into the handler.
    void signalReadIdFinish(qint64 windowId);
    // Type 6 arrived; carries the request as it goes to the modem.
    void signalReadRequest(QByteArray request);
    // Type 2 arrived: the loop-current report is to be switched on or off.
    void signalReportCurrent(bool on);

public slots:
    void onNavuCurrentMeasure(QByteArray baData);
    // The calibrator's answer to the last request: stored, sent as type 7 and flushed.
    void onHartAnswer(QByteArray answer);

private slots:
    void onReadyRead();

private:
    void decode(const QByteArray &datagram);

    QUdpSocket *m_socket = nullptr;
    QByteArray m_receiveBuffer;
    QByteArray m_sendBuffer;
    quint16 m_senderPort = 0;
    mutable QMutex m_queueMutex;
    QList<ExternalCommand> m_queue;
    mutable QMutex m_recordMutex;
    uchar m_reportByte = 0;
    QByteArray m_current;
    QByteArray m_summary;
    QByteArray m_pvRecord;
    qint64 m_windowId = 0;
    QByteArray m_request;
    QByteArray m_answer;
    quint16 m_ownPort;
    quint16 m_peerPort;
    bool m_bound = false;
};
