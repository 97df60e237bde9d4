/*
 * Runs the device search page: button clicks and list choices become signals, and what the engine
 * reports back is shown. setSearching() is where m_searching changes, whether a click, a chosen
 * row or the end of a sweep asks for it, and starting a search empties both the device list and
 * the identity rows. Found devices arrive through addFoundDevice(), which fills the shared
 * ModelDevices only while a search runs. Choosing a row stops the search, copies the device's
 * address and emits signalSelectDevice(). The parameters exist from construction but the widgets
 * only after buildPage(), so code that touches widgets checks for them first.
 */
#include "hart/pages/TabHartSearch.h"

#include "hart/data/HParameter.h"
#include "hart/data/HartDictionary.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartHandler.h"
#include "hart/pages/ModelDevices.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/UiStyle.h"

#include <QLabel>
#include <QListView>
#include <QMutexLocker>

namespace NavuHart {

namespace {

// Both bytes are written in lower-case hex without padding, so 0x1A and 0x05 give "0x1a:5".
QString expandedTypeText(uchar high, uchar low)
{
    return QStringLiteral("0x%1:%2").arg(QString::number(high, 16), QString::number(low, 16));
}

// The three id bytes form a big-endian number, and a nonzero extension is appended as a fourth,
// lowest byte. Bytes 1, 2, 3 give 66051; with extension 4 the result is 66051 * 256 + 4 =
// 16909060. An extension of 0 counts as absent and leaves the three-byte number as it is.
quint64 serialNumberValue(uchar id0, uchar id1, uchar id2, uchar extension)
{
    const quint64 id = quint64(id0) * 65536 + quint64(id1) * 256 + id2;
    return extension != 0 ? id * 256 + extension : id;
}

} // namespace

// The parameters are created here, before any widget, so identity updates that come before
// buildPage() already have a place to go.
TabHartSearch::TabHartSearch(QWidget *parent)
    : Tab(tr("HART поиск\nприборов"), parent),
      m_address(new ParameterInt(tr("Адрес"), 0, 15, HParameter::OwnName)),
      m_expandedType(
          new ParameterString(tr("Расширенный тип прибора"), 99, HParameter::OwnName | HParameter::ReadOnly)),
      m_hartRevision(
          new ParameterString(tr("Версия HART протокола"), 99, HParameter::OwnName | HParameter::ReadOnly)),
      m_deviceRevision(
          new ParameterString(tr("Версия прибора"), 99, HParameter::OwnName | HParameter::ReadOnly)),
      m_softwareRevision(new ParameterString(tr("Версия ПО"), 99, HParameter::OwnName)),
      m_hardwareRevision(
          new ParameterString(tr("Версия модулей"), 99, HParameter::OwnName | HParameter::ReadOnly)),
      m_serialNumber(
          new ParameterString(tr("Заводской номер"), 99, HParameter::OwnName | HParameter::ReadOnly))
{
    // The engine is looked up once: if there is none at this moment, the page is not told later
    // that an address write ended.
    if (HartHandler *engine = HartHandler::instance())
        connect(engine, &HartHandler::hartActionHandled, this, &TabHartSearch::onEngineActionHandled);
}

TabHartSearch::~TabHartSearch()
{
    // The rows follow their parameters and show nothing once these are gone.
    delete m_address;
    delete m_expandedType;
    delete m_hartRevision;
    delete m_deviceRevision;
    delete m_softwareRevision;
    delete m_hardwareRevision;
    delete m_serialNumber;
}

void TabHartSearch::buildPage()
{
    createTitleBar(0, -1);
    // The leading 1 is the mark Qt's SLOT macro puts before a slot signature. The name is matched
    // at run time, so renaming onButtonPressed() means changing this text too. The receiver is
    // reset below once the buttons are made.
    setReceiver(this, QStringLiteral("1onButtonPressed()"));
    // The first argument is the id that onButtonPressed() tests: 1 writes the address, 0 toggles
    // the search.
    m_writeAddressButton = addTitleBarButton(1, tr("Записать адрес"), 200);
    m_searchButton = addTitleBarButton(0, tr("Поиск"), 200);
    m_searchButton->setCheckable(true);
    // A search may have been started before the page was built, so the button and the address
    // label take their state from m_searching.
    m_searchButton->setChecked(m_searching);
    // The label is a child of the search button: it lies on top of it and is deleted with it.
    m_addressLabel = new QLabel(m_searchButton);
    m_addressLabel->move(3, 0);
    m_addressLabel->resize(m_searchButton->width() - 10, UiMetrics::instance()->titleBarHeight - 3);
    m_addressLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PaletteHelper::instance()->setTextColor(m_addressLabel, UiPalette::instance()->buttonText);
    m_addressLabel->setVisible(m_searching);
    setReceiver(nullptr, QString());

    createContent();
    // The list is set up only when there is none, so signalRowChanged is connected once per list.
    // ModelDevices has to be created before instance() is handed to createDeviceList().
    if (!deviceList()) {
        ModelDevices::create(parentWidget());
        if (QListView *list = createDeviceList(ModelDevices::instance())) {
            list->setItemDelegate(new HItemDelegateSearch(list));
            if (auto *view = qobject_cast<HListView *>(list))
                connect(view, &HListView::signalRowChanged, this, &TabHartSearch::onListRowChanged);
        }
    }
    addParameterField(m_address);
    addParameterField(m_expandedType);
    addParameterField(m_hartRevision);
    addParameterField(m_deviceRevision);
    // This row's widget is kept because showSoftwareRevisionRow() makes it visible again after
    // updates and whenever the page is shown.
    m_softwareRevisionRow = addParameterField(m_softwareRevision);
    addParameterField(m_hardwareRevision);
    addParameterField(m_serialNumber);
    Tab::buildPage();

    ModelDevices *devices = ModelDevices::instance();
    HartHandler *engine = HartHandler::instance();
    // With a device already chosen, the identity is filled from the engine's published record
    // instead of waiting for the next update.
    if (devices && devices->hasSelectedDevice() && engine) {
        HartDeviceRecord r;
        {
            // The record is copied under the engine's mutex and used after the lock is released,
            // so the widgets are updated without holding up other users of the record.
            QMutexLocker lock(engine->recordMutex());
            r = *engine->published();
        }
        // The shift keeps the upper five bits of the hardware byte, which hold the revision in the
        // HART identity; 43 (binary 00101011) becomes 5.
        updateIdentity(r.expandedDeviceType[0], r.expandedDeviceType[1], r.protocolRevision, r.deviceRevision,
                       r.softwareRevision, uchar(r.hardwareRevision >> 3), r.deviceId[0], r.deviceId[1],
                       r.deviceId[2], r.deviceIdLow, r.ejxCmd178Value);
    }
    showSoftwareRevisionRow();
}

QWidget *TabHartSearch::preferredFocus() const
{
    return deviceList();
}

void TabHartSearch::showSoftwareRevisionRow()
{
    // Identity updates can come before buildPage() has made the row.
    if (m_softwareRevisionRow)
        m_softwareRevisionRow->show();
}

void TabHartSearch::showEvent(QShowEvent *event)
{
    showSoftwareRevisionRow();
    Tab::showEvent(event);
}

void TabHartSearch::repaintContent()
{
    if (QWidget *content = contentWidget())
        content->update();
    // An item view paints its rows in the viewport, so updating the list widget alone would not
    // redraw them.
    if (QListView *list = deviceList())
        list->viewport()->update();
}

// Starts or stops the search. Apart from the refused start below, it stores the state and emits
// signalSearchStateUpdate() even when the state stays the same.
void TabHartSearch::setSearching(bool on)
{
    // Without the link's own port no device can answer: the user is told, and no
    // search runs.
    const HartHandler *engine = HartHandler::instance();
    // Only a real start is checked against the link; stopping, or a repeated start while
    // searching, goes through whatever the port's state.
    if (on && !m_searching && engine && engine->link() && !engine->link()->isBound()) {
        // A click has already toggled the checkable button, so it is put back to match the search
        // that did not start.
        if (m_searchButton)
            m_searchButton->setChecked(false);
        if (MessageHandler *messages = MessageHandler::instance())
            messages->showError(engine->unboundLinkText());
        // Returning here leaves m_searching false and the previous device list untouched, and no
        // state signal goes out.
        return;
    }
    if (isBuilt() && m_searchButton) {
        m_searchButton->setChecked(on);
        m_searchButton->setText(on ? tr("Стоп") : tr("Поиск"));
        m_addressLabel->setVisible(on);
    }
    // The state is stored before the signal below, so a receiver that asks isSearching() gets the
    // new value.
    m_searching = on;
    // A new search replaces the list: the device chosen from the last one is not shown,
    // and no device of the last list can be chosen while the new one fills.
    if (on) {
        if (ModelDevices *devices = ModelDevices::instance())
            devices->clear();
        clearIdentity();
    }
    emit signalSearchStateUpdate();
}

void TabHartSearch::onButtonPressed()
{
    // sender() is set only when a signal invokes the slot; a direct call finds no button and does
    // nothing.
    auto *button = qobject_cast<HButton *>(sender());
    if (!button)
        return;
    if (button->id() == 0)
        setSearching(!m_searching);
    else if (button->id() == 1)
        onWriteAddressButtonClick();
}

void TabHartSearch::onWriteAddressButtonClick()
{
    // Only the request goes out here. The list and the selected address follow in
    // onEngineActionHandled(), once the engine reports the write as ended.
    emit signalWriteAddress(uchar(m_address->value()));
}

// Shows the address being polled and ends the search when it passes the last one. With a
// maximumCount() of 16, address 15 still belongs to the sweep and 16 stops it; the devices found
// stay listed, since only a start clears them.
void TabHartSearch::setCurrentAddress(int address)
{
    if (isBuilt() && m_addressLabel)
        m_addressLabel->setText(tr("Адрес %1").arg(address));
    ModelDevices *devices = ModelDevices::instance();
    // One full sweep of 0 to 15, then the search ends by itself.
    if (m_searching && devices && address >= devices->maximumCount())
        setSearching(false);
}

// Adds an answering device to the list while a search runs and returns a line describing it, or an
// empty string when there is nothing to describe. Address 3 with identity bytes 0x12 0x34 has type
// 0x12 * 256 + 0x34 = 4660 and returns "3 1234" followed by the name.
QString TabHartSearch::addFoundDevice(int address, const QByteArray &identity)
{
    // The engine may begin one more sweep before it learns that the search ended;
    // its answers would replace the list just found, so they only describe the device.
    ModelDevices *devices = m_searching ? ModelDevices::instance() : nullptr;
    // Address 0 begins a new sweep. The list is cleared before the identity is checked, so a sweep
    // whose address 0 does not answer still drops the results of the one before.
    if (address == 0 && devices)
        devices->clear();
    if (address < 0)
        return QString();
    // The size test comes first because the type needs two bytes; a type of 0 is treated as no
    // device.
    if (identity.size() < 2 || (identity.at(0) == 0 && identity.at(1) == 0))
        return QString();
    // char may be signed, so without the casts a byte from 0x80 up would make the type negative.
    const int type = uchar(identity.at(0)) * 256 + uchar(identity.at(1));
    QString name = HartDictionary::deviceName(type);
    if (name.isEmpty())
        name = QStringLiteral("Неизвестное устройство");
    if (devices)
        devices->addDevice(name, address,
                           QStringLiteral("0x") + QString::fromLatin1(identity.toHex()).toUpper());
    // The hex text and the name are substituted in one arg() call, so a percent sign followed by a
    // digit in the name is not taken for a placeholder.
    return QStringLiteral("%1 %2 %3").arg(address).arg(QString::fromLatin1(identity.toHex()), name);
}

// The result flag is ignored: what counts is whether the address in the link settings now differs
// from the selected device's.
void TabHartSearch::onEngineActionHandled(int action, bool)
{
    // Action 4 is the write of the polling address.
    ModelDevices *devices = ModelDevices::instance();
    HartHandler *engine = HartHandler::instance();
    if (action != 4 || !devices || !engine || !devices->hasSelectedDevice())
        return;
    // The address the device answered the write with (the old one when it did not).
    const int address = engine->linkSettings()->chosenAddress.load();
    // The stored byte is read as signed, so 255 becomes -1, in the same way as in
    // onListRowChanged().
    const int previous = int(qint8(devices->selectedDevice().address));
    if (address < 0 || address > 15 || address == previous)
        return;
    if (TabHandler *relay = TabHandler::instance())
        relay->moveDeviceName(previous, address);
    devices->setSelectedAddress(address);
    m_address->setValue(address);
    repaintContent();
}

void TabHartSearch::onListRowChanged(int row)
{
    ModelDevices *devices = ModelDevices::instance();
    if (!devices)
        return;
    // The model gets the row even when it is not valid; the address handling below runs for valid
    // rows only.
    devices->select(row);
    if (devices->isValidRow(row)) {
        const DeviceItem device = devices->selectedDevice();
        // The search is stopped before signalSelectDevice() goes out, so its receivers find the
        // search ended. Stopping does not clear the list, and the chosen device remains in it.
        if (m_searching)
            setSearching(false);
        const int address = int(qint8(device.address));
        if (address >= 0) {
            m_address->setValue(address);
            emit signalSelectDevice(address);
        }
    }
    showSoftwareRevisionRow();
    repaintContent();
}

// Fills the identity rows from numeric fields. On an EJX the software revision is the float, shown
// with up to six significant digits; on other devices it is the single byte.
void TabHartSearch::updateIdentity(uchar typeHigh, uchar typeLow, uchar hartRevision, uchar deviceRevision,
                                   uchar softwareRevision, uchar hardwareRevision, uchar id0, uchar id1,
                                   uchar id2, uchar idExtension, float softwareRevisionValue)
{
    m_expandedType->setValue(expandedTypeText(typeHigh, typeLow));
    m_hartRevision->setValue(QString::number(hartRevision));
    m_deviceRevision->setValue(QString::number(deviceRevision));
    const HartHandler *engine = HartHandler::instance();
    if (engine && engine->isEjx())
        m_softwareRevision->setValue(QString::number(double(softwareRevisionValue), 'g', 6));
    else
        m_softwareRevision->setValue(QString::number(softwareRevision));
    // This parameter, unlike the other identity rows, is built without the ReadOnly flag, so it is
    // locked here.
    m_softwareRevision->setEditable(false);
    m_hardwareRevision->setValue(QString::number(hardwareRevision));
    m_serialNumber->setValue(QString::number(serialNumberValue(id0, id1, id2, idExtension)));
    showSoftwareRevisionRow();
    repaintContent();
}

// Variant for devices that send their serial number as text. The unnamed software and hardware
// revision arguments are ignored, so those two rows keep what they showed before.
void TabHartSearch::updateIdentityAscii(uchar typeHigh, uchar typeLow, uchar hartRevision,
                                        uchar deviceRevision, uchar, uchar, float, uchar s0, uchar s1,
                                        uchar s2, uchar s3, uchar s4, uchar s5, uchar s6, uchar s7, uchar s8,
                                        uchar s9, uchar s10, uchar s11, uchar s12, uchar s13, uchar s14,
                                        uchar s15, uchar s16, uchar s17, uchar s18, uchar s19, uchar s20,
                                        uchar s21, uchar s22, uchar s23)
{
    // The separate bytes are gathered into one array because the text helpers read a continuous
    // block.
    const uchar serial[24] = {s0,  s1,  s2,  s3,  s4,  s5,  s6,  s7,  s8,  s9,  s10, s11,
                              s12, s13, s14, s15, s16, s17, s18, s19, s20, s21, s22, s23};
    m_expandedType->setValue(expandedTypeText(typeHigh, typeLow));
    m_hartRevision->setValue(QString::number(hartRevision));
    m_deviceRevision->setValue(QString::number(deviceRevision));
    const HartHandler *engine = HartHandler::instance();
    // A SITRANS P DS uses all 24 bytes as plain characters; for other devices only the first 12
    // are taken, as packed text.
    if (engine && engine->isSitransPDs())
        m_serialNumber->setValue(unpackedText(serial, 24));
    else
        m_serialNumber->setValue(packedText(QByteArray(reinterpret_cast<const char *>(serial), 12), 12));
    showSoftwareRevisionRow();
    repaintContent();
}

void TabHartSearch::updateSoftwareRevisionAscii(uchar r0, uchar r1, uchar r2, uchar r3, uchar r4, uchar r5,
                                                uchar r6, uchar r7)
{
    const HartHandler *engine = HartHandler::instance();
    // Only a Deltabar S takes its software revision from these characters; for other devices the
    // row keeps its value.
    if (engine && engine->isDeltabarS()) {
        const uchar text[8] = {r0, r1, r2, r3, r4, r5, r6, r7};
        m_softwareRevision->setValue(unpackedText(text, 8));
    }
    showSoftwareRevisionRow();
    repaintContent();
}

// Puts a dash in each identity row. The address parameter is left alone, so an address the user
// typed survives the start of a search.
void TabHartSearch::clearIdentity()
{
    for (ParameterString *p : {m_expandedType, m_hartRevision, m_deviceRevision, m_softwareRevision,
                               m_hardwareRevision, m_serialNumber})
        p->setValue(QStringLiteral("-"));
    repaintContent();
}

QStringList TabHartSearch::identityTexts() const
{
    // The order has to match the addParameterField() calls in buildPage(); the address row is not
    // part of it.
    return {m_expandedType->value(),     m_hartRevision->value(),     m_deviceRevision->value(),
            m_softwareRevision->value(), m_hardwareRevision->value(), m_serialNumber->value()};
}

} // namespace NavuHart
