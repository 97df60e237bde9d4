#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class SimDevice;

// Modbus TCP slave on a loopback port.
class TcpLink : public QObject {
    Q_OBJECT
public:
    TcpLink(SimDevice *device, QObject *parent = nullptr);
    bool listen(quint16 port);
    quint16 port() const;

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);

    SimDevice *m_device;
    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Modbus RTU slave on a serial device (a real port or a pseudo-terminal).
class RtuLink : public QObject {
    Q_OBJECT
public:
    RtuLink(SimDevice *device, QObject *parent = nullptr);
    ~RtuLink() override;
    bool open(const QString &path, int baud);

private:
    void onReadable();
    void takeFrames();
    void onGap();

    SimDevice *m_device;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_buffer;
    QTimer m_gap;
};

// Control commands, one per line on standard input; each is answered on
// standard output with "ok" or "error <reason>".
class ControlChannel : public QObject {
    Q_OBJECT
public:
    ControlChannel(SimDevice *device, QObject *parent = nullptr);

private:
    void onReadable();

    SimDevice *m_device;
    QSocketNotifier *m_notifier;
    QByteArray m_buffer;
};
