/*
 * Lays out a device's current values in the left column and its status groups in the right one,
 * and keeps their painting apart from the worker that writes the data. The rows show members of
 * one shared data set; a table keyed by device family says which positions form each specific
 * group. An event filter paints a row only if the set's mutex is free, and a skipped row waits for
 * the next update from the engine. Showing and hiding the page emit the signals that set and clear
 * the values flag.
 */
#include "hart/pages/TabHartValuesAndStatuses.h"

#include "hart/engine/HartGroupDataValuesAndStatuses.h"
#include "hart/engine/HartHandler.h"
#include "hart/pages/PageRegistration.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/ParameterField.h"

#include <QEvent>
#include <QGridLayout>
#include <QMutexLocker>

#include <mutex>

namespace NavuHart {

namespace {

using Set = HartGroupDataValuesAndStatuses;
using Predicate = bool (HartHandler::*)() const;

// Data-set positions of one status group; an empty range shows the header alone.
struct GroupRange {
    // The number printed in the group's header, not an index into the list.
    int group;
    // Positions count from 0 and both ends are included: {1, 130, 136} gives seven rows.
    int first;
    int last;
};

// One family's test and its groups. The list order is the display order, and numbers may jump, as
// from 5 to 14.
struct FamilyGroups {
    Predicate is;
    QList<GroupRange> groups;
};

// Stands at both ends of an empty range. Since -1 <= -1 holds, the row loop would run once for it,
// so addGroup also tests the first position against None.
constexpr int None = -1;

// The device-specific status groups of each family: groups 0 to 5 always, then the
// family's further groups in the order shown.
const QList<FamilyGroups> &familyGroups()
{
    // Built once, on the first call. The search stops at the first family whose test is true, so
    // order matters if two tests can both hold. The positions follow the member numbering of the
    // data set and must change together with it.
    static const QList<FamilyGroups> table = {
        {&HartHandler::isPx612m3h,
         {{0, 47, 54}, {1, 130, 136}, {2, 224, 231}, {3, 287, 294}, {4, 343, 350}, {5, 397, 402}}},
        {&HartHandler::isVeyaTm2ex,
         {{0, 47, 54}, {1, 137, 143}, {2, 224, 231}, {3, 287, 294}, {4, 343, 350}, {5, 397, 402}}},
        {&HartHandler::isSk612vt,
         {{0, 47, 54}, {1, 137, 143}, {2, 242, 247}, {3, 287, 294}, {4, None, None}, {5, None, None}}},
        {&HartHandler::isPx612m1h,
         {{0, None, None},
          {1, 165, 171},
          {2, None, None},
          {3, None, None},
          {4, None, None},
          {5, None, None}}},
        {&HartHandler::isDav30m,
         {{0, None, None},
          {1, 165, 171},
          {2, None, None},
          {3, None, None},
          {4, None, None},
          {5, None, None}}},
        {&HartHandler::isDav20h,
         {{0, None, None},
          {1, 146, 153},
          {2, None, None},
          {3, None, None},
          {4, None, None},
          {5, None, None}}},
        {&HartHandler::isDav10sh,
         {{0, 60, 63}, {1, 146, 153}, {2, None, None}, {3, None, None}, {4, None, None}, {5, None, None}}},
        {&HartHandler::isWikaT32,
         {{0, 67, 74}, {1, 157, 164}, {2, None, None}, {3, 297, 304}, {4, 357, 364}, {5, None, None}}},
        {&HartHandler::isPr5337,
         {{0, 64, 66}, {1, 154, 156}, {2, 236, 241}, {3, None, None}, {4, None, None}, {5, None, None}}},
        {&HartHandler::isEjx,
         {{0, 55, 59},
          {1, 144, 145},
          {2, 232, 235},
          {3, 295, 296},
          {4, 351, 356},
          {5, 403, 410},
          {14, 442, 444},
          {15, 469, 475},
          {16, 483, 488}}},
        {&HartHandler::isRosemount644,
         {{0, 83, 90}, {1, 174, 181}, {2, 248, 255}, {3, 305, 312}, {4, 365, 372}, {5, None, None}}},
        {&HartHandler::isTmt82,
         {{0, 91, 97},
          {1, 182, 189},
          {2, 256, 263},
          {3, 313, 320},
          {4, 373, 380},
          {5, 411, 418},
          {14, 427, 433},
          {15, 453, 460},
          {16, 481, 482},
          {17, 504, 511},
          {18, 517, 520}}},
        {&HartHandler::isEja,
         {{0, 98, 102}, {1, 190, 193}, {2, None, None}, {3, None, None}, {4, None, None}, {5, None, None}}},
        {&HartHandler::isDeltabarS,
         {{0, 103, 109},
          {1, 194, 201},
          {2, 264, 271},
          {3, 321, 328},
          {4, 381, 388},
          {5, 419, 426},
          {6, 434, 441},
          {7, 461, 468},
          {8, 496, 503}}},
        {&HartHandler::isSitransPDs,
         {{0, 110, 114},
          {1, 202, 209},
          {2, 272, 279},
          {3, 329, 334},
          {4, None, None},
          {5, None, None},
          {14, 445, 452},
          {15, 476, 480},
          {16, 489, 495},
          {19, 512, 516}}},
        {&HartHandler::isRosemount3051cLp,
         {{0, 115, 121}, {1, 210, 216}, {2, None, None}, {3, None, None}, {4, None, None}, {5, None, None}}},
        {&HartHandler::isSamson373X_3,
         {{0, 122, 129}, {1, 217, 223}, {2, 280, 286}, {3, 335, 342}, {4, 389, 396}, {5, None, None}}},
        {&HartHandler::isFlowMeter,
         {{0, 75, 82}, {1, 172, 173}, {2, None, None}, {3, None, None}, {4, None, None}, {5, None, None}}},
    };
    return table;
}

// Without an engine, or when no family matches, the result is groups 0 to 5 with no rows, so the
// six headers still appear.
QList<GroupRange> groupsOfDevice(const HartHandler *engine)
{
    if (engine) {
        for (const FamilyGroups &f : familyGroups()) {
            if ((engine->*f.is)())
                return f.groups;
        }
    }
    QList<GroupRange> headersOnly;
    for (int g = 0; g < 6; ++g)
        headersOnly.append({g, None, None});
    return headersOnly;
}

QString specificHeader(int group)
{
    // A single arg() fills both places marked %1, so the number appears in the Russian and in the
    // English line.
    return QString::fromUtf8("Специфический статусы %1 :\n(Specific Status %1 см. cmd48 and DD-patcher file)")
        .arg(group);
}

} // namespace

TabHartValuesAndStatuses::TabHartValuesAndStatuses(QWidget *parent)
    : Tab(tr("HART\nТекущие значения и статусы"), parent)
{
    // The set of rows depends on the device's family, so a layout built for one device may not
    // suit the next.
    setRebuildOnShow(true);
}

TabHartValuesAndStatuses::~TabHartValuesAndStatuses() = default;

// The content widget is the label's parent and deletes it with the rest of the content.
void TabHartValuesAndStatuses::addHeader(const QString &text, int row, int column)
{
    auto *label = new HLabel(text, contentWidget());
    contentLayout()->addWidget(label, row, column);
}

// Positions count from 0 but the data set's members from 1, so position 130 shows member 131. Both
// columns are built through here, which gives each row the paint filter.
QWidget *TabHartValuesAndStatuses::addRow(int position, int row, int column, bool centred)
{
    QWidget *field = addParameterField(Set::instance()->member(position + 1), row, column);
    if (auto *pf = qobject_cast<ParameterField *>(field)) {
        pf->setTitleVisible(true);
        // 0x84 is Qt's AlignVCenter (0x80) with AlignHCenter (0x04).
        if (centred)
            pf->setValueAlignment(0x84);
    }
    // The rows read the data set the worker writes: they paint under its lock.
    if (field)
        field->installEventFilter(this);
    return field;
}

// The page mutex is held for the whole build, so an update that takes the same mutex cannot touch
// a half-built page. The scroll area comes first because the labels and rows are placed in its
// content.
void TabHartValuesAndStatuses::buildPage()
{
    QMutexLocker pageLock(&m_pageMutex);
    createScrollArea();
    Set *set = Set::instance();
    // Done before any row asks the set for a member.
    set->adaptToDevice();
    const HartHandler *engine = HartHandler::instance();
    // False without an engine, so the page then gets the short left column.
    auto is = [engine](Predicate p) { return engine && (engine->*p)(); };

    int row = 1;
    addHeader(QString::fromUtf8("Текущие значения:"), row++, 0);
    for (int position = 0; position <= 12; ++position)
        addRow(position, row++, 0, false);
    if (is(&HartHandler::isPx612m3h) || is(&HartHandler::isVeyaTm2ex) || is(&HartHandler::isSk612vt)) {
        addHeader(QString::fromUtf8("Коммуникационная ста-\nтистика устройства:"), row++, 0);
        for (int position = 13; position <= 17; ++position)
            addRow(position, row++, 0, false);
    } else {
        // Other families get only the last two positions of this block, with no header.
        addRow(16, row++, 0, false);
        addRow(17, row++, 0, false);
    }

    // Row 20 unless the rows above reach it: the button never covers the operating time.
    const int resetRow = qMax(20, row);
    m_resetButton = new HButton(tr("Сброс флага изм.\nнастроек"), contentWidget());
    contentLayout()->addWidget(m_resetButton, resetRow, 0);
    connect(m_resetButton, &HButton::clicked, this, &TabHartValuesAndStatuses::SbrosConfigCountBtnClicked);

    // With the statistics block the rows end at 20, the button takes row 21 and this gives 22.
    // Without it they end at 16, the button goes to row 20 and this gives 21.
    row = qMax(21, resetRow + 1);
    if (is(&HartHandler::isSamson373X_3)) {
        addHeader(QString::fromUtf8("Текущее состояние позиционера:"), row++, 0);
        for (int position = 18; position <= 24; ++position)
            addRow(position, row++, 0, false);
    }

    // The right column counts its rows afresh from the top, independent of the left one.
    row = 1;
    auto addGroup = [&](const QString &header, int first, int last) {
        // The header is added even for an empty range. A group of eight rows starting at row 1
        // fills rows 2 to 9, and the next header lands on row 10.
        addHeader(header, row++, 1);
        for (int position = first; first != None && position <= last; ++position)
            addRow(position, row++, 1, true);
    };
    addGroup(QString::fromUtf8("Статус устройства:\n(Device status Table A-1 spec183)"), 25, 32);
    addGroup(QString::fromUtf8("Расширенный статус:\n(Extended Device Status Table17 spec183)"), 33, 38);
    addGroup(QString::fromUtf8("Стандартный статус 0:\n(Standarted Status 0 Table29 spec183)"), 39, 46);
    for (const GroupRange &g : groupsOfDevice(engine))
        addGroup(specificHeader(g.group), g.first, g.last);

    createTitleBar(1, -1);
    Tab::buildPage();
}

void TabHartValuesAndStatuses::Read_values_and_statuses_Update()
{
    QMutexLocker pageLock(&m_pageMutex);
    // The repaint requested below also covers the rows skipped while the worker held the set. The
    // content may not exist yet if the update comes before the first build.
    m_repaintPending = false;
    if (contentWidget())
        contentWidget()->update();
}

void TabHartValuesAndStatuses::SbrosConfigCountBtnClicked()
{
    emit SgnBtnSbrosConfigCount();
}

// Together with hideEvent this brackets the time the page is visible.
void TabHartValuesAndStatuses::showEvent(QShowEvent *event)
{
    Tab::showEvent(event);
    emit SgnSet_flag_values_and_statuses();
}

void TabHartValuesAndStatuses::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit SgnClear_flag_values_and_statuses();
}

// Handles only the outermost paint of a row. A paint nested in it passes through, because the lock
// is already held and a second attempt would fail and drop it.
bool TabHartValuesAndStatuses::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || m_painting)
        return Tab::eventFilter(watched, event);
    // Tries the lock instead of waiting, so the interface thread is not held up by the worker.
    // Once taken, it is held until the method returns and so covers the whole paint.
    std::unique_lock<QMutex> lock(*Set::instance()->groupMutex(), std::try_to_lock);
    if (!lock.owns_lock()) {
        // The worker is writing the set: this row paints with the next update.
        m_repaintPending = true;
        // Swallows the paint event, so the row does not read values that are half written.
        return true;
    }
    m_painting = true;
    // Delivered straight to the widget, past the event filters. Returning true afterwards keeps Qt
    // from painting the row a second time, outside the lock.
    watched->event(event);
    m_painting = false;
    return true;
}

// Registers a way to make the page and builds nothing itself; each call of the factory creates a
// new page under the given parent.
void registerValuesPage()
{
    TabHandler::setPageFactory(Tab::PageValues,
                               [](QWidget *parent) { return new TabHartValuesAndStatuses(parent); });
}

} // namespace NavuHart
