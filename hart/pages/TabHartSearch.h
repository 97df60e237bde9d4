#pragma once

#include "hart/ui/PageUpdates.h"
#include "hart/ui/Tab.h"

class QLabel;

// Page 10: starts and stops the engine's device search, lists the devices found,
// lets the user choose one and shows its identity; writes a new polling address.
namespace NavuHart {

class HButton;
class ParameterField;
class ParameterInt;
class ParameterString;

class TabHartSearch : public Tab, public SearchPageUpdates {
    Q_OBJECT
public:
    explicit TabHartSearch(QWidget *parent);
    ~TabHartSearch() override;

    void buildPage() override;
    // The device list: after a choice or a box no button that writes holds the keyboard.
    QWidget *preferredFocus() const override;

    QString addFoundDevice(int address, const QByteArray &identity) override;
    void setCurrentAddress(int address) override;
    void setSearching(bool on) override;
    void updateIdentity(uchar typeHigh, uchar typeLow, uchar hartRevision, uchar deviceRevision,
                        uchar softwareRevision, uchar hardwareRevision, uchar id0, uchar id1, uchar id2,
                        uchar idExtension, float softwareRevisionValue) override;
    void updateIdentityAscii(uchar typeHigh, uchar typeLow, uchar hartRevision, uchar deviceRevision, uchar,
                             uchar, float, uchar s0, uchar s1, uchar s2, uchar s3, uchar s4, uchar s5,
                             uchar s6, uchar s7, uchar s8, uchar s9, uchar s10, uchar s11, uchar s12,
                             uchar s13, uchar s14, uchar s15, uchar s16, uchar s17, uchar s18, uchar s19,
                             uchar s20, uchar s21, uchar s22, uchar s23) override;
    void updateSoftwareRevisionAscii(uchar r0, uchar r1, uchar r2, uchar r3, uchar r4, uchar r5, uchar r6,
                                     uchar r7) override;
    void clearIdentity() override;
    void showSoftwareRevisionRow();

    bool isSearching() const { return m_searching; }
    HButton *searchButton() const { return m_searchButton; }
    HButton *writeAddressButton() const { return m_writeAddressButton; }
    QLabel *addressLabel() const { return m_addressLabel; }
    ParameterInt *address() const { return m_address; }
    // The identity panel's values, in row order.
    QStringList identityTexts() const;

signals:
    void signalWriteAddress(uchar address);
    void signalSelectDevice(int address);
    void signalSearchStateUpdate();

public slots:
    void onButtonPressed();
    void onListRowChanged(int row);
    void onWriteAddressButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void repaintContent();
    // The engine ended one of its actions; after the address write the list shows the
    // chosen device at the address it now answers at.
    void onEngineActionHandled(int action, bool result);

    ParameterInt *m_address;
    ParameterString *m_expandedType;
    ParameterString *m_hartRevision;
    ParameterString *m_deviceRevision;
    ParameterString *m_softwareRevision;
    ParameterString *m_hardwareRevision;
    ParameterString *m_serialNumber;
    bool m_searching = false;
    QLabel *m_addressLabel = nullptr;
    HButton *m_searchButton = nullptr;
    HButton *m_writeAddressButton = nullptr;
    QWidget *m_softwareRevisionRow = nullptr;
};

} // namespace NavuHart
