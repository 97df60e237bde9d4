#pragma once

#include <QDateTime>
#include <QWidget>

#include <memory>

// A touch-style date and time picker: rotating drums for year, month, day, hour,
// minute and second under a title strip with an apply button. The value under the
// middle band of each drum is what "Применить" (or Return) applies.
namespace NavuHart {

class SelectorDateTime : public QWidget {
    Q_OBJECT
public:
    enum Mode { DateAndTime = 0, DateOnly = 1, TimeOnly = 2 };
    enum ColumnType { Year, Month, Day, Hour, Minute, Second, ColumnCount };

    explicit SelectorDateTime(QWidget *parent = nullptr);
    ~SelectorDateTime() override;

    void setMode(int mode);
    int mode() const;
    void setTitle(const QString &title);

    void setDate(const QDate &date);
    void setTime(const QTime &time);
    void setDateTime(const QDateTime &dateTime);
    // The last value set or applied, not what the drums show.
    QDate date() const;
    QTime time() const;
    QDateTime dateTime() const;

    // What the drums show: the value of a column under the band.
    int shownValue(int type) const;
    int focusedColumn() const;
    bool isColumnVisible(int type) const;
    QRect columnRect(int type) const;
    QRect bandRect() const;
    // The day column's current maximum (follows the month under the band).
    int dayMaximum() const;
    // True while a drum is still moving (inertia or settling on a row).
    bool isMoving() const;

signals:
    void signalApply();
    void signalBack();

private slots:
    void onApplyButtonPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Private;
    struct DrumColumn;

    void layoutDrums();
    void scrollColumn(DrumColumn &column, int pixels);
    void focusColumn(int index);
    void adjustDayRange();
    void applyValue(const QDateTime &value);

    std::unique_ptr<Private> d;
};

} // namespace NavuHart
