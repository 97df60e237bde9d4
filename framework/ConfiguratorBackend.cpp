/*
 * Default bodies for a store that does not override them: `writing` picks the direction, notes are
 * dropped and raw entries read as empty.
 */
#include "framework/ConfiguratorBackend.h"

ConfiguratorBackend::~ConfiguratorBackend() = default;

void ConfiguratorBackend::value(const QString &key, QString &text)
{
    if (writing)
        saveValue(key, text);
    else
        loadValue(key, text);
}

void ConfiguratorBackend::noteUnread(const QString &, const QString &, const QString &, bool) {}

void ConfiguratorBackend::rawEntries(QByteArray &text)
{
    if (!writing)
        text.clear();
}
