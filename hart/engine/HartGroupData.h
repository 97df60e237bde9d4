#pragma once

#include <QMutex>
#include <QObject>

namespace NavuHart {

// Base of grouped HART data: the group lock keeps a refresh of the group's parameters
// and a re-binding of their lists from running at the same time. Captions of the
// group's parameters are translated in the context "HartGroupData".
class HartGroupData : public QObject {
    Q_OBJECT
public:
    explicit HartGroupData(QObject *parent);
    ~HartGroupData() override;

    QMutex *groupMutex() { return &m_groupMutex; }

private:
    QMutex m_groupMutex;
};

} // namespace NavuHart
