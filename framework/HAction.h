#pragma once

#include <QAction>

// A menu action carrying an 8-bit key.
class HAction : public QAction {
    Q_OBJECT

public:
    HAction(uchar key, QObject *parent) : QAction(parent), m_key(key) {}
    uchar key() const { return m_key; }

private:
    uchar m_key;
};
