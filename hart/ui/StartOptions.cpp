/*
 * Turns the argument list into a StartOptions value in one pass. The first complete mode option
 * decides the mode, while for the colour the last valid one counts.
 */
#include "hart/ui/StartOptions.h"

namespace NavuHart {

StartOptions StartOptions::parse(const QStringList &args)
{
    StartOptions options;
    bool modeSet = false;
    const int count = args.size();
    for (int i = 0; i < count; ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("-style_navu") && i + 1 < count) {
            bool ok = false;
            const int mode = args.at(i + 1).toInt(&ok, 10);
            // The cast turns negative numbers into huge ones, so one comparison keeps 0 to 5.
            if (ok && uint(mode) <= 5u)
                options.colourMode = mode;
        }
        if (!modeSet) {
            if (arg == QLatin1String("-read") && i + 1 < count) {
                const QString &kind = args.at(i + 1);
                const bool main = kind == QLatin1String("main");
                const bool pv = kind == QLatin1String("pv");
                // The order is fixed: "-read pv -address 3" gives ReadPv with address 3. With
                // address 16 modeSet stays false, so a later "-search" still counts.
                if ((main || pv) && i + 3 < count && args.at(i + 2) == QLatin1String("-address")) {
                    bool ok = false;
                    const int address = args.at(i + 3).toInt(&ok, 10);
                    if (ok && uint(address) <= 15u) {
                        options.address = address;
                        options.mode = main ? ReadDevice : ReadPv;
                        modeSet = true;
                    }
                }
            }
            if (!modeSet && arg == QLatin1String("-search")) {
                options.mode = Search;
                modeSet = true;
            }
        }
        if (arg == QLatin1String("-offscreen"))
            options.offscreen = true;
    }
    return options;
}

} // namespace NavuHart
