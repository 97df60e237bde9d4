#pragma once

// The verification protocol run as the tests drive it: sample data, a run to its end, and the
// written workbook read back with openpyxl.

#include "framework/Configurator.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "support/TestSupport.h"
#include "verification/ExcelHandler.h"
#include "verification/VrProtocolData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace ProtocolRun {

inline const QString kTemplate = QStringLiteral(NAVU_BIN_DIR "/templates/Протокол поверки.xlsx");

inline VrProtocolPoint point(double reference, double reading, double tolerance)
{
    VrProtocolPoint p;
    p.cells[1] = {reference, 0};
    p.cells[2] = {reading, 0};
    p.cells[3] = {reading - reference, 0};
    p.cells[4] = {tolerance, 0};
    p.cells[5] = {0.25, 0};
    p.cells[6] = {0.125, 0};
    p.cells[7] = {0.5, 0};
    p.result = 1;
    return p;
}

inline VrProtocolData sampleData(const QString &templatePath)
{
    VrProtocolData d;
    d.templatePath = templatePath;
    d.parameterMarkers = {{QStringLiteral("&CD_TEMP"), QStringLiteral("21")},
                          {QStringLiteral("&CD_HUM"), QStringLiteral("45")},
                          {QStringLiteral("&CD_PRES"), QStringLiteral("750")},
                          {QStringLiteral("&CD_NUM"), QStringLiteral("17")},
                          {QStringLiteral("&CD_DATE"), QStringLiteral("14.12.2026")},
                          {QStringLiteral("&CD_VERIF_POS"), QStringLiteral("Поверитель")},
                          {QStringLiteral("&CD_CHEF_POS"), QStringLiteral("Начальник")},
                          {QStringLiteral("&CD_VERIF"), QStringLiteral("Петров П. П.")},
                          {QStringLiteral("&CD_CHEF"), QStringLiteral("Сидоров С. С.")},
                          {QStringLiteral("&CD_CRT_NUM"), QStringLiteral("RA.RU.000")},
                          {QStringLiteral("&CD_ORG"), QStringLiteral("Лаборатория")},
                          {QStringLiteral("&CD_ADDRESS"), QStringLiteral("г. Энск")},
                          {QStringLiteral("&CD_ET_AUX_LST"), QStringLiteral("НАВУ-7700 № 5")},
                          {QStringLiteral("&CD_DOC"), QStringLiteral("МП 1-2026")},
                          {QStringLiteral("&D_TYPE"), QStringLiteral("ТСМ")},
                          {QStringLiteral("&D_NAME"), QStringLiteral("термометр")},
                          {QStringLiteral("&D_SERIAL"), QStringLiteral("A-42")},
                          {QStringLiteral("&D_INV"), QStringLiteral("7")},
                          {QStringLiteral("&D_OWNER"), QStringLiteral("Завод")},
                          {QStringLiteral("&D_SIGNAL_TYPE"), QStringLiteral("Pt100")},
                          {QStringLiteral("&D_SIGNAL_LO"), QStringLiteral("0")},
                          {QStringLiteral("&D_SIGNAL_HI"), QStringLiteral("100")},
                          {QStringLiteral("&D_UNIT"), QStringLiteral("°C")},
                          {QStringLiteral("&D_ACC_CONF"), QStringLiteral("±0,5 °C")}};
    d.protocolType = QStringLiteral("поверка");
    d.protocolNumber = QStringLiteral("17");
    d.protocolDate = QStringLiteral("14.12.2026");
    d.additionDoc = QStringLiteral("МП 1-2026");
    d.conTemperature = QStringLiteral("21");
    d.conHumidity = QStringLiteral("45");
    d.conPressure = QStringLiteral("750");
    d.units = QStringLiteral("°C");
    d.limitLo = 0;
    d.limitHi = 100;
    d.signalText = QStringLiteral("Pt100");
    d.points = {point(0, 0.5, 1), point(50, 50.25, 1), point(100, 99.75, 1)};
    d.points[1].cells[6].state = 1; // no deviation for this point
    return d;
}

// Every sheet read back with openpyxl: names, cell texts, merged ranges and page setup.
inline QJsonObject readBack(const QString &path)
{
    const char *script = R"(
import json, sys
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "cells": {}, "merged": {}, "page": {}}
for ws in wb.worksheets:
    out["cells"][ws.title] = {c.coordinate: str(c.value) for row in ws.iter_rows() for c in row if c.value is not None}
    out["merged"][ws.title] = sorted(str(r) for r in ws.merged_cells.ranges)
    out["page"][ws.title] = [str(ws.page_setup.paperSize), ws.page_setup.orientation, str(ws.page_setup.fitToWidth),
                             ws.oddFooter.center.text or "", str(ws.page_margins.left)]
print(json.dumps(out))
)";
    QByteArray out;
    if (!TestSupport::runPython(script, {path}, &out))
        return {};
    return QJsonDocument::fromJson(out).object();
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Writes the protocol of that name from data; its result code, -1 when it does not start, -2 when
// it does not end.
// The run's message is posted when it ends: it reaches the messages once the posted calls are run.
inline void takePostedMessages()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

inline int runToEnd(ExcelHandler &handler, const VrProtocolData &data, const QString &name)
{
    handler.setVerificationSource([data]() { return data; });
    QSignalSpy finished(&handler, &ExcelHandler::signalFinished);
    if (!handler.startRun(0, name))
        return -1;
    if (!finished.wait(60000))
        return -2;
    takePostedMessages();
    return finished.first().first().toInt();
}

// What every protocol-run test starts from: a home folder of its own, the configuration store, the
// messages shown, and sample data; the protocols written are removed after each test.
class State {
protected:
    // True when the home folder and the shipped template are there.
    bool startHome(QObject *owner)
    {
        if (!m_home.isValid())
            return false;
        qputenv("HOME", m_home.path().toUtf8());
        Timing::setScale(0.01);
        Configurator::create(owner);
        UserMessage::setHandler([this](const QString &text) { m_messages << text; });
        return QFile::exists(kTemplate);
    }
    void newRun()
    {
        m_messages.clear();
        m_data = sampleData(kTemplate);
    }
    static void removeProtocols() { QDir(Configurator::instance()->protocolsFolder()).removeRecursively(); }

    QTemporaryDir m_home;
    QStringList m_messages;
    VrProtocolData m_data;
};

} // namespace ProtocolRun
