#pragma once

#include <QHeaderView>
#include <QList>
#include <QMap>

// A header whose checkable sections show a check box (states 0 off, 1 on,
// 2 partial); a click on the box toggles it, a click on another section is
// reported as a section click.
class HHeaderViewCheck : public QHeaderView {
    Q_OBJECT

public:
    HHeaderViewCheck(Qt::Orientation orientation, QWidget *parent = nullptr);

    void setCheckable(int section, bool on);
    bool isCheckable(int section) const { return m_checkable.contains(section); }
    // Stores and repaints only on a change.
    void setChecked(int section, uchar state);
    uchar checkState(int section) const { return m_states.value(section, 0); }
    QRect indicatorRect() const { return m_indicator; }

signals:
    void toggled(int index, bool checked);
    void signalSectionClick(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QMap<int, uchar> m_states;
    QList<int> m_checkable;
    QRect m_indicator;
    int m_pressedSection = -1;
};
