/*
 * Holds the picker's value and does its arithmetic, layout, painting and mouse handling, with the
 * in-place editor and the step settings window at the end. New values go through storeValue(),
 * which clamps, rounds and rebuilds the buttons; setValue() does so silently, applyValue() emits
 * valueChanged() on a change. Layout runs in one direction: font, areas, digit buttons, then mode
 * buttons placed beside the last digit. buttonsMutex guards both sets of buttons and is released
 * before a value changes, because the new layout locks it again.
 */
#include "app/OutputValueSelectorPrivate.h"

#include "app/EmulValueSwitch.h"
#include "app/OutputValueSelector.h"
#include "device/HeldValues.h"
#include "framework/EditField.h"
#include "framework/GlobalTexts.h"
#include "framework/HDoubleValidator.h"
#include "framework/HParameter.h"
#include "framework/PrField.h"
#include "framework/Timing.h"
#include "framework/TypedNumber.h"
#include "framework/UserMessage.h"
#include "framework/ValueText.h"
#include "framework/WidgetLocale.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOption>
#include <QTime>

#include <cmath>

namespace {

bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

OutputValueSelectorPrivate::OutputValueSelectorPrivate(OutputValueSelector *owner)
    : QObject(owner), owner(owner)
{
    validator = new HDoubleValidator(this);
    validator->setNotation(QDoubleValidator::StandardNotation);
    reclickTimer.setInterval(Timing::ms(1000));
    displayTimer.setInterval(Timing::ms(300));
    connect(&reclickTimer, &QTimer::timeout, this, &OutputValueSelectorPrivate::onReclickTimeout);
    connect(&displayTimer, &QTimer::timeout, this, &OutputValueSelectorPrivate::onUpdateDisplay);
    textOption.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    plusText = QStringLiteral("+");
    minusText = QStringLiteral("-");
    settingsText = tr("Настройка");
    nextText = tr("Далее");
    autoText = tr("Авто");
    for (int i = 0; i < 4; ++i)
        modeButtons[i].id = i;

    // One width fits all captions and the longest countdown, so the buttons keep their size while
    // the time runs and layoutModeButtons() can place them by buttonWidth[0].
    const QFontMetrics fm(owner->font());
    const QString pad = QStringLiteral("  ");
    int w = 0;
    for (const QString &t : {settingsText, nextText, autoText, timeSpanTextShort(QTime(23, 59, 59))})
        w = qMax(w, fm.horizontalAdvance(pad + t + pad));
    for (int &b : buttonWidth)
        b = w;
    twoLineHeight = fm.boundingRect(QRect(0, 0, 10000, 10000), 0, QStringLiteral("0\n0")).height() + 2;

    decimalPoint = QString(widgetLocale().decimalPoint());
    titleRect = QRect(0, 0, 0, 0);
    value = 0;
    valueText = QStringLiteral("0");
}

void OutputValueSelectorPrivate::setRange(double min, double max, uchar dec)
{
    // Digits before the decimal point, from the larger limit by magnitude: -20 to 150 gives
    // log10(150) + 1 = 3.18, so 3. A limit of 0 gives minus infinity and loses to the other one;
    // two zeros, or limits that both stay below 1 in magnitude, end as 0 digits.
    const double m = qMax(std::log10(std::fabs(min)), std::log10(std::fabs(max))) + 1;
    integerDigits = (std::isfinite(m) && m >= 0) ? quint8(std::trunc(m)) : quint8(0);
    decimals = dec;
    // The validator takes any number of decimals: a typed value with more
    // than are shown is refused with a message, never cut while typing.
    minimum = min;
    maximum = max;
    validator->setBottom(min);
    validator->setTop(max);
    layout();
    owner->update();
}

bool OutputValueSelectorPrivate::storeValue(double v)
{
    // NaN has to go first, since the comparisons in the clamping cannot order it. The 0 is then
    // clamped like a number: a range of 4 to 20 turns it into 4.
    if (std::isnan(v))
        v = 0;
    v = qMin(v, maximum);
    v = qMax(minimum, v);
    // Rounds to the decimals shown, after the clamping: with two decimals 7.126 becomes 712.6,
    // then 713, then 7.13.
    const double k = std::pow(10.0, decimals);
    v = std::round(v * k) / k;
    // Compared with the value as given, not as rounded: a typed 42,01 is sent
    // to a calibrator holding 42.005.
    const bool changed = !sameValue(v, given);
    value = v;
    given = v;
    // The number is formatted with a dot and then given the locale's decimal point, the character
    // layoutDigitButtons() looks for.
    valueText = QString::number(v, 'f', decimals).replace(QLatin1Char('.'), decimalPoint);
    heldText.clear();
    layoutDigitButtons();
    owner->update();
    return changed;
}

void OutputValueSelectorPrivate::setValue(double v)
{
    // storeValue() leaves the rounded number in given; the clamped but unrounded one replaces it.
    // After a read of 7.126 shown as 7.13, entering 7.13 therefore still counts as a change and is
    // signalled.
    storeValue(v);
    if (!std::isnan(v))
        given = qMax(minimum, qMin(v, maximum));
    // A read the decimals shown cannot show exactly is marked, as the tables mark theirs.
    if (std::isfinite(v) && v != value) {
        heldText = numberText(v, 9);
        owner->update();
    }
}

QString OutputValueSelectorPrivate::shownText() const
{
    return heldText.isEmpty() ? valueText : HeldValues::markedText(valueText, heldText);
}

void OutputValueSelectorPrivate::applyValue(double v)
{
    if (storeValue(v))
        emit owner->valueChanged();
}

bool OutputValueSelectorPrivate::applyText(const QString &text)
{
    const TypedNumber typed = TypedNumber::read(text);
    const double v = typed.value;
    // A text that is no number ("1,2,3") is refused whole: it must never reach the output as 0 or
    // as the digits around its separators. An emptied editor is no entry. Nor is a number rounded
    // to the decimals shown, nor one outside the limits made into a limit: it is refused and the
    // user told.
    if (!typed.number && text.trimmed().isEmpty())
        return false;
    if (!typed.number || typed.decimals > decimals || v < minimum || v > maximum) {
        UserMessage::show(EditField::refusalText(text.trimmed(), title, minimum, maximum, decimals, false));
        return false;
    }
    applyValue(v);
    return true;
}

void OutputValueSelectorPrivate::updateFixedHeight()
{
    QFont big = owner->font();
    // A font has either a point or a pixel size and reports -1 for the other, so the one that is
    // set is scaled by 2.5; integer division makes 9 into 22.
    if (big.pointSize() > 0)
        big.setPointSize(big.pointSize() * 25 / 10);
    else if (big.pixelSize() > 0)
        big.setPixelSize(big.pixelSize() * 25 / 10);
    const int line = QFontMetrics(owner->font()).lineSpacing();
    maxHeight = titleRect.height() + QFontMetrics(big).lineSpacing() + 2 * line + 70;
    owner->setFixedHeight(maxHeight);
}

QString OutputValueSelectorPrivate::sizeTemplate() const
{
    // Stands for the widest value of the range, not the present one, so the font need not change
    // with the value. A range of -20 to 150 with two decimals gives a space, "-000.00", a space
    // and the unit.
    QString t = QStringLiteral(" ");
    if (minimum < 0)
        t += QLatin1Char('-');
    t += QString(integerDigits, QLatin1Char('0'));
    if (decimals > 0)
        t += decimalPoint + QString(decimals, QLatin1Char('0'));
    return t + QLatin1Char(' ') + units;
}

void OutputValueSelectorPrivate::fitFont()
{
    const QString text = sizeTemplate();
    const QRect target = valueRect;
    const QRect measured = QFontMetrics(owner->font()).boundingRect(target, Qt::AlignLeft, text);
    // The scale is the tighter of the two ratios. A target of 300 by 60 and a measured 100 by 15
    // give 3 and 5.2, so 3, and a pixel size of 20 starts at 62; the loop below then shrinks it
    // until the text fits or 19 is reached.
    double k = 1;
    if (measured.width() > 0 && measured.height() > 0)
        k = qMin(double(target.width()) / measured.width(), 1.3 * target.height() / measured.height());
    QFont f = owner->font();
    int px = f.pixelSize() > 0 ? f.pixelSize() : 20;
    // The product is converted to int, which is undefined for NaN or a number out of range, so
    // such a factor falls back to 1.
    if (k < 0 || k > 2147483648.0 || std::isnan(k))
        k = 1;
    px = int(std::trunc(px * k)) + 2;
    f.setPixelSize(qMax(1, px));
    while (px > 19) {
        const QRect r = QFontMetrics(f).boundingRect(target, Qt::AlignLeft, text);
        if (r.width() <= target.width() && r.height() <= target.height())
            break;
        --px;
        f.setPixelSize(px);
    }
    font = f;
    fontFitted = true;
    const QFontMetrics fm(font);
    digitWidth = fm.horizontalAdvance(QLatin1Char('0'));
    for (char c = '1'; c <= '9'; ++c)
        digitWidth = qMin(digitWidth, fm.horizontalAdvance(QLatin1Char(c)));
}

void OutputValueSelectorPrivate::layout()
{
    width = owner->width();
    height = qMin(maxHeight, owner->height());
    const int W = width;
    const int H = height;
    const int hh = titleRect.height();
    titleRect = QRect(0, 0, W, hh);
    // The font is fitted to two thirds of the space below the title. With height 200 and title 30
    // the bottom is 30 + 113 - 1 = 142; a line height of 80 then moves it to 109 and the buttons
    // get the rest.
    const int bottom = hh + (H - hh) * 2 / 3 - 1;
    frameRect = QRect(QPoint(1, hh), QPoint(W - 2, bottom));
    valueRect = QRect(QPoint(0, hh), QPoint(W - 1, bottom));
    if (!fontFitted)
        fitFont();
    const int fh = QFontMetrics(font).lineSpacing();
    frameRect.setBottom(hh + fh - 1);
    valueRect.setBottom(hh + fh - 1);
    buttonsRect = QRect(QPoint(0, hh + fh - 1), QPoint(W - 1, H - 1));
    layoutDigitButtons();
}

void OutputValueSelectorPrivate::layoutDigitButtons()
{
    {
        QMutexLocker lock(&buttonsMutex);
        // The list is rebuilt on each value change, also while a button is held down. Hover and
        // pressed marks are carried over by exponent, because a digit keeps its exponent when its
        // place in the text moves.
        const QList<DigitButtonPair> old = digitButtons;
        digitButtons.clear();
        const QFontMetrics fm(font);
        const QChar point = decimalPoint.isEmpty() ? QLatin1Char('.') : decimalPoint.at(0);
        int pointPos = -1;
        bool measureNext = true;
        int x = 0;
        QList<int> xs;
        for (int i = 0; i < valueText.size(); ++i) {
            const QChar c = valueText.at(i);
            if (c == point && pointPos < 0) {
                pointPos = i;
                measureNext = true;
                continue;
            }
            if (!c.isDigit())
                continue;
            // The first digit, and the first after the decimal point, are measured from the text
            // before them; the 3 is the inset paint() gives the text. The other digits follow at
            // one digit width plus one pixel.
            x = measureNext ? fm.horizontalAdvance(valueText.left(i)) + 3 : x + 1 + digitWidth;
            measureNext = false;
            xs.append(x);
        }
        if (pointPos < 0)
            pointPos = valueText.size();
        if (!xs.isEmpty() && digitWidth >= 20) {
            const int side = qMin(digitWidth, (buttonsRect.bottom() - buttonsRect.top() - 5) / 2);
            const int y1 = valueRect.bottom() + 3;
            // Power of ten of the leading digit: "42.50" has the point at 2, so 2 + 1 - 2 = 1, and
            // the digits get 1, 0, -1, -2. In "-42.50" the point is at 3 and the sign takes one
            // off, which gives 1 again.
            int exponent = pointPos + (valueText.startsWith(QLatin1Char('-')) ? 0 : 1) - 2;
            for (int px : qAsConst(xs)) {
                DigitButtonPair pair;
                pair.plusRect = QRect(QPoint(px, y1), QPoint(px + digitWidth - 1, y1 + side - 1));
                pair.minusRect = QRect(QPoint(px, y1 + side + 1), QPoint(px + digitWidth - 1, y1 + 2 * side));
                pair.plusExponent = exponent;
                pair.minusExponent = exponent;
                for (const DigitButtonPair &o : old) {
                    if (o.plusExponent == exponent) {
                        pair.plusHover = o.plusHover;
                        pair.plusPressed = o.plusPressed;
                        pair.minusHover = o.minusHover;
                        pair.minusPressed = o.minusPressed;
                        break;
                    }
                }
                digitButtons.append(pair);
                --exponent;
            }
        }
    }
    layoutModeButtons();
}

void OutputValueSelectorPrivate::layoutModeButtons()
{
    bool tooNarrow = false;
    {
        QMutexLocker lock(&buttonsMutex);
        // The mode buttons are lined up with the last digit's pair, so without one there is
        // nothing to place them by.
        if (digitButtons.isEmpty())
            return;
        const DigitButtonPair &last = digitButtons.last();
        const int bw = buttonWidth[0];
        const int d = last.minusRect.bottom() - last.plusRect.top();
        const int h = qMin(twoLineHeight + 2, d);
        const int top = last.plusRect.top() + (d - h);
        // Ten pixels of gap, then three buttons with a pixel each, or one in counter mode. With
        // the last digit ending at 200 and buttons of 80, that is 200 + 10 + 243 = 453, or 291.
        const int required = last.plusRect.right() + 10 + (mode == 0 ? 3 * bw + 3 : bw + 1);
        // An empty rectangle hides a button: paint() skips it and no click falls inside.
        for (ModeButton &b : modeButtons)
            b.rect = QRect();
        if (width < required) {
            tooNarrow = true;
        } else {
            const int right = buttonsRect.right() - 2;
            const QRect autoRect(QPoint(right - bw + 1, top), QPoint(right, top + h - 1));
            if (mode == 0) {
                modeButtons[ButtonAuto].rect = autoRect;
                modeButtons[ButtonNext].rect = autoRect.translated(-(bw + 1), 0);
                modeButtons[ButtonSettings].rect = autoRect.translated(-2 * (bw + 1), 0);
            } else {
                modeButtons[ButtonCounter].rect = autoRect;
            }
        }
    }
    // With its button gone the user could not end the stepping. The call waits until the mutex is
    // free, since it reaches out to the switch and its listeners.
    if (tooNarrow)
        stopAutoSwitch();
}

int OutputValueSelectorPrivate::widthForRange() const
{
    // The widest value of the range, laid out as layoutDigitButtons lays out digits.
    QString text = minimum < 0 ? QStringLiteral("-") : QString();
    text += QString(qMax(1, int(integerDigits)), QLatin1Char('0'));
    if (decimals > 0)
        text += decimalPoint + QString(decimals, QLatin1Char('0'));
    const QFontMetrics fm(font);
    // Same arithmetic as for real digits. For "-000.00" the last digit is at 6 and the first
    // decimal at 5, so five characters are measured and one digit step is added. Without decimals
    // the measuring ends at the first digit.
    const int lastDigit = text.size() - 1;
    const int point = decimals > 0 ? text.size() - decimals : -1;
    const int measured = point >= 0 ? point : (minimum < 0 ? 1 : 0);
    const int x = fm.horizontalAdvance(text.left(measured)) + 3 + (lastDigit - measured) * (1 + digitWidth);
    QMutexLocker lock(&buttonsMutex);
    const int bw = buttonWidth[0];
    return x + digitWidth + 10 + (mode == 0 ? 3 * bw + 3 : bw + 1);
}

void OutputValueSelectorPrivate::stopAutoSwitch()
{
    if (valueSwitch && valueSwitch->isAuto())
        valueSwitch->setAutoSwitch(false);
}

QList<DigitButtonPair> OutputValueSelectorPrivate::digitButtonList() const
{
    QMutexLocker lock(&buttonsMutex);
    return digitButtons;
}

OutputValueSelectorPrivate::ModeButton OutputValueSelectorPrivate::modeButton(int id) const
{
    QMutexLocker lock(&buttonsMutex);
    return (id >= 0 && id < 4) ? modeButtons[id] : ModeButton();
}

void OutputValueSelectorPrivate::mousePress(const QPoint &pos)
{
    if (!owner->isEnabled())
        return;
    // The value area is tested first: its bottom row is also the top row of buttonsRect.
    if (valueRect.contains(pos)) {
        emit signalOpenEdit();
        return;
    }
    if (!buttonsRect.contains(pos))
        return;
    // The hit is only noted under the lock and carried out after it, because applyValue() leads
    // back to layoutDigitButtons(), which takes the same mutex.
    int exponent = 0;
    int sign = 0;
    int action = -1;
    {
        QMutexLocker lock(&buttonsMutex);
        for (DigitButtonPair &p : digitButtons) {
            if (p.minusRect.contains(pos)) {
                p.minusPressed = true;
                exponent = p.minusExponent;
                sign = -1;
                break;
            }
            if (p.plusRect.contains(pos)) {
                p.plusPressed = true;
                exponent = p.plusExponent;
                sign = 1;
                break;
            }
        }
        if (sign == 0) {
            const int ids[] = {ButtonSettings, ButtonNext, ButtonAuto};
            if (mode == 0) {
                for (int id : ids) {
                    if (modeButtons[id].rect.contains(pos)) {
                        modeButtons[id].pressed = true;
                        action = id;
                        break;
                    }
                }
            } else if (modeButtons[ButtonCounter].rect.contains(pos)) {
                modeButtons[ButtonCounter].pressed = true;
                action = ButtonCounter;
            }
        }
    }
    if (sign != 0) {
        repeatExponent = exponent;
        repeatSign = sign;
        // The step is added to the whole value, so it carries: plus on the units digit of 9.5
        // gives 10.5.
        applyValue(value + sign * std::pow(10.0, exponent));
        // An earlier hold left the interval at the shorter repeat time, so the longer first delay
        // is set again.
        reclickTimer.setInterval(Timing::ms(1000));
        reclickTimer.start();
    } else if (action >= 0) {
        runModeAction(action);
    }
    owner->update();
}

void OutputValueSelectorPrivate::runModeAction(int id)
{
    switch (id) {
    case ButtonSettings:
        owner->setStepSettingsVisible(!settingsShown);
        break;
    case ButtonNext:
        if (valueSwitch)
            valueSwitch->next();
        break;
    case ButtonAuto:
        if (valueSwitch)
            valueSwitch->setAutoSwitch(!valueSwitch->isAuto());
        break;
    case ButtonCounter:
        if (valueSwitch)
            valueSwitch->setCounterState(!valueSwitch->counterState());
        break;
    default:
        break;
    }
}

void OutputValueSelectorPrivate::onReclickTimeout()
{
    // After the first delay the steps come faster. Each one starts from the current value, so they
    // add up until the limit.
    reclickTimer.setInterval(Timing::ms(300));
    applyValue(value + repeatSign * std::pow(10.0, repeatExponent));
}

void OutputValueSelectorPrivate::mouseRelease()
{
    reclickTimer.stop();
    {
        QMutexLocker lock(&buttonsMutex);
        for (DigitButtonPair &p : digitButtons) {
            p.plusPressed = false;
            p.minusPressed = false;
        }
        for (ModeButton &b : modeButtons)
            b.pressed = false;
    }
    owner->update();
}

void OutputValueSelectorPrivate::mouseMove(const QPoint &pos)
{
    bool changed = false;
    {
        QMutexLocker lock(&buttonsMutex);
        for (DigitButtonPair &p : digitButtons) {
            const bool plus = p.plusRect.contains(pos);
            const bool minus = p.minusRect.contains(pos);
            // Every pair is gone through even after a change was found, as the button just left
            // must lose its mark and the one just entered gain it.
            changed = changed || plus != p.plusHover || minus != p.minusHover;
            p.plusHover = plus;
            p.minusHover = minus;
        }
    }
    if (changed)
        owner->update();
}

void OutputValueSelectorPrivate::onFrqUpdateActiveState(bool)
{
    owner->update();
}

void OutputValueSelectorPrivate::onEvsAutoStateChanged()
{
    // The timer repaints the countdown on the automatic button, so it runs only while stepping is
    // on; an already running timer is not restarted.
    const bool on = valueSwitch && valueSwitch->isAuto();
    if (on && !displayTimer.isActive())
        displayTimer.start();
    else if (!on)
        displayTimer.stop();
    owner->update();
}

void OutputValueSelectorPrivate::onUpdateDisplay()
{
    owner->update();
}

void OutputValueSelectorPrivate::paint(QPainter &painter)
{
    QStyle *style = owner->style();

    QStyleOptionHeader header;
    header.initFrom(owner);
    header.rect = titleRect;
    header.text = title;
    header.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    header.position = QStyleOptionHeader::OnlyOneSection;
    if (titleRect.height() > 0) {
        // The header leaves its own pen, brush and clip behind.
        painter.save();
        style->drawControl(QStyle::CE_Header, &header, &painter, owner);
        painter.restore();
    }

    QStyleOptionFrame frame;
    frame.initFrom(owner);
    frame.rect = owner->rect();
    frame.lineWidth = 1;
    frame.frameShape = QFrame::StyledPanel;
    style->drawPrimitive(QStyle::PE_Frame, &frame, &painter, owner);
    QStyleOptionFrame panel;
    panel.initFrom(owner);
    panel.rect = frameRect;
    panel.lineWidth = 1;
    panel.state |= QStyle::State_Sunken;
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, owner);

    auto drawButton = [&](const QRect &r, const QString &text, bool hover, bool sunken, bool checkable,
                          bool on) {
        if (r.isNull())
            return;
        QStyleOptionButton b;
        b.initFrom(owner);
        b.rect = r;
        b.text = text;
        // initFrom() reports the mouse as over the whole widget, which would light up every
        // button; the stored hover flag decides instead.
        b.state &= ~QStyle::State_MouseOver;
        if (hover)
            b.state |= QStyle::State_MouseOver;
        if (sunken)
            b.state |= QStyle::State_Sunken;
        else
            b.state |= QStyle::State_Raised;
        if (checkable)
            b.state |= on ? QStyle::State_On : QStyle::State_Off;
        style->drawControl(QStyle::CE_PushButton, &b, &painter, owner);
    };

    {
        QMutexLocker lock(&buttonsMutex);
        for (const DigitButtonPair &p : qAsConst(digitButtons)) {
            drawButton(p.plusRect, plusText, p.plusHover, p.plusPressed, false, false);
            drawButton(p.minusRect, minusText, p.minusHover, p.minusPressed, false, false);
        }
        if (mode == 0) {
            const ModeButton &next = modeButtons[ButtonNext];
            drawButton(next.rect, nextText, false, next.pressed, false, false);
            const ModeButton &settings = modeButtons[ButtonSettings];
            drawButton(settings.rect, settingsText, false, settings.pressed, true, settingsShown);
            const ModeButton &autoButton = modeButtons[ButtonAuto];
            const bool autoOn = valueSwitch && valueSwitch->isAuto();
            QString text = autoText;
            // remainingMsecs() is turned into a clock time for formatting: 65000 becomes 0:01:05.
            if (autoOn)
                text += QLatin1Char('\n') +
                        timeSpanTextShort(QTime(0, 0).addMSecs(int(valueSwitch->remainingMsecs())));
            drawButton(autoButton.rect, text, false, autoButton.pressed || autoOn, true, autoOn);
        } else {
            const ModeButton &counter = modeButtons[ButtonCounter];
            const bool running = valueSwitch && valueSwitch->counterState();
            GlobalTexts *t = GlobalTexts::instance();
            const QString text = running ? t->strStop : t->strRun;
            drawButton(counter.rect, text, false, counter.pressed || running, true, running);
        }
    }

    painter.setFont(font);
    painter.setPen(
        owner->palette().color(owner->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const QString big = valueText + QLatin1Char(' ') + units;
    painter.drawText(QRectF(valueRect.adjusted(3, 0, -2, 0)), big, textOption);
    if (!heldText.isEmpty()) {
        // The mark in the widget's own font after the value, as far as the width lets it.
        QRectF markRect(valueRect.adjusted(3, 0, -2, 0));
        markRect.setLeft(markRect.left() + QFontMetrics(font).horizontalAdvance(big + QLatin1Char(' ')));
        painter.setFont(owner->font());
        painter.drawText(markRect, HeldValues::markedText(QString(), heldText).trimmed(), textOption);
    }
}

// ---- editor ----

OutputValueSelectorInput::OutputValueSelectorInput(OutputValueSelectorPrivate *d, QWidget *parent)
    : QLineEdit(parent), m_d(d)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void OutputValueSelectorInput::open()
{
    setGeometry(m_d->valueRect);
    setFont(m_d->font);
    setValidator(m_d->validator);
    // setText() clears the modified flag and m_openedText keeps the text as the editor holds it;
    // close() uses both to tell an edit from a look. m_open is set before the focus moves, so a
    // loss of focus finds it true.
    setText(m_d->valueText);
    m_openedText = text();
    m_open = true;
    show();
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void OutputValueSelectorInput::close(bool apply)
{
    if (!m_open)
        return;
    // Cleared first: a message from applyText(), or hide(), can take the focus away, and
    // focusOutEvent() would apply the text a second time.
    m_open = false;
    // Only a text the user edited is applied: the shown text may be a value
    // read from the calibrator rounded to the decimals shown, which nobody chose.
    if (apply && (isModified() || text() != m_openedText))
        m_d->applyText(text());
    hide();
}

void OutputValueSelectorInput::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        // Handled here and not by QLineEdit, which signals Return only for text its validator
        // accepts; applyText() can thus refuse a bad text with a reason.
        close(true);
        return;
    case Qt::Key_Escape:
        close(false);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void OutputValueSelectorInput::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (m_open)
        close(true);
}

// ---- step settings ----

OutputValueSelectorStepSettings::OutputValueSelectorStepSettings(EmulValueSwitch *valueSwitch,
                                                                 QWidget *parent)
    : QDockWidget(parent), m_switch(valueSwitch)
{
    // Closing only hides the window, since the selector keeps its pointer and shows it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(tr("Настройка"));
    m_container = new QWidget(this);
    m_grid = new QGridLayout(m_container);
    m_grid->setSpacing(0);
    setWidget(m_container);
    if (m_switch) {
        m_mode = addRow(m_switch->mode);
        m_time = addRow(m_switch->period);
        m_count = addRow(m_switch->pointCount);
        m_min = addRow(m_switch->minValue);
        m_max = addRow(m_switch->maxValue);
        for (ParameterDouble *p : qAsConst(m_switch->pointValues))
            m_values.append(addRow(p));
    }
    const int rows = m_grid->rowCount();
    m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), rows, 0);
    m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    hide();
}

PrField *OutputValueSelectorStepSettings::addRow(HParameter *p)
{
    auto *field = new PrField(p, m_container, 1);
    // An empty grid already reports one row, so the first field names row 0 itself; later ones go
    // below the last.
    m_grid->addWidget(field, m_grid->count() == 0 ? 0 : m_grid->rowCount(), 0);
    connect(field, &PrField::changed, this, &OutputValueSelectorStepSettings::onChanged);
    return field;
}

void OutputValueSelectorStepSettings::updateVisibility()
{
    if (!m_switch)
        return;
    // Mode 0 shows the two limits, mode 1 the point count and the first points: a count of 3 shows
    // the rows 0 to 2. Only rows being shown are refreshed.
    const int mode = m_switch->mode->value();
    const int count = m_switch->pointCount->value();
    auto show = [](PrField *f, bool on) {
        f->setVisible(on);
        if (on)
            f->refresh();
    };
    show(m_mode, true);
    show(m_time, true);
    show(m_min, mode == 0);
    show(m_max, mode == 0);
    show(m_count, mode == 1);
    for (int i = 0; i < m_values.size(); ++i)
        show(m_values.at(i), mode == 1 && i < count);
}

void OutputValueSelectorStepSettings::onChanged()
{
    // The points are rebuilt first, so that the refresh of the shown rows reads the result.
    if (m_switch)
        m_switch->rebuildPoints();
    updateVisibility();
}

void OutputValueSelectorStepSettings::showEvent(QShowEvent *event)
{
    updateVisibility();
    // The window is a child of the selector and not docked anywhere, so it floats as a window of
    // its own.
    if (!isFloating())
        setFloating(true);
    QDockWidget::showEvent(event);
}

void OutputValueSelectorStepSettings::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    // Lets the selector clear settingsShown, so that its settings button no longer looks pressed.
    emit signalClose();
}
