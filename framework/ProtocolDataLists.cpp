/*
 * Creates five text lists with their default entries and saves or loads them through a
 * ConfiguratorBackend. The defaults come partly from GlobalTexts, which is read once in the
 * constructor, so its texts have to exist by then to be used. The same exchange code serves both
 * directions: backend->writing decides whether texts flow from the list to the store or back.
 */
#include "framework/ProtocolDataLists.h"

#include "framework/ConfiguratorBackend.h"
#include "framework/GlobalTexts.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
ProtocolDataLists *g_instance = nullptr;

QStringList unitDefaults()
{
    // Without the dictionary the same six units are taken from literals in the same order, so the
    // list has the same layout either way.
    const GlobalTexts *t = GlobalTexts::instance();
    QStringList texts;
    if (t) {
        texts << t->unitCelsius << t->unitMilliampere << t->unitMillivolt << t->unitVolt << t->unitOhm
              << t->unitPercent;
    } else {
        texts << QStringLiteral("°C") << QStringLiteral("мА") << QStringLiteral("мВ") << QStringLiteral("В")
              << QStringLiteral("Ом") << QStringLiteral("%");
    }
    texts << QStringLiteral("кПа") << QStringLiteral("МПа") << QStringLiteral("кгс/см²")
          << QStringLiteral("кгс/м²") << QStringLiteral("мм.рт.ст") << QStringLiteral("бар")
          << QStringLiteral("psi") << QStringLiteral("куб.м") << QStringLiteral("куб.м/ч")
          << QStringLiteral("л/ч") << QStringLiteral("л/с");
    return texts;
}

QStringList pressureDefaults()
{
    QStringList texts;
    if (const GlobalTexts *t = GlobalTexts::instance()) {
        for (const EnumItem &item : GlobalTexts::listSnapshot(&t->listPressureUnits))
            texts << item.text;
    }
    // Covers both a missing dictionary and one whose pressure list is still empty.
    if (texts.isEmpty()) {
        texts << QStringLiteral("Па") << QStringLiteral("кПа") << QStringLiteral("МПа")
              << QStringLiteral("гПа") << QStringLiteral("бар") << QStringLiteral("мбар")
              << QStringLiteral("мм рт. ст.") << QStringLiteral("мм вод. ст.") << QStringLiteral("м вод. ст.")
              << QStringLiteral("кгс/см²") << QStringLiteral("кгс/м²") << QStringLiteral("атм")
              << QStringLiteral("psi");
    }
    return texts;
}
} // namespace

void ProtocolDataLists::create()
{
    if (!g_instance)
        g_instance = new ProtocolDataLists;
}

ProtocolDataLists *ProtocolDataLists::instance()
{
    return g_instance;
}

ProtocolDataLists::ProtocolDataLists()
    : dataUnits(new StringEnumList(30, 29, unitDefaults())),
      dataUnitsPressure(new StringEnumList(30, 29, pressureDefaults())),
      dataVrDeviceType(new StringEnumList(
          15, 29, {QStringLiteral("Датчик давления"), QStringLiteral("Датчик температуры")})),
      dataVrDeviceName(new StringEnumList(15, 29, {QStringLiteral("ПХ 0612/М1-H")})),
      dataProtocolFilter(new StringEnumList(30, 255))
{
}

ProtocolDataLists::~ProtocolDataLists()
{
    // The global pointer is cleared first, so instance() no longer hands out an object whose lists
    // are being deleted.
    if (g_instance == this)
        g_instance = nullptr;
    delete dataUnits;
    delete dataUnitsPressure;
    delete dataVrDeviceType;
    delete dataVrDeviceName;
    delete dataProtocolFilter;
}

void ProtocolDataLists::exchangeSettings(ConfiguratorBackend *backend)
{
    exchangeList(backend, dataUnits, QStringLiteral("dataUnits"));
    exchangeList(backend, dataUnitsPressure, QStringLiteral("dataUnitsPressure"));
    exchangeList(backend, dataVrDeviceType, QStringLiteral("dataVrDeviceType"));
    exchangeList(backend, dataVrDeviceName, QStringLiteral("dataVrDeviceName"));
    exchangeList(backend, dataProtocolFilter, QStringLiteral("dataProtocolFilter"));
}

int ProtocolDataLists::exchangeList(ConfiguratorBackend *backend, StringEnumList *list, const QString &key)
{
    // One exchange per list at a time; the list itself is read and replaced
    // as a whole under its own lock.
    static QMutex exchangeMutex;
    QMutexLocker lock(&exchangeMutex);

    // The texts are copied once, so the count written below and the texts written in the loop
    // belong to the same state of the list.
    const QStringList current = list->texts();
    const int n = backend->syncInt(key, current.size(), list->maxCount(), 0);
    // A load that finds no items keeps the present texts, so the defaults survive a first start.
    // When writing, a count of 0 goes on and is stored as an empty array.
    if (!backend->writing && n == 0)
        return 0;

    QStringList texts;
    if (!backend->writing) {
        // Gives the local list n entries for the loop to overwrite by index; n = 3 starts as "0",
        // "1", "2".
        for (int i = 0; i < n; ++i)
            texts << QString::number(i);
    }
    ParameterString scratch(QString(), list->maxLength(), 0);
    backend->beginArray(key, n);
    for (int i = 0; i < n; ++i) {
        if (backend->writing)
            scratch.setString(current.at(i));
        backend->setArrayIndex(i);
        backend->parameter(QStringLiteral("t"), &scratch);
        if (!backend->writing)
            texts[i] = scratch.value();
    }
    backend->endArray();
    // The list is replaced in one step after the last item is read, so other users do not see a
    // half-loaded one.
    if (!backend->writing)
        list->setTexts(texts);
    return n;
}
