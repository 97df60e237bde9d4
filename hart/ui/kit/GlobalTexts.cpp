#include "hart/ui/kit/GlobalTexts.h"

#include "hart/data/HParameter.h"

namespace NavuHart {

namespace {
GlobalTexts *g_texts = nullptr;
} // namespace

GlobalTexts::GlobalTexts() : d(new TextPrivate) {}

GlobalTexts::~GlobalTexts()
{
    delete d;
}

void GlobalTexts::create()
{
    if (g_texts)
        return;
    g_texts = new GlobalTexts;
    g_texts->d->fill(g_texts);
    setNumberLocale(g_texts->d->locale());
}

GlobalTexts *GlobalTexts::instance()
{
    return g_texts;
}

const QLocale &GlobalTexts::locale()
{
    if (!g_texts)
        create();
    return g_texts->d->locale();
}

void GlobalTexts::refill()
{
    d->fill(this);
}

TextPrivate::TextPrivate() : m_locale(new QLocale(QStringLiteral("ru_RU.UTF-8"))) {}

TextPrivate::~TextPrivate()
{
    delete m_locale;
}

void TextPrivate::addItem(const QString &text, uchar code)
{
    if (m_list)
        m_list->append(EnumItem(text, code));
}

void TextPrivate::fill(GlobalTexts *t)
{
    t->captionOk = QStringLiteral("Ок");
    t->captionCancel = QStringLiteral("Отмена");
    t->captionApply = QStringLiteral("Применить");
    t->captionUndo = QStringLiteral("Отменить");
    t->captionAccept = QStringLiteral("Принять");
    t->captionForbid = QStringLiteral("Запретить");
    t->captionStart = QStringLiteral("Запустить");
    t->captionStop = QStringLiteral("Остановить");
    t->captionDelete = QStringLiteral("Удалить");
    t->captionTrim = QStringLiteral("Подстроить");
    t->unitPercent = QStringLiteral("%");
    t->unitMilliampere = QStringLiteral("мА");
    t->unitSecond = QStringLiteral("Сек.");
    t->unitCelsius = QString(QChar(0x2103));
    t->unitVolt = QStringLiteral("вольт");
    t->timeFormat = QStringLiteral("hh:mm:ss");
    t->dateTimeFormat = QStringLiteral("yyyy.MM.dd hh:mm:ss");

    auto list = [this](QList<EnumItem> &l, std::initializer_list<std::pair<uchar, const char *>> items) {
        setCurrentList(&l);
        for (const auto &item : items)
            addItem(QString::fromUtf8(item.second), item.first);
    };
    list(t->offOnList, {{0, "Выкл"}, {1, "ВКЛ"}});
    list(t->doParameterList, {{0, "Выкл."},
                              {1, "P давление"},
                              {2, "SP Стат.Давл-е"},
                              {3, "T температура"},
                              {4, "P / SP"},
                              {5, "P / T"},
                              {6, "SP / T"},
                              {7, "P / SP /T"},
                              {8, "Diag Alarm"},
                              {9, "All"}});
    list(t->doSignalTypeList, {{0, "Вкл. КогдаАвария"}, {1, "Выкл.КогдаАвария"}});
    list(t->alarmLevelList, {{0, "Высокий"}, {1, "Низкий"}});
    list(t->alarmLevelExtendedList,
         {{0, "Высокий"}, {1, "Низкий"}, {240, "Выключен"}, {241, "Двойной"}, {242, "Удержание"}});
    list(t->relayLockList, {{0, "Разблокировано"}, {1, "Всегда вкл."}, {2, "Всегда выкл."}});
    list(t->relayErrorReactionList, {{0, "Не влияет"}, {1, "Вкл. при ошибке"}, {2, "Выкл.при ошибке"}});
    list(t->setpointTypeList, {{0, "Не влияет"},
                               {1, "На повышение Вкл."},
                               {2, "На повышение Выкл."},
                               {3, "На понижение Вкл."},
                               {4, "На понижение Выкл."}});
    list(t->activeStateList, {{0, "Неактивно"}, {1, "Активно"}});
    list(t->holdTypeList, {{0, "Удерживать Всегда"},
                           {1, "Удерживать затем Низкий"},
                           {2, "Удерживать затем Высоккий"},
                           {3, "Удерживать затем Двойной"}});
    list(t->outputCurrentTypeList, {{0, "4-20ma"}, {1, "20-4ma"}});
    list(t->simulationModeList,
         {{0, "None"}, {1, "Pressure"}, {2, "Level"}, {3, "Flow"}, {4, "Current"}, {5, "Alarms/Warnings"}});
    list(t->displayModeList, {{0, "давление"}, {1, "% диапазона"}, {2, "ma"}});
    list(t->displayModeShortList, {{0, "давление"}, {1, "% диапазона"}});
    list(t->decimalsList, {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}});
    list(t->reedZeroList, {{0, "запрещено"}, {1, "разрешено"}, {227, "не определено"}});
    list(t->buttonZeroList, {{0, "запрещено"}, {1, "разрешено"}, {227, "не определено"}});
    list(t->namurList, {{0, "Standart"}, {1, "NAMUR NE43"}});
    list(t->dataSourceList, {{0, "Измерение"}, {1, "Ручной ввод"}});
    setCurrentList(nullptr);
}

QString formatTrimmed(double value, int decimals)
{
    const QLocale &loc = GlobalTexts::locale();
    QString text = loc.toString(value, 'f', decimals);
    const QChar point = loc.decimalPoint();
    if (!text.contains(point))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(point))
        text.chop(1);
    return text;
}

QString durationText(const QTime &time)
{
    if (!time.isValid())
        return QStringLiteral("-");
    const float seconds = float(time.second()) + float(time.msec()) / 1000.0f;
    QString text;
    if (time.hour() != 0)
        text += QString::number(time.hour()) + QStringLiteral(" час  ");
    if (time.minute() != 0)
        text += QString::number(time.minute()) + QStringLiteral(" мин  ");
    if (text.isEmpty() || seconds > 0)
        text += GlobalTexts::locale().toString(double(seconds), 'f', 0) + QStringLiteral(" сек  ");
    return text;
}

} // namespace NavuHart
