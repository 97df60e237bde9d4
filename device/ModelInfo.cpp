/*
 * Presents the calibrator's identification as a table of captions and values, and supplies the
 * serial number as a folder name and as a number. The constructor stores a small function for each
 * row, and data() calls it for every cell, so values are never cached and follow the register
 * block. What refresh() changes is the number of rows. create() makes the shared instance and
 * registers it as the Configurator's serial number source; the destructor withdraws both.
 */
#include "device/ModelInfo.h"

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"

#include <QRegularExpression>

namespace {
ModelInfo *g_instance = nullptr;
constexpr int kInfoStart = 16;
} // namespace

// Repeated calls do nothing, so the first parent stays the owner. The registered function looks at
// g_instance on each call and gives an empty text once the model is gone.
void ModelInfo::create(QObject *parent)
{
    if (g_instance)
        return;
    g_instance = new ModelInfo(parent);
    // Registered whether or not the store exists yet: the main window creates it later.
    Configurator::setSerialNumberSource(
        [] { return g_instance ? g_instance->serialNumberText() : QString(); });
}

ModelInfo *ModelInfo::instance()
{
    return g_instance;
}

ModelInfo::ModelInfo(QObject *parent) : HParameterTableModel(parent)
{
    ModbusHandler *driver = ModbusHandler::instance();
    // The driver's device is preferred and the global one is the fallback. With neither, m_info
    // stays null and the readers below return 0 or an empty text.
    DeviceNavu *device = driver && driver->device() ? driver->device() : DeviceNavu::instance();
    m_info = device ? &device->blockInfo : nullptr;
    // Just the state row until refresh() finds device information.
    rows = 1;
    GlobalTexts *t = GlobalTexts::instance();
    // Callers pass absolute register addresses; the block begins at 16, so address 59 is read at
    // index 43.
    auto reg = [this](int address) -> quint16 { return m_info ? m_info->data(address - kInfoStart) : 0; };
    auto text = [this](int address, int n) {
        return m_info ? m_info->dataString(address - kInfoStart, n) : QString();
    };
    m_rows.append({tr("Состояние"), [this, t] {
                       if (!t)
                           return QVariant(QString());
                       return QVariant(hasDeviceInfo() ? t->strAttached : t->strDetached);
                   }});
    m_rows.append({tr("Модель"), [text] { return QVariant(text(16, 20)); }});
    // rawSerialNumberText() reads this row by its position, 2, so rows must not be inserted or
    // moved above it without changing that method.
    m_rows.append({tr("Серийный номер"), [text] { return QVariant(text(36, 20)); }});
    // The low byte counts letters from 'A', which is 65: 0 gives A and 2 gives C.
    m_rows.append({tr("Индекс заказа"), [reg] { return QVariant(QString(QChar(65 + (reg(59) & 0xFF)))); }});
    m_rows.append({tr("Версия ПО"), [this, reg] {
                       if (!hasDeviceInfo())
                           return QVariant(QString());
                       return QVariant(QStringLiteral("%1.%2.%3").arg(reg(56)).arg(reg(57)).arg(reg(58)));
                   }});
    m_rows.append({tr("Наименование ПО"),
                   [this] { return QVariant(hasDeviceInfo() ? tr("ТОРВЕЛ-НАВУ-7700 ПО") : QString()); }});
    QString sample;
    for (const ModelInfoRow &row : qAsConst(m_rows)) {
        if (row.caption.size() > sample.size())
            sample = row.caption;
    }
    setCellSize(sample, 10, 10);
}

ModelInfo::~ModelInfo()
{
    // An instance other than the shared one must not withdraw the shared one's registration.
    if (g_instance == this) {
        g_instance = nullptr;
        Configurator::setSerialNumberSource(nullptr);
    }
}

QVariant ModelInfo::data(const QModelIndex &index, int role) const
{
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.isValid() && index.row() >= 0 &&
        index.row() < m_rows.size()) {
        if (index.column() == 0)
            return m_rows.at(index.row()).caption;
        if (index.column() == 1)
            return m_rows.at(index.row()).value();
    }
    return HParameterTableModel::data(index, role);
}

// Must be called when the information appears or disappears, since the row count is not updated
// anywhere else in the class after construction.
void ModelInfo::refresh()
{
    beginResetModel();
    rows = hasDeviceInfo() ? m_rows.size() : 1;
    endResetModel();
}

bool ModelInfo::hasDeviceInfo() const
{
    return m_info && m_info->data(0) != 0;
}

QString ModelInfo::rawSerialNumberText() const
{
    return m_rows.at(2).value().toString();
}

QString ModelInfo::safeFolderName(const QString &text)
{
    QString name;
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    // Control characters (below 32, and 127) are replaced along with the forbidden ones, one for
    // one, so the length does not change here.
    for (const QChar c : text)
        name += (c.unicode() < 32 || c.unicode() == 127 || forbidden.contains(c)) ? QLatin1Char('_') : c;
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    bool onlyDots = !name.isEmpty();
    for (const QChar c : qAsConst(name))
        onlyDots = onlyDots && c == QLatin1Char('.');
    // The part before the first dot is tested because Windows reserves these names with an
    // extension too: "con.txt" becomes "_con.txt". For "..", the prefix gives "_..", and replacing
    // the last dot below gives "_._".
    if (onlyDots || reserved.match(name.section(QLatin1Char('.'), 0, 0).trimmed()).hasMatch())
        name.prepend(QLatin1Char('_'));
    // Windows drops trailing dots and blanks.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name[name.size() - 1] = QLatin1Char('_');
    return name;
}

QString ModelInfo::serialNumberText() const
{
    return safeFolderName(rawSerialNumberText());
}

// Joins all digits and skips everything between them: "AB-12/034" gives 12034. Different texts can
// therefore give the same number.
uint ModelInfo::serialNumber() const
{
    const QString text = rawSerialNumberText();
    QString digits;
    for (const QChar c : text) {
        // Decimal digits of other scripts count as well and are converted to their values, so that
        // toUInt() sees plain ASCII digits.
        if ((c.unicode() >= '0' && c.unicode() <= '9') || (c.unicode() > 127 && c.isDigit()))
            digits += QString::number(c.digitValue());
    }
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const uint n = digits.toUInt(&ok, 10);
    return ok ? n : 0;
}
