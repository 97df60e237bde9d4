#pragma once

#include <QTextEdit>

// Read-only coloured log of an exchange: every entry is one HTML line coloured
// by its kind (received, sent, information); only the newest lines are kept.
class HTextLog : public QTextEdit {
    Q_OBJECT

public:
    explicit HTextLog(QWidget *parent = nullptr);

    void appendReceived(const QString &text);
    void appendSent(const QString &text);
    void appendInfo(const QString &text);

    int maxLines = 50;
    int trimLines = 5;

public slots:
    void onTextChanged();

private:
    void appendFormatted(const QString &format, const QString &text);

    bool m_trimming = false;
};
