/*
 * Draws a row of rotating drums and turns drags, wheel steps and keys into the values they show.
 * Each drum keeps a base value and a pixel offset, and the value under the band is worked out from
 * these two. Input goes through scrollColumn(), which shifts a pressed drum at once and otherwise
 * leaves the distance to the timer; the timer spends it and settles the drum on a row. A moving
 * year or month drum calls adjustDayRange() to refit the days. What the drums show reaches the
 * stored value only through onApplyButtonPressed().
 */
#include "hart/ui/kit/SelectorDateTime.h"

#include "framework/Timing.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/UiStyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace NavuHart {

// State of one drum. A positive offset has moved the rows down, which brings smaller values under
// the band.
struct SelectorDateTime::DrumColumn {
    int type = 0;
    bool visible = true;
    bool focused = false;
    bool pressed = false;
    bool hasSubtitle = false;
    QRect rect;
    QRect clipRect;
    int offset = 0;
    // Pixels still to travel; timerEvent() moves them into offset bit by bit.
    int inertia = 0;
    int minimum = 0;
    int maximum = 0;
    // The value at offset 0. Scrolling leaves it alone, so it can exceed maximum after the day
    // range shrinks.
    int base = 0;
    QString caption;

    int span() const { return maximum - minimum + 1; }

    // Cyclic range: one past the maximum is the minimum and back.
    int wrap(int v) const
    {
        // For months 13 gives 1 + 0 % 12 = 1; the remainder takes care of several turns.
        if (v > maximum)
            return minimum + (v - maximum - 1) % span();
        if (v < minimum)
            return maximum - (minimum - v - 1) % span();
        return v;
    }
};

struct SelectorDateTime::Private {
    HButton *applyButton = nullptr;
    DrumColumn columns[ColumnCount];
    QList<DrumColumn *> activeColumns;
    QStringList monthNames;
    QStringList weekdayNames;
    int mode = 0;
    QDateTime value;
    QPoint lastPos;
    QString title;
    QRect titleRect, drumRect, bandRect;
    // Divisor of the offset arithmetic, so it must stay at least 1; layoutDrums() sees to that.
    int drumRowHeight = 1;
    int halfRow = 0;
    int tiltRadius = 1;
    int focusColumn = 0;
    int timerId = -1;
    float radToDeg = 57.29578f;
    bool dragging = false;
    QBrush columnBrush;
    QPen bandPen;
    QPen rowPen;

    // The value of a column under the band: whole rows of the offset, rounded to
    // the nearer row once past half a row.
    int valueUnderBand(const DrumColumn &c) const
    {
        // With 40-pixel rows and offset 70, n is 1 and r is 30, past the half of 20, so the value
        // is base - 2. Division truncates toward zero and r keeps the sign, so -70 gives base + 2.
        int n = c.offset / drumRowHeight;
        const int r = c.offset % drumRowHeight;
        if (std::abs(r) > halfRow)
            n += c.offset > 0 ? 1 : -1;
        return c.wrap(c.base - n);
    }

    // The offset that brings v under the band. The equal case is split off because wrap(0) in a
    // range from 1 would give a full turn. With base 10, v 12 and 30 days, wrap(-2) is 28 rows,
    // and 10 - 28 = -18 wraps back to 12.
    int offsetFor(const DrumColumn &c, int v) const
    {
        return v == c.base ? 0 : c.wrap(c.base - v) * drumRowHeight;
    }

    // Drops whole turns, which leaves the value under the band as it was. With 12 rows of 40
    // pixels, 500 becomes 20 and -500 becomes -20.
    void normalise(DrumColumn &c) const
    {
        const int span = c.span() * drumRowHeight;
        if (std::abs(c.offset) > span)
            c.offset = c.offset > 0 ? (c.offset - span) % span : c.offset % span;
    }
};

SelectorDateTime::SelectorDateTime(QWidget *parent) : QWidget(parent), d(new Private)
{
    setFocusPolicy(Qt::StrongFocus);
    const UiPalette *palette = UiPalette::instance();
    d->applyButton = new HButton(tr("Применить"), this);
    // Without focus of its own the button cannot take the arrow keys away from the drums.
    d->applyButton->setFocusPolicy(Qt::NoFocus);
    d->applyButton->setFont(UiFonts::instance()[0]);
    connect(d->applyButton, &HButton::clicked, this, &SelectorDateTime::onApplyButtonPressed);

    d->monthNames = QStringList{tr("Янв"),  tr("Фев"), tr("Март"), tr("Апр"), tr("Май"),  tr("Июнь"),
                                tr("Июль"), tr("Авг"), tr("Сент"), tr("Окт"), tr("Нояб"), tr("Дек")};
    d->weekdayNames = QStringList{tr("Пн"), tr("Вт"), tr("Ср"), tr("Чт"), tr("Пт"), tr("Сб"), tr("Вс")};

    struct Range {
        int minimum, maximum;
        bool subtitle;
        const char *caption;
    };
    // The order must match ColumnType, as the index becomes the drum's type. Captions are only
    // marked here; tr() translates them in the loop.
    static const Range ranges[ColumnCount] = {
        {1900, 2400, false, QT_TR_NOOP("год")}, {1, 12, true, QT_TR_NOOP("месяц")},
        {1, 31, true, QT_TR_NOOP("день")},      {0, 23, false, QT_TR_NOOP("час")},
        {0, 59, false, QT_TR_NOOP("минута")},   {0, 59, false, QT_TR_NOOP("секунда")}};
    for (int i = 0; i < ColumnCount; ++i) {
        DrumColumn &c = d->columns[i];
        c.type = i;
        c.minimum = ranges[i].minimum;
        c.maximum = ranges[i].maximum;
        c.base = c.minimum;
        c.hasSubtitle = ranges[i].subtitle;
        c.caption = tr(ranges[i].caption);
    }
    d->columnBrush = QBrush(palette->editorBackground);
    d->bandPen = QPen(palette->statusBackground);
    d->rowPen = QPen(palette->statusBackground.lighter(110));
    setMode(DateAndTime);
}

// Defined here because unique_ptr needs the complete Private to delete it.
SelectorDateTime::~SelectorDateTime() = default;

// Hidden drums keep their values. A mode out of range changes neither mode nor drums and only
// repeats the layout.
void SelectorDateTime::setMode(int mode)
{
    if (mode >= DateAndTime && mode <= TimeOnly) {
        d->mode = mode;
        d->activeColumns.clear();
        for (DrumColumn &c : d->columns) {
            c.visible = mode == DateAndTime || (mode == DateOnly && c.type <= Day) ||
                        (mode == TimeOnly && c.type >= Hour);
            c.pressed = false;
            if (c.visible)
                d->activeColumns.append(&c);
        }
        // The last visible drum gets the focus, so it cannot stay on a hidden one.
        focusColumn(mode == DateOnly ? Day : Second);
    }
    layoutDrums();
}

int SelectorDateTime::mode() const
{
    return d->mode;
}

void SelectorDateTime::setTitle(const QString &title)
{
    d->title = title;
    update(d->titleRect);
}

void SelectorDateTime::setDate(const QDate &date)
{
    applyValue(QDateTime(date.isValid() ? date : QDate(2019, 9, 1), QTime(0, 0, 1)));
}

void SelectorDateTime::setTime(const QTime &time)
{
    applyValue(QDateTime(QDate(2019, 9, 1), time.isValid() ? time : QTime(0, 0, 1)));
}

void SelectorDateTime::setDateTime(const QDateTime &dateTime)
{
    applyValue(dateTime.isValid() ? dateTime : QDateTime(QDate(2019, 9, 1), QTime(0, 0, 1)));
}

// Stores the value and turns the drums to it, at rest. A year outside the range is clamped on the
// drum only: 1850 shows as 1900, while date() still gives 1850 until the drums are applied.
void SelectorDateTime::applyValue(const QDateTime &value)
{
    d->value = value;
    const QDate date = value.date();
    const QTime time = value.time();
    const int parts[ColumnCount] = {date.year(), date.month(),  date.day(),
                                    time.hour(), time.minute(), time.second()};
    // The day range of the new month first, so a 31st set after a 30-day month
    // is not wrapped onto the 1st.
    d->columns[Day].maximum = date.daysInMonth();
    for (int i = 0; i < ColumnCount; ++i) {
        DrumColumn &c = d->columns[i];
        c.base = qBound(c.minimum, parts[i], c.maximum);
        c.offset = 0;
        c.inertia = 0;
    }
    // Matters when the year was clamped: 29 February 1896 shows year 1900, whose February has 28
    // days, so a visible day drum goes back to 28.
    adjustDayRange();
    update();
}

QDate SelectorDateTime::date() const
{
    return d->value.date();
}
QTime SelectorDateTime::time() const
{
    return d->value.time();
}
QDateTime SelectorDateTime::dateTime() const
{
    return d->value;
}

// Works for hidden drums too; an unknown type gives -1.
int SelectorDateTime::shownValue(int type) const
{
    if (type < 0 || type >= ColumnCount)
        return -1;
    return d->valueUnderBand(d->columns[type]);
}

int SelectorDateTime::focusedColumn() const
{
    return d->focusColumn;
}

bool SelectorDateTime::isColumnVisible(int type) const
{
    return type >= 0 && type < ColumnCount && d->columns[type].visible;
}

QRect SelectorDateTime::columnRect(int type) const
{
    return type >= 0 && type < ColumnCount ? d->columns[type].rect : QRect();
}

QRect SelectorDateTime::bandRect() const
{
    return d->bandRect;
}

int SelectorDateTime::dayMaximum() const
{
    return d->columns[Day].maximum;
}

bool SelectorDateTime::isMoving() const
{
    for (const DrumColumn &c : d->columns) {
        if (c.visible && (c.inertia != 0 || c.offset % d->drumRowHeight != 0))
            return true;
    }
    return false;
}

// Reads the drums as they stand, even in motion, and stores the result before the signal, so a
// slot that calls dateTime() gets the new value. Hidden date drums give 1 January 2000, hidden
// time drums 00:00:01.
void SelectorDateTime::onApplyButtonPressed()
{
    QDate date(2000, 1, 1);
    if (d->columns[Year].visible)
        date = QDate(shownValue(Year), shownValue(Month), shownValue(Day));
    QTime time(0, 0, 1);
    if (d->columns[Hour].visible)
        time = QTime(shownValue(Hour), shownValue(Minute), shownValue(Second));
    d->value = QDateTime(date, time, Qt::LocalTime);
    emit signalApply();
}

void SelectorDateTime::layoutDrums()
{
    const int w = width();
    const int h = height();
    d->titleRect = QRect(QPoint(5, 0), QPoint(w - 6, 49));
    d->drumRect = QRect(0, 50, w, qMax(20, h - 50));
    // A row is a fifth of the drum height. At a widget height of 250 the drums take 200, a row 40,
    // and the band starts at 50 + 80 = 130.
    const int m = int(d->drumRect.height() * 0.2);
    d->bandRect = QRect(0, 50 + (d->drumRect.height() - m) / 2, w, m);
    d->drumRowHeight = qMax(1, m);
    d->halfRow = d->drumRowHeight / 2;
    d->applyButton->setGeometry(d->titleRect.right() - 119, 0, 120, 50);

    const int n = d->activeColumns.size();
    if (n > 0) {
        // Gaps of 5 pixels lie before, between and after the columns: width 800 with six drums
        // gives (800 - 35) / 6 = 127 each.
        const int cw = (w - 5 * (n + 1)) / n;
        int x = 5;
        const int top = d->drumRect.top();
        const int bottom = d->drumRect.bottom();
        for (DrumColumn *c : d->activeColumns) {
            c->rect = QRect(QPoint(x, top + 5), QPoint(x + cw - 1, bottom - 5));
            c->clipRect = QRect(QPoint(x + 2, top + 7), QPoint(x + cw - 2, bottom - 6));
            x += cw + 5;
        }
        d->tiltRadius = qMax(1, d->activeColumns.first()->rect.height() / 2);
    }
    d->columnBrush = Qt::NoBrush;
    update();
}

void SelectorDateTime::scrollColumn(DrumColumn &c, int pixels)
{
    // A jump of more than two rows in one event adds twice its length as glide; a step under half
    // a row stops the glide. With 40-pixel rows, a drag step of 90 moves the pressed drum by 90
    // and adds 180 for the timer to spend after release, unless a later slow step clears it.
    if (std::abs(pixels) > 2 * d->drumRowHeight)
        c.inertia += 2 * pixels;
    else if (std::abs(pixels) < d->drumRowHeight / 2)
        c.inertia = 0;
    if (c.pressed)
        c.offset += pixels;
    else
        c.inertia += pixels;
    d->normalise(c);
    if (c.type == Year || c.type == Month)
        adjustDayRange();
    update(c.rect);
}

void SelectorDateTime::focusColumn(int index)
{
    d->focusColumn = index;
    for (DrumColumn &c : d->columns)
        c.focused = c.type == index;
    update();
}

// Fits the day drum to the month under the band: when January turns to April, a shown 31 becomes
// 30.
void SelectorDateTime::adjustDayRange()
{
    DrumColumn &day = d->columns[Day];
    if (!day.visible)
        return;
    const int days =
        QDate(d->valueUnderBand(d->columns[Year]), d->valueUnderBand(d->columns[Month]), 1).daysInMonth();
    if (days <= 0 || days == day.maximum)
        return;
    // Has to be read before maximum changes, as wrap() depends on it. The old offset would mean
    // another day in a range of another length, so it is computed anew.
    const int shown = d->valueUnderBand(day);
    day.maximum = days;
    day.offset = d->offsetFor(day, qMin(shown, days));
    update(day.rect);
}

void SelectorDateTime::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutDrums();
}

void SelectorDateTime::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event can arrive while the timer runs; a second timer would overwrite the id and
    // hideEvent() could no longer stop the first.
    if (d->timerId == -1)
        d->timerId = startTimer(Timing::ms(50), Qt::CoarseTimer);
}

void SelectorDateTime::hideEvent(QHideEvent *event)
{
    if (d->timerId != -1) {
        killTimer(d->timerId);
        d->timerId = -1;
    }
    QWidget::hideEvent(event);
}

void SelectorDateTime::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == d->timerId) {
        for (DrumColumn &c : d->columns) {
            if (!c.visible || c.pressed)
                continue;
            const int before = c.offset;
            const int rest = c.offset % d->drumRowHeight;
            if (c.offset != 0 && c.inertia == 0 && rest != 0) {
                // Settle on the nearest row boundary, a tenth of the way per tick.
                const int step = int(std::ceil(0.1 * std::abs(rest)));
                // True when the offset must grow to reach the nearer boundary. The step is at
                // least 1 and may overshoot and come back: with 40-pixel rows 37 goes to 41, then
                // to 40.
                const bool up =
                    (rest > 0 && std::abs(rest) >= d->halfRow) || (rest < 0 && std::abs(rest) < d->halfRow);
                c.offset += up ? step : -step;
                d->normalise(c);
            } else if (c.inertia != 0) {
                // A fifth per tick slows the drum as the inertia runs out; below 5 the quotient is
                // 0 and the rest goes in one step. The sum is exactly the inertia, so a key press
                // worth 40 pixels (8, 6, 5 and so on) ends one row further.
                const int q = c.inertia / 5;
                if (q != 0) {
                    c.offset += q;
                    c.inertia -= q;
                } else {
                    c.offset += c.inertia;
                    c.inertia = 0;
                }
                d->normalise(c);
            }
            if (c.offset != before) {
                if (c.type == Year || c.type == Month)
                    adjustDayRange();
                update(c.rect);
            }
        }
    }
    QWidget::timerEvent(event);
}

void SelectorDateTime::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->localPos().toPoint();
    DrumColumn *hit = nullptr;
    for (DrumColumn *c : d->activeColumns) {
        if (c->rect.contains(point)) {
            hit = c;
            break;
        }
    }
    if (!hit)
        return;
    d->lastPos = point;
    d->dragging = true;
    // A tap on a row of the focused drum brings it to the band. This runs before pressed is set,
    // so the distance becomes inertia and is travelled after release. With the band at 130 to 169,
    // a tap at 190 gives 149 - 190 = -41: one row on, and settling takes back the odd pixel.
    if (hit->focused && !d->bandRect.contains(point))
        scrollColumn(*hit, (d->bandRect.top() + d->bandRect.bottom()) / 2 - point.y());
    focusColumn(hit->type);
    for (DrumColumn &c : d->columns)
        c.pressed = &c == hit;
}

void SelectorDateTime::mouseMoveEvent(QMouseEvent *event)
{
    if (!d->dragging)
        return;
    const QPoint point = event->localPos().toPoint();
    // The press gave the focus to the drum it hit, so the focused drum is the one being dragged.
    DrumColumn &c = d->columns[d->focusColumn];
    if (c.visible)
        scrollColumn(c, point.y() - d->lastPos.y());
    d->lastPos = point;
}

void SelectorDateTime::mouseReleaseEvent(QMouseEvent *)
{
    if (!d->dragging)
        return;
    d->dragging = false;
    for (DrumColumn &c : d->columns)
        c.pressed = false;
}

void SelectorDateTime::wheelEvent(QWheelEvent *event)
{
    DrumColumn &c = d->columns[d->focusColumn];
    // A usual wheel notch reports 120 and makes one row; multiplying first keeps parts of a notch.
    // A positive delta leads to smaller values.
    if (c.visible)
        scrollColumn(c, event->angleDelta().y() * d->drumRowHeight / 120);
}

void SelectorDateTime::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        emit signalBack();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onApplyButtonPressed();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The focus stops at the first and last visible drum and does not go round.
        const int next = d->focusColumn + (event->key() == Qt::Key_Left ? -1 : 1);
        if (next >= 0 && next < ColumnCount && d->columns[next].visible)
            focusColumn(next);
        break;
    }
    // The rows move down by one, so Up shows the previous value and Down the next.
    case Qt::Key_Up:
        scrollColumn(d->columns[d->focusColumn], d->drumRowHeight);
        break;
    case Qt::Key_Down:
        scrollColumn(d->columns[d->focusColumn], -d->drumRowHeight);
        break;
    default:
        event->ignore();
        break;
    }
}

void SelectorDateTime::paintEvent(QPaintEvent *event)
{
    const UiPalette *palette = UiPalette::instance();
    const QRect area = event->rect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen framePen(QBrush(palette->editorBackground), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(framePen);
    painter.setBrush(palette->background);
    painter.drawRect(QRectF(1, 1, width() - 2, height() - 2));

    QFont font = UiFonts::instance()[0];
    if (area.intersects(d->titleRect)) {
        painter.setPen(palette->text);
        painter.setFont(font);
        painter.drawText(d->titleRect, Qt::AlignLeft | Qt::AlignVCenter, d->title);
    }

    QFont subtitleFont = font;
    subtitleFont.setPixelSize(11);
    const int bandTop = d->bandRect.top();
    const int rowH = d->drumRowHeight;
    // Rounds down for negative numbers, where plain division goes toward zero. With the band 80
    // pixels below the drum top and offset 10, -90 / 40 must give -3, not -2, or the partly
    // visible top row would be missing.
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    for (const DrumColumn *c : d->activeColumns) {
        if (!c->rect.intersects(area))
            continue;
        painter.setPen(c->focused ? palette->focusPen : QPen(Qt::NoPen));
        painter.setBrush(d->columnBrush);
        painter.drawRect(c->rect);
        painter.setBrush(Qt::NoBrush);
        painter.setClipRect(c->clipRect);

        const int w = c->rect.width();
        // Rows count from the base value, which is row 0; negative rows hold the values before it.
        const int first = floorDiv(d->drumRect.top() - bandTop - c->offset, rowH);
        const int last = floorDiv(d->drumRect.bottom() - bandTop - c->offset, rowH);
        const int year = d->valueUnderBand(d->columns[Year]);
        const int month = d->valueUnderBand(d->columns[Month]);
        for (int o = first; o <= last; ++o) {
            const int y = bandTop + c->offset + o * rowH;
            const int value = c->wrap(c->base + o);
            QTransform transform;
            // The origin goes to the middle of the row, so the row tilts about its own centre and
            // the text rectangles are relative to it.
            transform.translate(c->rect.left() + w / 2, y + d->halfRow);
            if (y != bandTop) {
                const float t = float(y - bandTop) / float(d->tiltRadius);
                // Up to about t = 1 the cubic is close to the arctangent of t; abs() gives the
                // same angle above and below the band. At t = 1 it is 0.7804, or 44 whole degrees,
                // and 44 * 15 / 10 makes 66.
                const int angle =
                    std::abs(int(d->radToDeg * (0.9723941f * t - 0.19194795f * t * t * t))) * 15 / 10;
                transform.rotate(angle, Qt::XAxis);
            }
            painter.setTransform(transform);
            painter.setPen(std::abs(y - bandTop) < d->halfRow ? d->bandPen : d->rowPen);
            painter.setFont(font);
            const QString number = QString::number(value);
            if (!c->hasSubtitle) {
                painter.drawText(QRect(-w / 2, -d->halfRow, w, rowH), Qt::AlignCenter, number);
                continue;
            }
            // The number takes the left half, the name the right. At an odd width of 127 the left
            // part is 64 wide from -63 and the name starts at 1, so they do not overlap.
            painter.drawText(QRect(-w / 2, -d->halfRow, w - w / 2, rowH), Qt::AlignCenter, number);
            QString name;
            if (c->type == Month) {
                name = d->monthNames.value(value - 1);
            } else {
                // The weekday is that of the year and month under the band, so it changes as those
                // drums turn.
                const QDate day(year, month, value);
                if (day.isValid())
                    name = d->weekdayNames.value(day.dayOfWeek() - 1);
            }
            painter.setFont(subtitleFont);
            painter.drawText(QRect(w - 2 * (w / 2), -d->halfRow, w / 2, rowH),
                             Qt::AlignLeft | Qt::AlignVCenter, name);
        }
        // Otherwise the tilt and clip of this column would apply to the frame of the next.
        painter.resetTransform();
        painter.setClipping(false);
    }

    painter.setClipRect(rect());
    painter.setPen(framePen);
    painter.drawLine(d->bandRect.topLeft(), d->bandRect.topRight());
    painter.drawLine(d->bandRect.bottomLeft(), d->bandRect.bottomRight());
    QFont captionFont = font;
    captionFont.setPixelSize(12);
    painter.setFont(captionFont);
    painter.setPen(palette->editorBackground);
    for (const DrumColumn *c : d->activeColumns)
        painter.drawText(QRect(c->rect.left(), bandTop, c->rect.width(), 12), Qt::AlignCenter, c->caption);
}

} // namespace NavuHart
