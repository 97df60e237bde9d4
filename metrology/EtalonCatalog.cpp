/*
 * Builds the item lists once and hands the same objects to every caller through instance() and
 * setterKinds(). QObject::tr() runs while a list is built, so a translator has to be installed
 * before the first call to affect the texts. hasRank() reads no list and decides from the family
 * and model numbers alone.
 */
#include "metrology/EtalonCatalog.h"

#include <QObject>

EtalonCatalog::EtalonCatalog()
{
    m_lists[SensorKinds] << EnumItem(QObject::tr("термосопротивление"), 0)
                         << EnumItem(QObject::tr("термопара"), 1);

    // Reference thermometer families and their models.
    const int familyCount = 4;
    for (int i = 0; i < familyCount; ++i)
        m_lists[Families] << EnumItem(QObject::tr("ЭТ-%1").arg(i + 1), uchar(i));
    m_lists[Families] << EnumItem(QObject::tr("Пользовательский"), 4);
    for (int i = 0; i < 9; ++i)
        m_lists[ModelsFamily0] << EnumItem(QObject::tr("ЭТ-1-%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                                           uchar(i));
    for (int i = 0; i < 16; ++i)
        m_lists[ModelsFamily1] << EnumItem(QObject::tr("ЭТ-2-%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                                           uchar(i));

    m_lists[Ranks12] << EnumItem(QStringLiteral("1"), 1) << EnumItem(QStringLiteral("2"), 2);
    m_lists[Ranks23] << EnumItem(QStringLiteral("2"), 2) << EnumItem(QStringLiteral("3"), 3);
}

const EtalonCatalog &EtalonCatalog::instance()
{
    static const EtalonCatalog catalog;
    return catalog;
}

const QList<EnumItem> &EtalonCatalog::setterKinds()
{
    static const QList<EnumItem> kinds{EnumItem(QObject::tr("Калибратор"), 0),
                                       EnumItem(QObject::tr("Термостат"), 1)};
    return kinds;
}

bool EtalonCatalog::hasRank(int family, int model)
{
    // Each set bit marks a model with ranks: 0xC3 stands for models 0, 1, 6 and 7, 0x3409 for 0,
    // 3, 10, 12 and 13. The bounds come first because shifting by a negative count is undefined.
    switch (family) {
    case 0:
        return model >= 0 && model <= 7 && (0xC3 >> model) & 1;
    case 1:
        return model >= 0 && model <= 13 && (0x3409 >> model) & 1;
    case 2:
    case 3:
        return true;
    default:
        return false;
    }
}
