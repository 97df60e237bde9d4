/*
 * Keeps the parameters of a graduation run and shows a selection of them as table rows. The
 * constructor makes the parameters, hands them to m_owned and describes each in m_allRows;
 * rebuildRows then picks the rows that suit the reference type and the point count, and data
 * serves that selection. A change of reference type or point count therefore shows only after the
 * next rebuildRows. The query methods read the parameters directly, and configureChannel copies
 * the reference coefficients into the channel models.
 */
#include "graduation/ModelGrConfig.h"

#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "framework/ConfiguratorBackend.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "framework/StyleSet.h"
#include "metrology/RtdNsx.h"

#include <QColor>
#include <QDebug>

namespace {
ModelGrConfig *g_instance = nullptr;

constexpr uchar kOwn = HParameter::FlagOwnName;
constexpr double kCoeffLimit = 9999999;
constexpr uchar kPlain = 255;
constexpr uchar kUnitCelsius = 4;
constexpr uchar kNoUnit = 8;

// Returns a reference to a static because rebuildRows hands its address to ParameterRow; a
// temporary would leave that pointer dangling.
const QString &celsius()
{
    static const QString text = QStringLiteral("°C");
    return text;
}

const QString &emptyName()
{
    static const QString empty;
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? texts->strEmpty : empty;
}
} // namespace

void ModelGrConfig::create(QObject *parent)
{
    g_instance = new ModelGrConfig(parent);
}

ModelGrConfig *ModelGrConfig::instance()
{
    return g_instance;
}

ModelGrConfig::ModelGrConfig(QObject *parent) : HParameterTableModel(parent)
{
    setCellSize(tr("Значение"), 100, 10);
    m_displayModeItems =
        new QList<EnumItem>{EnumItem(tr("отклонение от эталона"), 0), EnumItem(tr("измеренное значение"), 1)};
    m_etalonTypeItems = new QList<EnumItem>{EnumItem(tr("ЭТС"), 0), EnumItem(tr("ручной ввод"), 1)};
    m_outputItems =
        new QList<EnumItem>{EnumItem(tr("без поправки"), 0), EnumItem(tr("с поправкой из базы данных"), 1)};

    // The public fields are plain pointers for access; m_owned alone deletes the parameters, so
    // each one has to be made through own.
    auto own = [this](auto *p) {
        m_owned.emplace_back(p);
        return p;
    };
    auto coefficient = [&](const char *name, double min, double max) {
        auto *p = own(new ParameterDouble(name, min, max, kOwn));
        p->setPrecision(10);
        return p;
    };
    auto text = [&](const HParameterName &name, const QString &value, uchar flags) {
        auto *p = own(new ParameterString(name, 50, flags | HParameter::FlagReadOnly));
        p->setString(value);
        return p;
    };
    displayMode = own(new ParameterEnum("Режим отображения", m_displayModeItems, kOwn));
    etalonType = own(new ParameterEnum("Тип эталона", m_etalonTypeItems, kOwn));
    etalonR0 = coefficient("Rtt", 0.1, 4000);
    etalonA = coefficient("a", -kCoeffLimit, kCoeffLimit);
    etalonB = coefficient("b", -kCoeffLimit, kCoeffLimit);
    etalonC = coefficient("c", -kCoeffLimit, kCoeffLimit);
    pointsCount = own(new ParameterInt("Количество точек", 2, 50, kOwn));
    headerCoefficients = text(emptyName(), tr("Коэффициенты отклонения от МТШ-90"), 0);
    formulaPositive =
        text("t от 0 ˚C до 660 ˚C", QStringLiteral("dW = a×[W - 1] + b×[W - 1]² + c×[W - 1]³"), kOwn);
    formulaNegative = text("t от -50 ˚C до 0 ˚C", QStringLiteral("dW = a×[W - 1]"), kOwn);
    headerPoints = text(emptyName(), tr("Точки поверки"), 0);
    GlobalTexts *texts = GlobalTexts::instance();
    writeRequest = text("записать параметры в НАВУ", texts ? texts->strWrite : tr("Записать"), kOwn);
    // The 50 points match the upper bound of pointsCount. rebuildRows indexes points up to that
    // count without a check of its own, so the two limits must change together.
    for (int i = 1; i <= 50; ++i)
        points.append(own(new ParameterDouble(tr("Точка %1").arg(i), -kCoeffLimit, kCoeffLimit, kOwn)));
    dataOutput = own(new ParameterEnum("Вывод данных", m_outputItems, kOwn));

    displayMode->setValue(0);
    etalonType->setValue(0);
    etalonR0->setValue(100.0);
    etalonA->setValue(0);
    etalonB->setValue(0);
    etalonC->setValue(0);
    pointsCount->setValue(4);
    const double defaults[] = {-35, 2, 35, 75};
    for (int i = 0; i < 4; ++i)
        points[i]->setValue(defaults[i]);
    dataOutput->setValue(0);

    // m_rows will hold addresses of elements of this vector. Nothing may be added after the
    // constructor, because a reallocation would leave those pointers dangling.
    m_allRows.push_back({writeRequest, 2, kNoUnit});
    for (HParameter *p : std::initializer_list<HParameter *>{
             displayMode, etalonType, headerCoefficients, formulaPositive, formulaNegative, etalonR0, etalonA,
             etalonB, etalonC, headerPoints, pointsCount})
        m_allRows.push_back({p, kPlain, kNoUnit});
    for (ParameterDouble *p : qAsConst(points))
        m_allRows.push_back({p, kPlain, kUnitCelsius});
    m_allRows.push_back({dataOutput, kPlain, kNoUnit});
}

ModelGrConfig::~ModelGrConfig()
{
    if (g_instance == this)
        g_instance = nullptr;
    // The enum parameters were given pointers to the item lists, so they are destroyed before the
    // lists.
    m_owned.clear();
    delete m_displayModeItems;
    delete m_etalonTypeItems;
    delete m_outputItems;
}

const ModelGrConfig::SetupRow *ModelGrConfig::rowOf(const HParameter *p) const
{
    for (const SetupRow &row : m_allRows)
        if (row.parameter == p)
            return &row;
    return nullptr;
}

// Collects the wanted parameters in display order, looks up their descriptors and replaces the
// rows if the selection differs. With 4 points the reference thermometer gives 2 + 7 + 2 + 4 + 1 =
// 16 rows; manual input drops the 7 coefficient rows and leaves 9.
void ModelGrConfig::rebuildRows()
{
    // The reset is announced even if the selection stays the same, so that views read the cells
    // again, for instance after setRunning changed what is editable.
    beginResetModel();
    QString sample = tr("Значение");
    QList<HParameter *> wanted{displayMode, etalonType};
    if (etalonType->value() == 0)
        wanted << headerCoefficients << formulaPositive << formulaNegative << etalonR0 << etalonA << etalonB
               << etalonC;
    wanted << headerPoints << pointsCount;
    for (int i = 0; i < pointCount(); ++i)
        wanted << points[i];
    wanted << dataOutput;
    QList<const SetupRow *> shown;
    for (HParameter *p : qAsConst(wanted)) {
        const SetupRow *row = rowOf(p);
        if (!row) {
            qWarning("PARAMETER NOT FOUND!");
            continue;
        }
        shown.append(row);
        if (p->name().size() > sample.size())
            sample = p->name();
    }
    // Descriptors keep their addresses, so comparing the pointers compares the selections. rowList
    // is refilled only together with m_rows, which keeps the row numbers of both in step.
    if (shown != m_rows) {
        m_rows = shown;
        rowList.clear();
        for (const SetupRow *row : qAsConst(m_rows))
            rowList.append(ParameterRow(row->parameter, QString(), QString(),
                                        row->unit == kUnitCelsius ? &celsius() : nullptr));
        updateVisibleRows();
    }
    setCellSize(sample + QStringLiteral("    "), 100, 10);
    endResetModel();
}

QVariant ModelGrConfig::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return HParameterTableModel::data(index, role);
    const SetupRow *row = m_rows.at(index.row());
    HParameter *p = row->parameter;
    switch (role) {
    case Qt::BackgroundRole: {
        if (p->isEditable())
            return HParameterTableModel::data(index, role);
        StyleSet *style = StyleSet::instance();
        const bool text = p->type() == HParameter::TypeString;
        if (!style)
            return QColor(text ? "#edf1eb" : "#f7f7e6");
        return text ? style->colorReadOnlyText : style->colorReadOnly;
    }
    case Qt::SizeHintRole:
        return cellSize();
    case Qt::UserRole + 1:
        return int(-1); // no buttons in the shown rows
    case Qt::UserRole + 2:
        return p->toString();
    default:
        return HParameterTableModel::data(index, role);
    }
}

// displayMode, etalonType and dataOutput are left out, so a run does not change whether they can
// be edited.
void ModelGrConfig::setRunning(bool on)
{
    m_running = on;
    for (HParameter *p :
         std::initializer_list<HParameter *>{etalonR0, etalonA, etalonB, etalonC, pointsCount})
        p->setEditable(!on);
    for (ParameterDouble *p : qAsConst(points))
        p->setEditable(!on);
}

void ModelGrConfig::setChanged(bool on)
{
    if (m_changed == on)
        return;
    m_changed = on;
    // rebuildRows puts displayMode and etalonType first, so these two rows exist in each
    // selection.
    emit dataChanged(index(0, 0), index(1, columnCount() - 1));
}

// This query and the two below compare with the numbers given to the EnumItem lists in the
// constructor; renumbering an item there has to be followed here.
bool ModelGrConfig::isDeviationMode() const
{
    return displayMode->value() == 0;
}

bool ModelGrConfig::isManualReference() const
{
    return etalonType->value() == 1;
}

bool ModelGrConfig::isCorrectedOutput() const
{
    return dataOutput->value() == 1;
}

int ModelGrConfig::pointCount() const
{
    return pointsCount->value();
}

// Checks against all 50 points, not the current count, and gives 0.0 for an index outside them,
// such as -1.
double ModelGrConfig::pointTemperature(int i) const
{
    return i >= 0 && i < points.size() ? points.at(i)->value() : 0.0;
}

void ModelGrConfig::exchangeSettings(ConfiguratorBackend *backend)
{
    backend->parameter(QStringLiteral("prDisplayMode"), displayMode);
    backend->parameter(QStringLiteral("prEtalonType"), etalonType);
    backend->parameter(QStringLiteral("prEtalonR0"), etalonR0);
    backend->parameter(QStringLiteral("prEtalonA"), etalonA);
    backend->parameter(QStringLiteral("prEtalonB"), etalonB);
    backend->parameter(QStringLiteral("prEtalonC"), etalonC);
    // Goes before the array because the loop below runs to this count; when the backend fills the
    // parameter, the loop already uses the new number.
    backend->parameter(QStringLiteral("prPointsCount"), pointsCount);
    backend->beginArray(QStringLiteral("G"), 0);
    for (int i = 0; i < pointsCount->value() && i < points.size(); ++i) {
        backend->setArrayIndex(i);
        backend->parameter(QStringLiteral("arrPointInfo[i]"), points[i]);
    }
    backend->endArray();
}

// Does nothing without ModelControl. The configuration mode is stored first, then the channel
// settings are filled in, and storeConfigMode comes before the last storeAll.
void ModelGrConfig::configureChannel()
{
    ModelControl *control = ModelControl::instance();
    if (!control)
        return;
    SettingsChPrime *prime = control->chPrime();
    SettingsChAux *aux = control->chAux();
    prime->prConfigMode->setValue(1);
    control->rebuildRows();
    control->storeAll();

    prime->prActive->setValue(1);
    prime->prSignal->setValue(0);
    prime->prUscTs->setValue(17);
    prime->prWire->setValue(2);
    if (RtdNsx *nsx = RtdNsx::instance()) {
        nsx->prRtt->setValue(etalonR0->value());
        nsx->prA1->setValue(etalonA->value());
        nsx->prB1->setValue(etalonB->value());
        nsx->prC1->setValue(etalonC->value());
        // The coefficients follow the two formulas of the table: the positive range uses a, b and
        // c and ends at the cubic term, so the next one is 0; the negative range uses a alone, so
        // prA2 repeats it and prB2 is 0.
        nsx->prD1->setValue(0);
        nsx->prA2->setValue(etalonA->value());
        nsx->prB2->setValue(0);
        for (ParameterDouble *p :
             {nsx->prRtt, nsx->prA1, nsx->prB1, nsx->prC1, nsx->prD1, nsx->prA2, nsx->prB2})
            control->choose(p);
    }
    prime->prActiveExt->setValue(0);
    prime->prActiveRelay->setValue(0);

    aux->prActive->setValue(1);
    aux->prSignal->setValue(5);
    aux->prDisplayDecimals->setValue(3);
    aux->prOneWireReadMode->setValue(1);

    control->storeConfigMode();
    control->rebuildRows();
    control->storeAll();
}
