/*
 * Holds the editable parameters of the user thermocouple tables. The constructors allocate all
 * ranges and points once, and these live until destruction; a count only decides how many leading
 * entries of an owned list also appear in the matching active list. Points that drop out therefore
 * keep their values. refresh() carries the count parameters over to the active lists, while the
 * setters clamp a count and write it back to its parameter where it differs.
 */
#include "metrology/TcExpData.h"

#include "framework/GlobalTexts.h"

#include <QObject>

namespace {

const int kMaxItems = 15;
const int kMinItems = 3;
const int kMaxIntervals = 8;

// A caption kept by the dictionary (referenced), or an own copy when there is
// no dictionary.
HParameterName dictionaryName(const QString *text, const QString &fallback)
{
    if (text)
        return HParameterName(*text);
    return HParameterName(QString(fallback));
}

// Takes the caption in place, since at() returns a reference without detaching the list. The
// fallback serves both a missing dictionary and an index past the end of the list.
HParameterName listName(QStringList GlobalTexts::*list, int index, const QString &fallback)
{
    GlobalTexts *texts = GlobalTexts::instance();
    if (texts && index < (texts->*list).size())
        return HParameterName((texts->*list).at(index));
    return HParameterName(QString(fallback));
}

HParameterName textName(QString GlobalTexts::*text, const QString &fallback)
{
    GlobalTexts *texts = GlobalTexts::instance();
    return dictionaryName(texts ? &(texts->*text) : nullptr, fallback);
}

// The four caption lists of the dictionary are filled once, by the first
// table record; parameters then point into them, so room for all 15 captions
// is reserved before the first is added.
void fillCaptions()
{
    GlobalTexts *texts = GlobalTexts::instance();
    // tcNamesA stands for all four lists here, because they are filled together below.
    if (!texts || !texts->tcNamesA.isEmpty())
        return;
    QStringList *lists[] = {&texts->tcNamesA, &texts->tcNamesB, &texts->tcNamesTemperature,
                            &texts->tcNamesEmf};
    for (QStringList *list : lists)
        list->reserve(kMaxItems);
    for (int i = 0; i < kMaxItems; ++i) {
        // Coefficients count from 0 and points from 1, so i = 0 gives А0 and В0 beside temperature
        // 1 and EMF 1.
        texts->tcNamesA.append(QObject::tr("А%1").arg(i));
        texts->tcNamesB.append(QObject::tr("В%1").arg(i));
        texts->tcNamesTemperature.append(QObject::tr("Температура %1, °C").arg(i + 1));
        texts->tcNamesEmf.append(QObject::tr("Термоэдс %1, мВ").arg(i + 1));
    }
}

// Keeps active a prefix of all: it shrinks from the end and grows by the entry at its own current
// size. Going from 3 to 5 appends all[3] and all[4]; nothing is created or deleted, and the size
// of all is the upper bound.
template <typename T> void resize(QList<T *> &active, const QList<T *> &all, int n)
{
    while (active.size() > n)
        active.removeLast();
    while (active.size() < n && active.size() < all.size())
        active.append(all.at(active.size()));
}

void syncCount(ParameterInt *count, int n)
{
    if (count->value() != n)
        count->setValue(n);
}

} // namespace

TcExpItem::TcExpItem(int index, bool intervalItem)
{
    // Must come before the caption lookups, or an item built while the lists are still empty would
    // get private fallback captions.
    fillCaptions();
    prTemperature = new ParameterDouble(
        listName(&GlobalTexts::tcNamesTemperature, index, QObject::tr("Температура %1, °C").arg(index + 1)),
        -99999, 99999);
    prSignal = new ParameterDouble(
        listName(&GlobalTexts::tcNamesEmf, index, QObject::tr("Термоэдс %1, мВ").arg(index + 1)), -78, 78);
    prCoeff = new ParameterDouble(
        intervalItem ? listName(&GlobalTexts::tcNamesA, index, QObject::tr("А%1").arg(index))
                     : listName(&GlobalTexts::tcNamesB, index, QObject::tr("В%1").arg(index)),
        -1e9, 1e9);
    prTemperature->setValue(0);
    prSignal->setValue(0);
    prCoeff->setValue(0);
}

TcExpItem::~TcExpItem()
{
    delete prTemperature;
    delete prSignal;
    delete prCoeff;
}

TcExpInterval::TcExpInterval(int index)
{
    intervalCaption = new ParameterString(textName(&GlobalTexts::strEmpty, QString()), 255);
    intervalCaption->setString(QObject::tr("Диапазон %1").arg(index + 1));
    intervalCaption->setEditable(false);
    prItemsCount = new ParameterInt(textName(&GlobalTexts::strPointCount, QObject::tr("Количество точек")),
                                    kMinItems, kMaxItems);
    prSignalLo = new ParameterDouble(
        textName(&GlobalTexts::strSignalLow, QObject::tr("Нижний предел сигнала")), -78, 78);
    prSignalHi = new ParameterDouble(
        textName(&GlobalTexts::strSignalHigh, QObject::tr("Верхний предел сигнала")), -78, 78);
    prTemperatureLo = new ParameterDouble(
        textName(&GlobalTexts::strTemperatureLow, QObject::tr("Нижний предел температуры")), -99999, 99999);
    prTemperatureHi = new ParameterDouble(
        textName(&GlobalTexts::strTemperatureHigh, QObject::tr("Верхний предел температуры")), -99999, 99999);
    prSignalLo->setValue(0);
    prSignalHi->setValue(0);
    prTemperatureLo->setValue(0);
    prTemperatureHi->setValue(0);
    for (int i = 0; i < kMaxItems; ++i)
        allItems.append(new TcExpItem(i, true));
    prItemsCount->setValue(kMinItems);
    // activeItems is still empty here, so the call does not return early and brings in the first
    // three points.
    setItemsCount(kMinItems);
}

TcExpInterval::~TcExpInterval()
{
    delete intervalCaption;
    delete prItemsCount;
    delete prSignalLo;
    delete prSignalHi;
    delete prTemperatureLo;
    delete prTemperatureHi;
    // activeItems only repeats pointers from allItems, so just the owning list is deleted;
    // deleting both would free points twice.
    qDeleteAll(allItems);
}

// Clamps the request to 3..15, so 20 activates all 15 points and 1 leaves three. When the size
// already matches, neither the parameter nor the list is touched.
void TcExpInterval::setItemsCount(int n)
{
    n = qBound(kMinItems, n, kMaxItems);
    if (n == activeItems.size())
        return;
    syncCount(prItemsCount, n);
    resize(activeItems, allItems, n);
}

TcExpData::TcExpData()
{
    fillCaptions();
    prIntervalCount = new ParameterInt(
        textName(&GlobalTexts::strRangeCount, QObject::tr("Количество диапазонов")), 1, kMaxIntervals);
    prItemsCount = new ParameterInt(textName(&GlobalTexts::strPointCount, QObject::tr("Количество точек")),
                                    kMinItems, kMaxItems);
    prComment = new ParameterString(textName(&GlobalTexts::strEmpty, QString()), 255);
    prComment->setEditable(false);
    for (int i = 0; i < kMaxIntervals; ++i)
        allIntervals.append(new TcExpInterval(i));
    for (int i = 0; i < kMaxItems; ++i)
        allItems.append(new TcExpItem(i, false));
    prIntervalCount->setValue(1);
    setIntervalCount(1);
    prItemsCount->setValue(kMinItems);
    setItemsCount(kMinItems);
}

TcExpData::~TcExpData()
{
    delete prIntervalCount;
    delete prItemsCount;
    delete prComment;
    qDeleteAll(allIntervals);
    qDeleteAll(allItems);
}

void TcExpData::setIntervalCount(int n)
{
    n = qBound(1, n, kMaxIntervals);
    if (n == activeIntervals.size())
        return;
    syncCount(prIntervalCount, n);
    resize(activeIntervals, allIntervals, n);
}

// Returns the size in force after clamping: a request for 20 yields 15.
int TcExpData::setItemsCount(int n)
{
    n = qBound(kMinItems, n, kMaxItems);
    if (n != activeItems.size()) {
        syncCount(prItemsCount, n);
        resize(activeItems, allItems, n);
    }
    return activeItems.size();
}

// The range count is applied first, so that a range just brought in also gets its points aligned
// by the loop. Inactive ranges are left out and keep their former active points until a refresh
// finds them active again.
int TcExpData::refresh()
{
    setIntervalCount(prIntervalCount->value());
    for (TcExpInterval *interval : qAsConst(activeIntervals))
        interval->setItemsCount(interval->prItemsCount->value());
    return setItemsCount(prItemsCount->value());
}
