/*
 * Works out the limit of permissible error for a reading and defines the two permissibleError
 * methods that supply that reading. Each table function returns four linear forms indexed by
 * accuracy class, and mainChannel picks the table by mode and signal, then evaluates the one form
 * of the given class. The auxiliary channel has its own short coefficient arrays. The channel
 * methods take the reading from ModelChannels and the class from the device variant and the
 * temperature in row 8. A unified signal on the main channel is first replaced by its input kind,
 * or handed to the auxiliary channel when it is a current.
 */
#include "device/PermissibleErrors.h"

#include "device/DeviceNavu.h"
#include "device/ModelChannels.h"
#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "metrology/SignalScale.h"

#include <array>
#include <cmath>

namespace {

// (k·A / innerDiv + b) / outerDiv · outerMul, in long double.
struct Form {
    // The defaults make both divisors and the multiplier neutral, so a form written as {k, b} is
    // plain k·A + b.
    double k = 0;
    double b = 0;
    double innerDiv = 1;
    double outerDiv = 1;
    double outerMul = 1;
};
using F4 = std::array<Form, 4>;

// With k = 4.5e-5, b = 0.01 and a reading of 100 this gives 0.0145. Callers pass the absolute
// value, so a negative reading never lowers the limit.
long double evaluate(const Form &f, long double a)
{
    return ((long double)f.k * a / (long double)f.innerDiv + (long double)f.b) / (long double)f.outerDiv *
           (long double)f.outerMul;
}

// Constant limits: k stays 0, so the reading drops out. The arguments are in the order of classes
// 0 to 3, which is also the index used in mainChannel.
F4 C(double c0, double c1, double c2, double c3)
{
    return {Form{0, c0}, Form{0, c1}, Form{0, c2}, Form{0, c3}};
}

// The arguments are k and b pairs in class order: class 2, for example, is the third pair.
F4 L(double k0, double b0, double k1, double b1, double k2, double b2, double k3, double b3)
{
    return {Form{k0, b0}, Form{k1, b1}, Form{k2, b2}, Form{k3, b3}};
}

// (k·A/1000 + b) / 1000 (divide) or · 1000 (multiply).
F4 M(bool divide, double k0, double b0, double k1, double b1, double k2, double b2, double k3, double b3)
{
    F4 f = L(k0, b0, k1, b1, k2, b2, k3, b3);
    // All four classes share the scaling, and only one of the two outer factors is changed while
    // the other stays 1.
    for (Form &x : f) {
        x.innerDiv = 1000;
        if (divide)
            x.outerDiv = 1000;
        else
            x.outerMul = 1000;
    }
    return f;
}

// Result for a code that has no table. A limit of 0 therefore means that no figure exists, not
// that the channel is exact.
const F4 Zero = C(0, 0, 0, 0);

F4 rtdMeasure(int type, long double x)
{
    const F4 f1 = L(4.5e-5, 0.01, 6.5e-5, 0.015, 9e-5, 0.02, 1.3e-4, 0.03);
    const F4 f2 = L(3.5e-5, 0.008, 5.5e-5, 0.014, 7e-5, 0.016, 1.1e-4, 0.028);
    const F4 f3 = L(3e-5, 0.008, 5e-5, 0.012, 6e-5, 0.016, 1e-4, 0.024);
    switch (type) {
    case 0:
        // The comparison is strict here, so -125 itself already takes the linear form; in the
        // other cases the break value belongs to the lower band.
        return x < -125 ? C(0.005, 0.008, 0.01, 0.016) : f1;
    case 1:
        return x <= 0 ? C(0.01, 0.015, 0.02, 0.03) : f1;
    case 2:
    case 4:
        return x <= 0 ? C(0.008, 0.03, 0.016, 0.06) : f2;
    case 3:
    case 6:
        return x <= 250 ? C(0.015, 0.03, 0.03, 0.06) : f2;
    case 5:
        // Above 250 this differs from f2 in the slopes of classes 0 and 2: at 300, class 0 gives
        // 0.017 here and 0.0185 with f2.
        return x <= 250 ? C(0.015, 0.03, 0.03, 0.06)
                        : L(3e-5, 0.008, 5.5e-5, 0.014, 6e-5, 0.016, 1.1e-4, 0.028);
    case 7:
    case 10:
        return x <= 0 ? C(0.008, 0.012, 0.016, 0.024) : f3;
    case 8:
        return C(0.015, 0.03, 0.03, 0.06);
    case 9:
    case 11:
    case 12:
        return C(0.015, 0.025, 0.03, 0.05);
    case 13:
    case 14:
        return C(0.012, 0.02, 0.024, 0.04);
    case 15:
        return C(0.008, 0.015, 0.016, 0.03);
    default:
        return Zero;
    }
}

// These limits are constants, so each type is a step function of the signed x, and a break value
// belongs to the lower band. Type 2 in class 0 gives 1.2 at 600 and 0.5 just above it.
F4 tcMeasure(int type, long double x)
{
    switch (type) {
    case 0:
        return x <= 200 ? C(0.7, 1, 1.4, 2) : C(0.4, 0.75, 0.8, 1.5);
    case 1:
        return x <= 200 ? C(0.75, 1, 1.5, 2) : C(0.55, 0.75, 1.1, 1.5);
    case 2:
        return x <= 600 ? C(1.2, 1.5, 2.4, 3) : C(0.5, 0.7, 1, 1.4);
    case 3:
        return x <= 0 ? C(0.12, 0.16, 0.24, 0.32) : C(0.05, 0.08, 0.1, 0.16);
    case 4:
        return x <= 0 ? C(0.12, 0.18, 0.24, 0.36) : C(0.06, 0.08, 0.12, 0.16);
    case 5:
        if (x <= 0)
            return C(0.25, 0.3, 0.5, 0.6);
        return x <= 1000 ? C(0.1, 0.15, 0.2, 0.3) : C(0.12, 0.18, 0.24, 0.36);
    case 6:
        return x <= 0 ? C(0.35, 0.4, 0.7, 0.8) : C(0.12, 0.15, 0.24, 0.3);
    case 7:
        return x <= 0 ? C(0.2, 0.25, 0.4, 0.5) : C(0.08, 0.1, 0.16, 0.2);
    case 8:
        return x <= 0 ? C(0.2, 0.25, 0.4, 0.5) : C(0.08, 0.12, 0.16, 0.24);
    case 9:
        return C(0.2, 0.25, 0.4, 0.5);
    case 10:
        return x <= 1600 ? C(0.3, 0.4, 0.6, 0.8) : C(0.5, 0.65, 1, 1.3);
    case 11:
    case 12:
        return C(0.35, 0.45, 0.7, 0.9);
    default:
        return Zero;
    }
}

// Receives the absolute value, so the limits are the same for both signs. Codes 0 and 1 have their
// own tables and do not come here from mainChannel.
F4 otherMeasure(int signal, long double a)
{
    switch (signal) {
    case 2:
        // The two pieces meet at 100: for class 0 the line gives 3e-5 · 100 = 0.003, equal to the
        // constant. A change to one piece needs the matching change in the other to avoid a jump.
        return a >= 100 ? C(0.003, 0.005, 0.006, 0.01) : L(3e-5, 0, 5e-5, 0, 6e-5, 0, 1e-4, 0);
    case 3:
    case 4:
    case 5:
        // These pieces also join, at 500: 4e-5 · 500 = 0.02 for class 0.
        return a < 500 ? L(4e-5, 0, 6e-5, 0, 8e-5, 0, 1.2e-4, 0) : C(0.02, 0.03, 0.04, 0.06);
    case 6:
        return M(true, 2e-5, 0.2, 3e-5, 0.3, 4e-5, 0.4, 6e-5, 0.6);
    case 7:
        return M(true, 1e-4, 1, 1.5e-4, 1.5, 2e-4, 2, 3e-4, 3);
    case 8: {
        // Only the reading is divided by 1000 here, so M does not fit: it would rescale the whole
        // sum as well.
        F4 f = L(6e-5, 0.2, 1e-4, 0.4, 1.2e-4, 0.4, 2e-4, 0.8);
        for (Form &x : f)
            x.innerDiv = 1000;
        return f;
    }
    case 9: {
        F4 f = L(5e-5, 0.5, 5e-5, 0.5, 1e-4, 1, 1e-4, 1);
        for (Form &x : f)
            x.innerDiv = 1000;
        return f;
    }
    case 10:
        return M(true, 2e-5, 3, 3e-5, 4, 4e-5, 6, 6e-5, 8);
    case 11:
        return M(true, 5e-5, 3, 5e-5, 4, 1e-4, 6, 1e-4, 8);
    case 13:
        return C(0.5, 0.5, 0.5, 0.5);
    default:
        return Zero;
    }
}

// No reading is needed to choose a form, because one set covers the whole range of a type. Type 3
// in class 0 at 100 gives 1.5e-5 · 100 + 0.045 = 0.0465.
F4 rtdReproduce(int type)
{
    switch (type) {
    case 0:
        return L(5e-5, 0.025, 6e-5, 0.035, 8.3e-5, 0.042, 1e-4, 0.06);
    case 1:
        return L(5e-5, 0.035, 7e-5, 0.05, 8.3e-5, 0.06, 1.2e-4, 0.08);
    case 2:
    case 4:
        return L(7e-6, 0.025, 1.5e-5, 0.04, 1.2e-5, 0.042, 2.5e-5, 0.07);
    case 3:
    case 5:
    case 6:
        return L(1.5e-5, 0.045, 2.5e-5, 0.075, 2.5e-5, 0.075, 4.2e-5, 0.125);
    case 7:
    case 10:
        return C(0.025, 0.035, 0.042, 0.06);
    case 8:
    case 9:
    case 11:
    case 12:
        return C(0.045, 0.07, 0.075, 0.12);
    case 13:
        return C(0.02, 0.025, 0.03, 0.042);
    case 14:
        return C(0.025, 0.035, 0.042, 0.058);
    case 15:
        return C(0.02, 0.03, 0.03, 0.05);
    default:
        return Zero;
    }
}

// The bands are tested from the lowest upward, so each test relies on the earlier ones having
// failed and their order must be kept. For type 5, -250 fails the -260 test and passes the -240
// one, which gives 1.1 for class 0.
F4 tcReproduce(int type, long double x)
{
    switch (type) {
    case 0:
    case 1:
        return x <= 200 ? C(0.75, 1, 1.5, 2) : C(0.36, 0.5, 0.72, 1);
    case 2:
        if (x <= 100)
            return C(7.5, 10, 15, 20);
        if (x <= 250)
            return C(3, 4, 6, 8);
        if (x <= 600)
            return C(1.2, 1.5, 2.4, 3);
        return C(0.5, 0.7, 1, 1.4);
    case 3:
        return x <= 0 ? C(0.12, 0.16, 0.24, 0.32) : C(0.05, 0.08, 0.1, 0.16);
    case 4:
        if (x <= -260)
            return C(1.6, 2.2, 3.2, 4.4);
        if (x <= -200)
            return C(0.5, 0.7, 1, 1.4);
        if (x <= 0)
            return C(0.12, 0.2, 0.24, 0.4);
        return C(0.06, 0.08, 0.12, 0.16);
    case 5:
        if (x <= -260)
            return C(3.2, 4.2, 6.4, 8.4);
        if (x <= -240)
            return C(1.1, 1.4, 2.2, 2.8);
        if (x <= -200)
            return C(0.45, 0.6, 0.9, 1.2);
        if (x <= 0)
            return C(0.25, 0.3, 0.5, 0.6);
        if (x <= 1000)
            return C(0.1, 0.15, 0.2, 0.3);
        return C(0.12, 0.2, 0.24, 0.4);
    case 6:
        if (x <= -260)
            return C(6.2, 8.3, 12.4, 16.6);
        if (x <= -240)
            return C(1.6, 2.1, 3.2, 4.2);
        if (x <= -200)
            return C(0.8, 1.1, 1.6, 2.2);
        if (x <= 0)
            return C(0.35, 0.4, 0.7, 0.8);
        return C(0.12, 0.15, 0.24, 0.3);
    case 7:
        if (x <= -260)
            return C(2.1, 2.8, 4.2, 5.6);
        if (x <= -240)
            return C(0.8, 1.1, 1.6, 2.2);
        if (x <= -200)
            return C(0.35, 0.5, 0.7, 1);
        if (x <= 0)
            return C(0.2, 0.3, 0.4, 0.6);
        return C(0.08, 0.1, 0.16, 0.2);
    case 8:
        return x <= 0 ? C(0.2, 0.22, 0.4, 0.44) : C(0.08, 0.12, 0.16, 0.24);
    case 9:
        return C(0.2, 0.25, 0.4, 0.5);
    case 10:
        return x <= 1600 ? C(0.3, 0.4, 0.6, 0.8) : C(0.5, 0.65, 1, 1.3);
    case 11:
    case 12:
        return C(0.35, 0.45, 0.7, 0.9);
    default:
        return Zero;
    }
}

// Codes 7, 9 and 11 have measuring limits but no entry here, so they yield 0 in reproduction.
F4 otherReproduce(int signal, long double x, long double a)
{
    switch (signal) {
    case 2:
        return C(0.009, 0.015, 0.015, 0.025);
    case 3:
    case 4:
    case 5:
        return L(4e-5, 0.05, 5e-5, 0.07, 7e-5, 0.08, 8e-5, 0.12);
    case 6:
        return M(false, 2e-5, 0.2, 3e-5, 0.3, 4e-5, 0.4, 6e-5, 0.6);
    case 8:
        return M(false, 6e-5, 0.2, 1e-4, 0.4, 1.2e-4, 0.4, 2e-4, 0.8);
    case 10:
        // The signed value is compared, so a negative reading such as -100 takes the second form.
        if (x > 100)
            return L(5e-5, 0, 7e-5, 0, 1e-4, 0, 1.4e-4, 0);
        return M(false, 2e-5, 3, 3e-5, 4, 4e-5, 6, 6e-5, 8);
    case 13:
        return C(0.5, 0.5, 0.5, 0.5);
    default:
        (void)a;
        return Zero;
    }
}

} // namespace

// Both ends of the band count as inside: variant 1 gives class 1 at 45 and class 3 at 46. A NaN
// temperature fails the comparison and so selects the wider, outside class.
int PermissibleErrors::accuracyClass(int variant, double temperature)
{
    const bool inside = std::fabs(temperature - 40) <= 5;
    const int v = (variant == 1) ? 1 : 0;
    return v + (inside ? 0 : 2);
}

long double PermissibleErrors::mainChannel(int signal, int mode, long double x, int cls, int rtdType,
                                           int tcType)
{
    // This has to come before the tables: the class indexes a four-element array, and a NaN would
    // fail every band comparison and land in the last band as if it were a high reading.
    if (cls < 0 || cls > 3 || std::isnan(x))
        return 0;
    const long double a = std::fabs(x);
    F4 f;
    if (mode == 0) {
        if (signal == 0)
            f = rtdMeasure(rtdType, x);
        else if (signal == 1)
            f = tcMeasure(tcType, x);
        else
            f = otherMeasure(signal, a);
    } else if (mode == 1) {
        if (signal == 0)
            f = rtdReproduce(rtdType);
        else if (signal == 1)
            f = tcReproduce(tcType, x);
        else
            f = otherReproduce(signal, x, a);
    } else {
        return 0;
    }
    // For a thermocouple of type 0 measured at 300, class 2 picks the third constant of the upper
    // band, 0.8.
    return evaluate(f[cls], a);
}

// The reading is multiplied by 1000 for the formula and the sum is divided by a million at the
// end. Signal 0, class 0 and x = 20 give 2e-5 · 20000 + 0.2 = 0.6, returned as 6e-7.
long double PermissibleErrors::auxChannel(int signal, long double x, int cls, double inputLo, double inputHi)
{
    if (cls < 0 || cls > 3)
        return 0;
    // Unlike mainChannel, a NaN reading still has a limit here, namely the constant part b of the
    // class.
    if (std::isnan(x))
        x = 0;
    const long double e = std::fabs(x) * 1000;
    static const double k25[4] = {2e-5, 3e-5, 4e-5, 6e-5};
    static const double b25[4] = {0.2, 0.3, 0.4, 0.6};
    static const double k100[4] = {1e-4, 1.5e-4, 2e-4, 3e-4};
    static const double b100[4] = {1, 1.5, 2, 3};
    bool range25;
    if (signal == 0)
        range25 = true;
    else if (signal == 1)
        range25 = false;
    else if (signal == 2)
        range25 = inputLo >= -25 && inputLo <= 25 && inputHi >= -25 && inputHi <= 25;
    else
        return 0;
    const long double v = range25 ? (long double)k25[cls] * e + (long double)b25[cls]
                                  : (long double)k100[cls] * e + (long double)b100[cls];
    return v / 1000 / 1000;
}

// Value of a channel row for the limits: 0 when inactive or NaN.
static long double rowValue(const ChannelValue &v)
{
    if (!v.active || std::isnan(v.value))
        return 0;
    return v.value;
}

// Without a device the variant is 0, and without channels the temperature is NaN, so with neither
// the result is class 2.
static int presentClass()
{
    DeviceNavu *device = DeviceNavu::instance();
    const int variant = device ? device->orderIndex() : 0;
    ModelChannels *channels = ModelChannels::instance();
    const double t = channels ? channels->channelValue(8).value : std::nan("");
    return PermissibleErrors::accuracyClass(variant, t);
}

// The reading is chosen first, then the unified signal is resolved, then the tables are applied.
// With no ModelChannels the reading stays 0.
long double SettingsChPrime::permissibleError() const
{
    int d = prSignal->value();
    const int mode = prMode->value();
    ModelChannels *channels = ModelChannels::instance();
    long double x = 0;
    if (channels) {
        // For codes 0 and 1 the tables are banded by the value of row 2, so row 3 is not
        // consulted. Other signals prefer row 3 and fall back to row 2 while row 3 is inactive.
        if (d == 0 || d == 1) {
            x = rowValue(channels->channelValue(2));
        } else {
            const ChannelValue signalRow = channels->channelValue(3);
            x = rowValue(signalRow.active ? signalRow : channels->channelValue(2));
        }
    }
    if (d == 12) {
        if (stPrime->isCurrentMeasure()) {
            // The parent is preferred over the global instance, so settings held by a separate
            // ModelControl use the auxiliary channel of that same object. The limit then follows
            // that channel's own reading, not x.
            auto *owner = qobject_cast<ModelControl *>(parent());
            if (!owner)
                owner = ModelControl::instance();
            return owner ? owner->chAux()->permissibleError() : 0;
        }
        // From here the input kind serves as the signal code. The reading was chosen while the
        // code was still 12, so it stays as it is.
        d = stPrime->inputKind();
    }
    return PermissibleErrors::mainChannel(d, mode, x, presentClass(), prUscTs->value(), prUscTp->value());
}

// Row 1 takes precedence while active, otherwise row 0 is used. An inactive or NaN row counts as
// 0, which leaves the constant part of the limit. The scale's input levels matter only for signal
// code 2.
long double SettingsChAux::permissibleError() const
{
    long double x = 0;
    if (ModelChannels *channels = ModelChannels::instance()) {
        const ChannelValue signalRow = channels->channelValue(1);
        const ChannelValue row = channels->channelValue(0);
        x = signalRow.active ? rowValue(signalRow) : rowValue(row);
    }
    return PermissibleErrors::auxChannel(prSignal->value(), x, presentClass(), stAux->prInpLevelLo->value(),
                                         stAux->prInpLevelHi->value());
}
