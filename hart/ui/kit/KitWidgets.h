#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPolygon>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVector>

// Small widgets of the touch-style kit: lists, labels, an edit with a hint, radio
// buttons, a scroll bar that ignores finger jitter and the honeycomb backdrop.
namespace NavuHart {

// A honeycomb of hexagons in shades of the background colour.
class HBackgroundHexagon : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        QPolygon points;
        int centreX = 0;
        int centreY = 0;
    };

    explicit HBackgroundHexagon(QWidget *parent = nullptr);

    const QPoint &centre() const { return m_centre; }
    void setCentre(const QPoint &centre);
    void removeCell(const QPoint &centre);
    const QVector<Cell> &cells() const { return m_cells; }
    // The shade of the cell at a position of the list.
    static QColor cellColour(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint m_centre;
    QVector<Cell> m_cells;
};

// Paints a found-device row: check box, name, then address and type.
class HItemDelegateSearch : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit HItemDelegateSearch(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class HLabel : public QLabel {
    Q_OBJECT
public:
    explicit HLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    HLabel(const QString &text, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    void setCyanText();
    void setMagentaText();
};

// A line edit without context menu and with a small hint line along its top.
class HLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HLineEdit(QWidget *parent = nullptr);
    void showHint(const QString &text);
    void hideHint();
    void placeHint();
    QLabel *hint() const { return m_hint; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_hint = nullptr;
};

// A list that hands the arrow keys leaving it to the window's focus navigation.
class HListView : public QListView {
    Q_OBJECT
public:
    explicit HListView(QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;

signals:
    void signalRowChanged(int row);

public slots:
    void onListSelectionChanged(const QModelIndex &indexCurrent, const QModelIndex &indexPrevious);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

class HRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit HRadioButton(QWidget *parent = nullptr);
    HRadioButton(const QString &text, QWidget *parent = nullptr);
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

signals:
    void focusSignal();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_id = 0;
};

// A scroll bar whose drags move it only after a few pixels of pointer movement.
class HScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit HScrollBar(QWidget *parent = nullptr);
    int threshold() const { return m_threshold; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int m_threshold = 6;
    int m_lastPosition = 0;
    bool m_pressed = false;
};

} // namespace NavuHart
