#include "verification/VrProtocolFiller.h"

#include "framework/ValueText.h"
#include "xlsx/CellReference.h"
#include "xlsx/Document.h"
#include "xlsx/Workbook.h"
#include "xlsx/Worksheet.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("VrProtocolFiller", text);
}

bool isMarkerChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

// Markers stand only in texts: a number or truth value never holds one, and formatting it as
// text would cost more than all the rest of the scan.
bool isText(const QVariant &value)
{
    return value.userType() == QMetaType::QString;
}

void writeText(QXlsx::Document &doc, int row, int column, const QString &text)
{
    doc.write(row, column, text.isEmpty() ? QVariant() : QVariant(text), QXlsx::Format());
}

} // namespace

VrMarkerTable::VrMarkerTable(const QVector<VrProtocolMarker> &markers) : m_markers(markers)
{
    for (int i = 0; i < m_markers.size(); ++i) {
        const QString &marker = m_markers[i].marker;
        if (marker.isEmpty())
            continue;
        m_byHash.insert(qHash(QStringView(marker)), i);
        if (!m_lengths.contains(marker.size()))
            m_lengths.append(marker.size());
    }
    std::sort(m_lengths.begin(), m_lengths.end(), std::greater<int>());
}

const VrProtocolMarker *VrMarkerTable::at(const QString &text, int pos) const
{
    const QStringView view(text);
    for (const int length : m_lengths) {
        const int end = pos + length;
        if (end > text.size() || (end < text.size() && isMarkerChar(text[end])))
            continue;
        const QStringView candidate = view.mid(pos, length);
        const uint hash = qHash(candidate);
        // Of equal markers the first in the table counts.
        int found = -1;
        for (auto it = m_byHash.constFind(hash); it != m_byHash.constEnd() && it.key() == hash; ++it) {
            if (QStringView(m_markers[it.value()].marker) == candidate && (found < 0 || it.value() < found))
                found = it.value();
        }
        if (found >= 0)
            return &m_markers[found];
    }
    return nullptr;
}

QString VrMarkerTable::replace(const QString &text) const
{
    QString out;
    int done = 0;
    int pos = text.indexOf(QLatin1Char('&'));
    while (pos >= 0) {
        if (const VrProtocolMarker *m = at(text, pos)) {
            out += QStringView(text).mid(done, pos - done);
            out += m->text;
            done = pos + m->marker.size();
            pos = text.indexOf(QLatin1Char('&'), done);
        } else {
            pos = text.indexOf(QLatin1Char('&'), pos + 1);
        }
    }
    if (done == 0)
        return text;
    out += QStringView(text).mid(done);
    return out;
}

VrProtocolFiller::VrProtocolFiller(const VrProtocolData &data, ProtocolCursors &cursors)
    : m_data(data), m_cursors(cursors), m_allPass(data.allPass()), m_hasVerdict(data.hasVerdict()),
      m_markers(textMarkers() + data.parameterMarkers)
{
}

bool VrProtocolFiller::prepareVerificationSheet(QXlsx::Document &doc, int index, const QString &name)
{
    auto mark = [&]() {
        m_marked.append(index);
        return false;
    };
    if (name.startsWith(QLatin1String("&DEV_SH")))
        doc.renameSheet(name, tr("Протокол"));
    else if (name.startsWith(QLatin1String("&DEV_CCR")))
        doc.renameSheet(name, tr("Сертификат"));
    else if (name.startsWith(QLatin1String("&DEV_VCR"))) {
        if (!m_allPass || !m_hasVerdict)
            return mark();
        doc.renameSheet(name, tr("Свидетельство"));
    } else if (name.startsWith(QLatin1String("&DEV_VER"))) {
        if (m_allPass || !m_hasVerdict)
            return mark();
        doc.renameSheet(name, tr("Извещение"));
    }
    return true;
}

void VrProtocolFiller::removeMarkedSheets(QXlsx::Document &doc)
{
    std::sort(m_marked.begin(), m_marked.end());
    for (int i = m_marked.size() - 1; i >= 0; --i)
        doc.workbook()->deleteSheet(m_marked[i]);
    m_marked.clear();
}

QString VrProtocolFiller::replaceMarkers(const QString &text, const QVector<VrProtocolMarker> &markers)
{
    return VrMarkerTable(markers).replace(text);
}

bool templateHasMarginPlace(QXlsx::Document &doc)
{
    QXlsx::Workbook *book = doc.workbook();
    const int active = book->activeSheetIndex();
    bool found = false;
    QVector<int> columns;
    for (int i = 0; i < book->sheetCount() && !found; ++i) {
        book->setActiveSheet(i);
        const QXlsx::Worksheet *sheet = doc.currentWorksheet();
        if (!sheet)
            continue;
        for (int r = sheet->nextRowWithCells(1); r > 0 && !found; r = sheet->nextRowWithCells(r + 1)) {
            sheet->rowColumns(r, QXlsx::CellReference::MaxColumn, &columns);
            for (const int c : qAsConst(columns)) {
                const QVariant value = doc.read(r, c);
                if (isText(value) && value.toString().contains(QLatin1String("&CD_VRCOEFF"))) {
                    found = true;
                    break;
                }
            }
        }
    }
    book->setActiveSheet(active);
    return found;
}

void VrProtocolFiller::start(QXlsx::Document &doc)
{
    const bool margin = std::any_of(m_data.points.begin(), m_data.points.end(),
                                    [](const VrProtocolPoint &p) { return p.margin != 1.0; });
    if (margin && !templateHasMarginPlace(doc))
        m_markers = VrMarkerTable(textMarkers(true) + m_data.parameterMarkers);
}

QVector<VrProtocolMarker> VrProtocolFiller::textMarkers(bool marginBesideVerdict) const
{
    QVector<VrProtocolMarker> list;
    auto add = [&list](const char *marker, const QString &value) {
        list.append({QString::fromUtf8(marker), value});
    };
    {
        add("&CD_TEMP_FULL", QStringLiteral("температура ") + m_data.conTemperature + QStringLiteral(" °C"));
        add("&CD_HUM_FULL", QStringLiteral("влажность ") + m_data.conHumidity + QStringLiteral(" %"));
        add("&CD_PRES_FULL",
            QStringLiteral("атмосферное давление ") + m_data.conPressure + QStringLiteral(" мм рт. ст."));
        add("&CD_PRES_UNITS", QStringLiteral("мм рт. ст."));
    }
    {
        const QString ok = QStringLiteral("соответствует");
        add("&D_CHECK_THT", ok);
        add("&D_CHECK_USG", ok);
        add("&D_CHECK_EL", ok);
        add("&D_CHECK_R", ok);
        add("&D_UNITS", m_data.units);
        add("&D_NOTES", QStringLiteral("-"));
        const QString interval =
            numberText(m_data.limitLo, 7) + QStringLiteral(" ... ") + numberText(m_data.limitHi, 7);
        add("&D_FINTERVAL", interval + QLatin1Char(' ') + m_data.units);
        add("&D_INT_I", interval);
        if (m_data.signalCode == 12)
            add("&D_SIGNAL", numberText(m_data.outLevelLo, 8) + QStringLiteral(" ... ") +
                                 numberText(m_data.outLevelHi, 8) + QLatin1Char(' ') + m_data.outUnitsText);
        else
            add("&D_SIGNAL", m_data.signalText);
        add("&D_VER_ID", QString());
    }
    add("&ET_UNITS", m_data.units);
    {
        const QString type =
            m_data.protocolVrType == 0 ? QStringLiteral("первичной") : QStringLiteral("периодической");
        add("&VR_D_TYPE_OF", type);
        add("&VR_D_RESULT_VCR",
            (m_allPass ? QStringLiteral(
                             "на основании результатов %1 поверки признано соответствующим установленным в "
                             "описании типа метрологическим требованиям и пригодным к применению в сфере "
                             "государственного регулирования обеспечения единства измерений")
                       : QStringLiteral("на основании результатов %1 поверки признано не соответствующим "
                                        "установленным в описании типа метрологическим требованиям"))
                .arg(type));
        add("&VR_D_RESULT_SHORT",
            m_allPass ? QStringLiteral("положительны") : QStringLiteral("отрицательны"));
        QString verdict = m_allPass ? QStringLiteral("Прибор годен") : QStringLiteral("Прибор непригоден");
        // The template shows no margin coefficient: the one the verdict applied stands beside it.
        if (marginBesideVerdict && !m_data.points.isEmpty())
            verdict +=
                QStringLiteral(" (коэффициент запаса %1)").arg(numberText(m_data.points.first().margin, 7));
        add("&VR_D_RESULT", verdict);
        add("&VR_D_RES_DOC", (m_allPass ? QStringLiteral("Выписано свидетельство о поверке № %1 от %2")
                                        : QStringLiteral("Выписано извещение о непригодности № %1 от %2"))
                                 .arg(m_data.protocolNumber, m_data.protocolDate));
        add("&VR_D_SUITABLE", m_allPass ? QStringLiteral("пригодным к применению")
                                        : QStringLiteral("непригодным к применению"));
        add("&VR_D_DOC", m_data.additionDoc);
        if (!m_hasVerdict) {
            for (VrProtocolMarker &m : list) {
                if (m.marker.startsWith(QLatin1String("&VR_D_RES")) ||
                    m.marker == QLatin1String("&VR_D_SUITABLE"))
                    m.text = QStringLiteral("-");
            }
        }
    }
    return list;
}

void VrProtocolFiller::fillVerificationText(QXlsx::Document &doc, int row, int column)
{
    const QVariant value = doc.read(row, column);
    if (!isText(value))
        return;
    QString text = value.toString();
    if (!text.contains(QLatin1Char('&')))
        return;
    const QString original = text;
    // "&VR_D1_" and "&D1_" are read as "&VR_D_" and "&D_".
    for (int pos = text.indexOf(QLatin1Char('&')); pos >= 0; pos = text.indexOf(QLatin1Char('&'), pos + 1)) {
        const QStringRef rest = text.midRef(pos + 1);
        if (rest.startsWith(QLatin1String("VR_D1_")))
            text.remove(pos + 5, 1);
        else if (rest.startsWith(QLatin1String("D1_")))
            text.remove(pos + 2, 1);
    }

    static const char *const lists[] = {"&LST_D1", "&LST_D2", "&LST_D3",     "&LST_D4",          "&LST_D",
                                        "&LST_F",  "&LST_H",  "&LST_CD_EIM", "&LST_VR_STEPS+E_V"};
    if (text.startsWith(QLatin1String("&LST"))) {
        for (const char *list : lists) {
            if (text == QLatin1String(list)) {
                writeText(doc, row, column, QString());
                applyListMarker(doc, text, row);
                return;
            }
        }
    }
    // Fixed markers and parameter markers are matched together, so that a marker which begins a
    // longer one never takes part of it.
    text = m_markers.replace(text);
    if (text != original)
        writeText(doc, row, column, text);
}

void VrProtocolFiller::applyListMarker(QXlsx::Document &doc, const QString &marker, int row)
{
    QXlsx::Worksheet *sheet = doc.currentWorksheet();
    if (!sheet)
        return;
    const int n = m_data.points.size();
    if (marker == QLatin1String("&LST_D2") || marker == QLatin1String("&LST_D3") ||
        marker == QLatin1String("&LST_D4")) {
        sheet->setRowHidden(row, row, true);
    } else if (marker == QLatin1String("&LST_F")) {
        // Rows row .. row + n - 1 repeat the marker's row, each copied from the one above.
        if (n > 1)
            sheet->insertStackedRowCopies(row, n - 1);
    } else if (marker == QLatin1String("&LST_H")) {
        const int m = (n + 1) / 2;
        if (m > 1)
            sheet->insertStackedRowCopies(row, m - 1);
    } else if (marker == QLatin1String("&LST_VR_STEPS+E_V")) {
        for (int i = row + 1; i <= row + 2 * n - 2; ++i)
            sheet->insertRowCopiesAt(i, 1, 1);
    }
}

void VrProtocolFiller::fillVerificationValue(QXlsx::Document &doc, int row, int column)
{
    const QXlsx::Cell *cell = doc.cellAt(row, column);
    if (!cell)
        return;
    const QVariant value = cell->value();
    if (!isText(value))
        return;
    const QString text = value.toString();
    if (!text.startsWith(QLatin1Char('&')))
        return;
    struct Kind {
        QLatin1String marker;
        int kind;
    };
    static const Kind device[] = {{QLatin1String("&D_VAL"), 2},
                                  {QLatin1String("&D_ACC"), 3},
                                  {QLatin1String("&D_ALL_ACC"), 4},
                                  {QLatin1String("&D_UNC"), 5},
                                  {QLatin1String("&D_SD_UNC"), 6}};
    static const Kind etalon[] = {{QLatin1String("&ET_REFF"), 1}, {QLatin1String("&ET_SD_REFF"), 7}};
    const Kind *begin = nullptr;
    const Kind *end = nullptr;
    if (text.startsWith(QLatin1String("&D_"))) {
        begin = std::begin(device);
        end = std::end(device);
    } else if (text.startsWith(QLatin1String("&ET_"))) {
        begin = std::begin(etalon);
        end = std::end(etalon);
    } else {
        return;
    }
    const QStringView view(text);
    for (const Kind *k = begin; k != end; ++k) {
        if (!view.startsWith(k->marker))
            continue;
        // "_D" walks the points from the back; "_I" and the bare marker from the front.
        const bool back = view.mid(k->marker.size()).startsWith(QLatin1String("_D"));
        m_cursors.marker = k->marker;
        QPair<int, int> &cursor = m_cursors.verification[k->kind];
        const int i = back ? cursor.second-- : cursor.first++;
        QString out;
        if (i >= 0 && i < m_data.points.size()) {
            // The tolerance as the result table shows it; the verdict's margin is told apart.
            const VrProtocolCell &c = m_data.points[i].cells[size_t(k->kind)];
            if (c.state == 0)
                out = numberTextOrDash(c.value, 7);
        }
        if (out.isEmpty())
            out = QStringLiteral("-");
        writeText(doc, row, column, out);
        return;
    }
}
