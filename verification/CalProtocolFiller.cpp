/*
 * Replaces the markers in the cells of a calibration protocol template with the data of one run.
 * The caller walks each sheet twice, cell by cell: first for the header markers, which may stand
 * anywhere in a text, then for the point markers, which take a whole cell. A point marker names a
 * range and a column but no index; the index comes from the shared cursors, which move with every
 * marker filled. So initCursors() must have run on the same data before the second pass, and the
 * values land in the order in which the cells are visited.
 */
#include "verification/CalProtocolFiller.h"

#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"
#include "framework/ValueText.h"
#include "xlsx/Document.h"

#include <QVector>

namespace {

// The position in this table is the range index used by the points of CalProtocolData and by the
// cursors, so entries must not be reordered on their own.
const char *const kRangeCodes[CalProtocolData::RangeCount] = {
    "EU1000MV", "EU12V", "ER500", "ER4000", "EI25MA", "EFRQ",    "MU78MV", "MU300MV",
    "MU12V",    "MU60V", "MR500", "MR4000", "MI25MA", "MI100MA", "MFRQ",   "MCOMP"};

// Column prefixes of the point markers; column 4 (the verdict) has none.
const char *const kColumnPrefixes[] = {"&CB_P_", "&CB_M_", "&CB_D_", "&CB_A_"};

// The pointer to member lets one function serve all units; the fallback is used while there is no
// GlobalTexts instance.
QString unitText(QString GlobalTexts::*member, const char *fallback)
{
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? texts->*member : QString::fromUtf8(fallback);
}

// The point markers without their suffix, by range and column.
QVector<QString> markerBases()
{
    // The order of appending makes the index range * 4 + column, which fillCalibrationPoint()
    // relies on: range 2 (ER500), column 1 is entry 9, "&CB_M_ER500".
    QVector<QString> bases;
    for (int range = 0; range < CalProtocolData::RangeCount; ++range)
        for (int col = 0; col < 4; ++col)
            bases.append(QLatin1String(kColumnPrefixes[col]) + QLatin1String(kRangeCodes[range]));
    return bases;
}

} // namespace

QString calibrationTemplatePath(int accuracyIndex)
{
    // The folder is joined without a separator, so it has to end with one. Without a Configurator
    // the path is relative.
    const QString folder = Configurator::instance() ? Configurator::instance()->templatesFolder() : QString();
    return folder +
           (accuracyIndex == 0 ? QStringLiteral("calib/calib_a.xlsx") : QStringLiteral("calib/calib_b.xlsx"));
}

// Only references are kept: the data and the cursors must outlive the filler.
CalProtocolFiller::CalProtocolFiller(const CalProtocolData &data, ProtocolCursors &cursors)
    : m_data(data), m_cursors(cursors)
{
}

void CalProtocolFiller::initCursors(ProtocolCursors &cursors, const CalProtocolData &data)
{
    // Each pair holds the next index counting up and the next counting down: (0, 4) for five
    // points. An empty range gets (0, -1), and both lie outside the points, so pointValue()
    // answers NaN. The list has five pairs per range, one more than the marker bases.
    cursors.calibration.clear();
    for (int range = 0; range < CalProtocolData::RangeCount; ++range)
        for (int column = 0; column < CalProtocolData::ColumnCount; ++column)
            cursors.calibration.append(qMakePair(0, data.pointCount(range) - 1));
}

const char *CalProtocolFiller::rangeCode(int range)
{
    return range >= 0 && range < CalProtocolData::RangeCount ? kRangeCodes[range] : "";
}

void CalProtocolFiller::fillCalibrationHeader(QXlsx::Document &doc, int row, int column)
{
    const QVariant value = doc.read(row, column);
    if (!value.isValid())
        return;
    const QString text = value.toString();
    const QLatin1String prefix("&CALIB_CD");
    int pos = text.indexOf(prefix);
    if (pos < 0)
        return;
    const QString markers[][2] = {
        {QStringLiteral("&CALIB_CD_TEMP"),
         m_data.temperature + QLatin1Char(' ') + unitText(&GlobalTexts::unitCelsius, "°C")},
        {QStringLiteral("&CALIB_CD_HUM"),
         m_data.humidity + QLatin1Char(' ') + unitText(&GlobalTexts::unitPercent, "%")},
        {QStringLiteral("&CALIB_CD_PRES"),
         m_data.pressure + QLatin1Char(' ') + unitText(&GlobalTexts::unitMmHg, "мм рт. ст.")},
        {QStringLiteral("&CALIB_CD_DATE"),
         m_data.date.isValid() ? m_data.date.toString(QStringLiteral("yyyy.MM.dd")) : QString()},
        {QStringLiteral("&CALIB_CD_NAME"), m_data.verifier},
        {QStringLiteral("&CALIB_CD_SERIAL"), m_data.serial},
        // Latin B in the first text, Cyrillic А in the second.
        {QStringLiteral("&CALIB_CD_INDEX"), m_data.accuracyIndex != 0 ? QStringLiteral("(Индекс заказа B)")
                                                                      : QStringLiteral("(Индекс заказа А)")}};
    // One walk through the text: a replacement is not searched again, so that a typed name or
    // serial number holding a marker is shown as typed. No marker begins another.
    QString out;
    // "done" is the end of the last marker replaced, and the text between it and the next marker
    // is copied as it is. In "T: &CALIB_CD_HUM!" with humidity 45 the marker starts at 3 and is 13
    // long: out becomes "T: 45 %", done 16, and the tail "!" follows after the loop. An unknown
    // marker only moves the search on by one, so it stays in the text.
    int done = 0;
    while (pos >= 0) {
        int next = pos + 1;
        for (const auto &m : markers) {
            if (text.midRef(pos, m[0].size()) != m[0])
                continue;
            out += text.midRef(done, pos - done);
            out += m[1];
            done = next = pos + m[0].size();
            break;
        }
        pos = text.indexOf(prefix, next);
    }
    // Nothing known was found: the cell is not rewritten.
    if (done == 0)
        return;
    out += text.midRef(done);
    doc.write(row, column, out.isEmpty() ? QVariant() : QVariant(out), QXlsx::Format());
}

void CalProtocolFiller::fillCalibrationPoint(QXlsx::Document &doc, int row, int column)
{
    const QXlsx::Cell *cell = doc.cellAt(row, column);
    if (!cell)
        return;
    const QVariant value = cell->value();
    if (!value.isValid())
        return;
    const QString text = value.toString();
    // "&CB_" and the column's letter and "_" begin every point marker: the letter picks the column,
    // then the range codes follow, none of which begins another.
    static const QLatin1String kLetters("PMDA");
    // The length test comes first, as it makes the accesses to characters 4 and 5 valid and leaves
    // at least one character for the range code.
    if (text.size() < 7 || !text.startsWith(QLatin1String("&CB_")) || text.at(5) != QLatin1Char('_'))
        return;
    // A look-alike letter, such as a Cyrillic one, is above 127 and is refused before the Latin-1
    // search.
    const int col = text.at(4).unicode() < 128 ? kLetters.indexOf(text.at(4)) : -1;
    if (col < 0)
        return;
    static const QVector<QString> bases = markerBases();
    const QStringRef code = text.midRef(6);
    for (int range = 0; range < CalProtocolData::RangeCount; ++range) {
        if (!code.startsWith(QLatin1String(kRangeCodes[range])))
            continue;
        const QString &base = bases.at(range * 4 + col);
        // "_D" counts from the range's last value down; "_I" and no suffix count up.
        const int back = text.midRef(base.size(), 2) == QLatin1String("_D") ? 1 : 0;
        // The cursors are laid out with five columns per range, not four as the bases. If they
        // were not initialised, the cell keeps its marker.
        const int pair = range * CalProtocolData::ColumnCount + col;
        if (pair >= m_cursors.calibration.size())
            return;
        m_cursors.marker = base;
        QPair<int, int> &cursor = m_cursors.calibration[pair];
        // The two counters are independent. With three points, three markers counting up take 0, 1
        // and 2, a fourth asks for 3 and gets NaN; "_D" markers take 2, 1, 0. The value is written
        // as text.
        const int i = back ? cursor.second-- : cursor.first++;
        const QString out = numberTextOrDash(m_data.pointValue(range, col, i), 8);
        doc.write(row, column, QVariant(out), QXlsx::Format());
        return;
    }
}
