#pragma once

#include "hart/pages/ShownGiven.h"
#include "hart/ui/PageUpdates.h"
#include "hart/ui/Tab.h"

// Page 11: the chosen device's identity and its information fields (tag, date,
// descriptor, message, long tag, response preambles), read and written.
namespace NavuHart {

class HButton;
class ParameterDouble;
class ParameterInt;
class ParameterString;

class TabHartInfo : public Tab, public InfoPageUpdates {
    Q_OBJECT
public:
    // Room of the texts the device keeps: packed ASCII characters and Latin-1 bytes.
    enum { TagLength = 8, DescriptorLength = 16, MessageLength = 32, LongTagLength = 32 };
    // The response preambles command 59 accepts.
    enum { PreamblesMin = 5, PreamblesMax = 20 };

    explicit TabHartInfo(QWidget *parent);
    ~TabHartInfo() override;

    void buildPage() override;

    void updateIdentity(uchar typeHigh, uchar typeLow, uchar hartRevision, uchar deviceRevision,
                        uchar softwareRevision, uchar hardwareRevision, uchar id0, uchar id1, uchar id2,
                        uchar idExtension, float softwareRevisionValue) override;
    void updateIdentityAscii(uchar typeHigh, uchar typeLow, uchar hartRevision, uchar deviceRevision,
                             uchar softwareRevision, uchar hardwareRevision, float softwareRevisionValue,
                             uchar s0, uchar s1, uchar s2, uchar s3, uchar s4, uchar s5, uchar s6, uchar s7,
                             uchar s8, uchar s9, uchar s10, uchar s11, uchar s12, uchar s13, uchar s14,
                             uchar s15, uchar s16, uchar s17, uchar s18, uchar s19, uchar s20, uchar s21,
                             uchar s22, uchar s23) override;
    void updateSoftwareRevisionAscii(uchar r0, uchar r1, uchar r2, uchar r3, uchar r4, uchar r5, uchar r6,
                                     uchar r7) override;
    void setTag(const QString &tag) override;
    void setDescriptor(const QString &descriptor) override;
    void setDate(uchar day, uchar month, uchar year) override;
    void setMessage(const QString &message) override;
    void setPreamblesAndFlags(uchar preambles, uchar flags) override;
    void setLongTag(const QString &longTag) override;
    void applyInformation(const QString &deviceName) override;

    HButton *readButton() const { return m_readButton; }
    HButton *writeButton() const { return m_writeButton; }
    ParameterString *tag() const { return m_tag; }
    ParameterString *descriptor() const { return m_descriptor; }
    ParameterString *message() const { return m_message; }
    ParameterString *date() const { return m_date; }
    ParameterString *longTag() const { return m_longTag; }
    ParameterString *deviceName() const { return m_deviceName; }
    ParameterString *serialNumber() const { return m_serialNumber; }
    ParameterString *expandedType() const { return m_expandedType; }
    ParameterInt *preambles() const { return m_preambles; }
    ParameterInt *flag(int index) const { return m_flags[index]; }

    // The date text as day, month and year - 1900; false when it is no date the
    // device can keep.
    static bool parseDate(const QString &text, uchar *day, uchar *month, uchar *year);

signals:
    void sgnReadBtn();
    void sgnWriteBtn(const QByteArray &qbr_tag, uchar wch, uchar wm, uchar wy, const QByteArray &qbr_descr,
                     const QByteArray &qbr_note, const QString &wlongtag, uchar wpr, quint64 edited);

public slots:
    void onReadBtnClicked();
    void onWriteBtnClicked();
    void onTextChanged();

private:
    void repaintContent();
    // The identity rows both identity updates share.
    void showRevisions(const ArgsGiven &given, int valueArg, uchar typeHigh, uchar typeLow,
                       uchar hartRevision, uchar deviceRevision, uchar softwareRevision,
                       uchar hardwareRevision, float softwareRevisionValue);
    // Shows why a field can't be written; always false.
    bool refuse(const ParameterString *field, const QString &reason);

    ParameterString *m_expandedType;
    ParameterInt *m_hartRevision;
    ParameterInt *m_deviceRevision;
    ParameterInt *m_softwareRevision;
    ParameterDouble *m_softwareRevisionValue;
    ParameterInt *m_hardwareRevision;
    ParameterString *m_serialNumber;
    ParameterString *m_softwareRevisionText;
    ParameterString *m_deviceName;
    ParameterString *m_date;
    ParameterString *m_tag;
    ParameterString *m_descriptor;
    ParameterString *m_message;
    ParameterInt *m_preambles;
    ParameterString *m_longTag;
    ParameterInt *m_flags[6];

    QString m_tagText, m_descriptorText, m_dateText, m_messageText, m_longTagText;
    // The date as the engine sent it, given back unchanged when the row stays empty.
    uchar m_dateBytes[3] = {0, 0, 0};
    int m_preambleCount = 0;
    uchar m_flagsByte = 0;
    // Whether the engine sent each of the texts above as given.
    bool m_tagGiven = false, m_descriptorGiven = false, m_dateGiven = false, m_messageGiven = false,
         m_longTagGiven = false, m_preamblesGiven = false, m_flagsGiven = false;
    ShownArgs m_shown{this};

    HButton *m_readButton = nullptr;
    HButton *m_writeButton = nullptr;
};

} // namespace NavuHart
